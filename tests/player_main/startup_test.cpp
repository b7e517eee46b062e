// Start-up helpers: versions, the updater's command line, the seed of "Set.ini", one instance.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "main_form_fixture.h"
#include "player_startup.h"
#include "settings_file.h"
#include "test_files.h"
#include "vela_dialog.h"
#include "win_owners.h"

using namespace mainform;

using namespace VelaUI;

namespace {

TEST(Startup, VersionsCompareAsNumbersNotText) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"1.0.10.0", "1.0.9.0", 1},  // as text "1" < "9": the fault this avoids
        {"1.0.9.1", "1.0.9.0", 1},   {"1.0.9.0", "1.0.9.0", 0}, {"1.0.9", "1.0.9.0", 0},
        {"1.0.8.9", "1.0.9.0", -1},  {"2", "1.9.9.9", 1},       {"", "1.0.0.0", -1},
        {"1.0.0.1", "", 1},          {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDottedVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareDottedVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(Startup, OwnVersionFromTheVersionResource) {
    // This program carries the player's resources, version 1.0.0.1.
    WORD parts[4] = {};
    ASSERT_TRUE(GetFileVersionParts(nullptr, parts));
    EXPECT_EQ(parts[0], 1);
    EXPECT_EQ(parts[3], 1);
    EXPECT_EQ(GetOwnVersionText(nullptr), L"1.0.0.1");
    EXPECT_EQ(GetOwnVersionText(::GetModuleHandleW(L"kernel32.dll")).empty(), false);
}

TEST(Startup, OnlyTheWholeCommandLineIsTheUpdatersWord) {
    struct Case {
        const wchar_t* line;
        bool updater;
    };
    for (const Case& c : {Case{L"Update_IDOK", true}, Case{L"Update_IDCANCEL", true},
                          Case{L"\"C:\\VelaMusic\\VelaMusic.exe\" Update_IDOK", false}, Case{L"update_idok", false},
                          Case{L"Update_IDOK ", false}, Case{L"", false},
                          // Equal only to a comparison by the locale: a soft hyphen, a Kelvin sign.
                          Case{L"Update_IDOK\u00AD", false}, Case{L"Update_IDO\u212A", false}}) {
        EXPECT_EQ(IsUpdaterCommandLine(c.line), c.updater) << testfiles::Narrow(c.line);
    }
    EXPECT_FALSE(IsUpdaterCommandLine(nullptr));
}

TEST(Startup, TheSeedNeverReplacesTheUsersSettings) {
    mainform::RemoveDataFiles();
    const std::wstring program = testfiles::FreshDir(L"seed") + L"\\";
    const std::wstring data = testfiles::PlayerDataFolder() + L"\\";
    testfiles::WriteAll(program + L"Set.ini", "[Option]\r\ng=4\r\n");
    SeedSettings(program, data);
    EXPECT_EQ(testfiles::ReadAll(data + L"Set.ini"), "[Option]\r\ng=4\r\n");
    testfiles::WriteAll(program + L"Set.ini", "[Option]\r\ng=7\r\n");
    SeedSettings(program, data);
    EXPECT_EQ(ReadDownloadLimit(), 4);
    // Without a seed the user gets the defaults.
    mainform::RemoveDataFiles();
    SeedSettings(testfiles::FreshDir(L"noseed") + L"\\", data);
    EXPECT_TRUE(SettingsFileExists());
    EXPECT_EQ(ReadDownloadLimit(), 1);
}

TEST(Startup, TheUpdateQuestionAsksWithTwoButtons) {
    struct Case {
        const char* what;
        bool agree;
        int result;
    };
    for (const Case& c : {Case{"OK", true, 1}, Case{"Esc", false, 2}}) {
        std::wstring text;
        bool cancelShown = false;
        Script script({[&] {
            HWND tip = FindThreadWindow(L"VelaUI::VelaCloseSetForm");
            auto* form = FormOf<VelaDialogForm>(tip);
            if (form == nullptr) return false;
            text = form->GetManager().FindControlByName(L"Lable1")->GetText().GetData();
            cancelShown = form->GetManager().FindControlByName(L"BtnCancel")->IsVisible();
            if (c.agree) return ClickControl(tip, form->GetManager(), L"BtnOK");
            ::PostMessageW(tip, WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        }});
        EXPECT_EQ(AskForUpdate(), c.result) << c.what;
        EXPECT_EQ(text, L"有新版本可用,是否升级") << c.what;
        EXPECT_TRUE(cancelShown) << c.what;
    }
}

// What the instance that a new start meets does, on a thread of its own as in a process of its own.
struct InstanceScript {
    const char* what;
    bool windowAtStart;     // a window with the instance's title, hidden as in the tray
    DWORD windowAfterMs;    // a window that comes later (still starting); INFINITE: none
    bool closesWhenShown;   // its close was asked for just before: it drops the title once shown
    DWORD endsAfterMs;      // it ends, releasing its mutex (INFINITE: not by itself; kNotRunning)
    bool abandons;          // it ends without releasing (killed)
    bool stranger;          // another program shows a window of the same title (a file manager)
    DWORD waitMs;           // how long the new start waits
    bool becomesInstance;   // the new start's answer
};

// endsAfterMs of an instance that never ran: nobody holds the mutex.
const DWORD kNotRunning = 0;

const wchar_t kInstanceClass[] = L"VelaStartupTestInstance";
const wchar_t kStrangerClass[] = L"VelaStartupTestStranger";

class OtherInstance {
public:
    OtherInstance(const std::wstring& name, const InstanceScript& script)
        : m_name(name), m_script(script), m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = std::thread(&OtherInstance::Run, this);
        ::WaitForSingleObject(m_ready.Get(), 10000);
    }
    ~OtherInstance() {
        ::SetEvent(m_stop.Get());
        m_thread.join();
    }
    bool WindowShown() const { return m_shown; }
    bool StrangerShown() const { return m_strangerShown; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OtherInstance*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self != nullptr && message == WM_SHOWWINDOW && wParam && hWnd == self->m_stranger) {
            self->m_strangerShown = true;
        } else if (self != nullptr && message == WM_SHOWWINDOW && wParam) {
            self->m_shown = true;
            if (self->m_script.closesWhenShown && self->m_closingAt == 0) {
                ::SetWindowTextW(hWnd, L"");
                self->m_closingAt = ::GetTickCount();
            }
        }
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    }

    // A hidden window of that class with the instance's title, told to this object.
    HWND MakeWindow(const wchar_t* className) {
        WNDCLASSW cls = {};
        cls.lpfnWndProc = &OtherInstance::WindowProc;
        cls.hInstance = ::GetModuleHandleW(nullptr);
        cls.lpszClassName = className;
        ::RegisterClassW(&cls);
        HWND window = ::CreateWindowExW(0, className, m_name.c_str(), WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                        cls.hInstance, nullptr);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return window;
    }

    void Run() {
        const bool runs = m_script.endsAfterMs != kNotRunning;
        HANDLE mutex = runs ? ::CreateMutexW(nullptr, TRUE, m_name.c_str()) : nullptr;
        if (m_script.windowAtStart) m_window = MakeWindow(kInstanceClass);
        if (m_script.stranger) {
            // Above the instance's: the first window of that title that a search by title meets.
            m_stranger = MakeWindow(kStrangerClass);
            ::SetWindowPos(m_stranger, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        ::SetEvent(m_ready.Get());
        const DWORD began = ::GetTickCount();
        bool ended = false;
        for (;;) {
            const DWORD now = ::GetTickCount();
            if (m_window == nullptr && m_script.windowAfterMs != INFINITE && now - began >= m_script.windowAfterMs)
                m_window = MakeWindow(kInstanceClass);
            const bool closeEnds = m_closingAt != 0 && now - m_closingAt >= 300;
            if (runs && !ended &&
                (closeEnds || (m_script.endsAfterMs != INFINITE && now - began >= m_script.endsAfterMs))) {
                ended = true;
                if (m_window != nullptr) ::DestroyWindow(m_window);
                m_window = nullptr;
                if (m_script.abandons) break;  // the thread ends owning it
                ::ReleaseMutex(mutex);
            }
            const HANDLE stop = m_stop.Get();
            if (::MsgWaitForMultipleObjects(1, &stop, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) break;
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
        if (m_window != nullptr) ::DestroyWindow(m_window);
        if (m_stranger != nullptr) ::DestroyWindow(m_stranger);
        if (runs && !ended) ::ReleaseMutex(mutex);
        if (mutex != nullptr) ::CloseHandle(mutex);
    }

    std::wstring m_name;
    InstanceScript m_script;
    CScopedHandle m_ready;
    CScopedHandle m_stop;
    HWND m_window = nullptr;
    HWND m_stranger = nullptr;
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_strangerShown{false};
    std::atomic<DWORD> m_closingAt{0};
    std::thread m_thread;
};

// A new start beside a running instance shows its window and ends; one that meets an instance
// that is closing (or not yet shown) waits for it and then runs as the instance. Another
// program's window of the same title is neither taken for the instance's nor shown.
TEST(Startup, ANewStartShowsARunningInstanceAndWaitsForAClosingOne) {
    const InstanceScript scripts[] = {
        {"running, hidden to the tray", true, INFINITE, false, INFINITE, false, false, 10000, false},
        {"closing: its window has dropped the title", false, INFINITE, false, 400, false, false, 10000, true},
        {"ended while closing, its mutex abandoned", false, INFINITE, false, 400, true, false, 10000, true},
        {"asked to close just before the start", true, INFINITE, true, INFINITE, false, false, 10000, true},
        {"still starting: its window comes later", false, 400, false, INFINITE, false, false, 10000, false},
        {"closing for longer than the start waits", false, INFINITE, false, INFINITE, false, false, 600, false},
        {"a stranger's window, no instance", false, INFINITE, false, kNotRunning, false, true, 10000, true},
        {"a stranger's window, an instance closing", false, INFINITE, false, 1500, false, true, 10000, true},
        {"a stranger's window, an instance running", true, INFINITE, false, INFINITE, false, true, 10000, false},
    };
    int run = 0;
    for (const InstanceScript& script : scripts) {
        SCOPED_TRACE(script.what);
        const std::wstring name = L"VelaStartupTest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++run);
        OtherInstance other(name, script);
        HANDLE mutex = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(VelaUI::BecomeOnlyInstance(name.c_str(), kInstanceClass, script.waitMs, mutex),
                  script.becomesInstance);
        if (script.becomesInstance) {
            // The other cases still run when this one failed.
            EXPECT_NE(mutex, nullptr);
            if (mutex != nullptr) {
                EXPECT_TRUE(::ReleaseMutex(mutex)) << "the mutex is this start's own";
                ::CloseHandle(mutex);
            }
        } else {
            EXPECT_EQ(mutex, nullptr);
            const bool hasWindow = script.windowAtStart || script.windowAfterMs != INFINITE;
            EXPECT_EQ(other.WindowShown(), hasWindow) << "a running instance's window is shown";
        }
        EXPECT_FALSE(other.StrangerShown()) << "another program's window was taken for the instance's";
    }
}

}  // namespace
