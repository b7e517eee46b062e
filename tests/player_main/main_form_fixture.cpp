// In-process support of the main window's tests.
#include "main_form_fixture.h"

#include "local_helpers.h"
#include "menu_right_key.h"
#include "player_forms_util.h"
#include "test_files.h"

namespace mainform {

using UIToolkit::CControlUI;

// Each round empties the calling thread's queue, giving the toolkit's window manager the first
// chance at each message, and only then tests the condition. The condition is therefore tested at
// least once, even when the timeout is zero. Between rounds the loop sleeps for at most 10 ms, or
// until new input arrives.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg = {};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is taken off the queue and not dispatched, so a quit posted during a test
            // reaches no window and ends nothing.
            if (msg.message == WM_QUIT) continue;
            if (!UIToolkit::CWindowManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (condition()) return true;
        // The DWORD subtraction is unsigned, so the elapsed time stays right across a wrap of
        // GetTickCount.
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    // The limit of ms + 1000 is only a backstop; the condition ends the pump. For example,
    // Pump(30) returns once 30 ms have passed.
    PumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
}

namespace {
// Script holds the one running Script, because the window-less timer callback has no other way to
// reach its object. A newer Script replaces an older one here.
Script* g_script = nullptr;
}

Script::Script(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) {
    g_script = this;
    // This thread timer has no window, so Tick runs every 20 ms, but only while this thread
    // dispatches messages, for example inside PumpUntil.
    m_timer = ::SetTimer(nullptr, 0, 20, &Script::Tick);
}

Script::~Script() {
    ::KillTimer(nullptr, m_timer);
    // The pointer is cleared only if it still points here, so destroying an older Script leaves a
    // newer one running.
    if (g_script == this) g_script = nullptr;
}

void CALLBACK Script::Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* script = g_script;
    if (script == nullptr || script->Done()) return;
    // A step that returns false runs again on the next tick; one that returns true advances to the
    // next step.
    if (script->m_steps[script->m_next]()) ++script->m_next;
}

namespace {
struct WindowSearch {
    const wchar_t* cls;
    const wchar_t* title;
    HWND found;
};

// Returning FALSE stops the enumeration at the first visible window that matches. A null title
// matches any title. Names longer than 127 characters are cut short, so they cannot match.
BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t cls[128] = {};
    wchar_t title[128] = {};
    ::GetClassNameW(hWnd, cls, 128);
    ::GetWindowTextW(hWnd, title, 128);
    if (::IsWindowVisible(hWnd) && std::wstring(cls) == search->cls &&
        (search->title == nullptr || std::wstring(title) == search->title)) {
        search->found = hWnd;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

// Only the calling thread's top-level windows are searched. The result is nullptr when none
// matches.
HWND FindThreadWindow(const wchar_t* className, const wchar_t* title) {
    WindowSearch search = {className, title, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool ClickControl(HWND hWnd, UIToolkit::CWindowManagerUI& manager, const wchar_t* name) {
    CControlUI* control = manager.FindControlByName(name);
    if (control == nullptr) return false;
    // The click is posted, not sent, so it happens at the next pump. A true result only means the
    // control was found.
    formtest::PostClick(hWnd, control);
    return true;
}

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

void RemoveDataFiles() {
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage"}) {
        ::DeleteFileW(DataFile(name).c_str());
        // And the copies kept of a list that could not be read in full.
        WIN32_FIND_DATAW found;
        // cFileName holds only the file's name, so the full path is rebuilt before each delete.
        HANDLE search = ::FindFirstFileW((DataFile(name) + L".unreadable.*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            ::DeleteFileW((testfiles::PlayerDataFolder() + L"\\" + found.cFileName).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
}

void WriteSettings(const std::string& text) {
    const std::wstring wide = testfiles::Widen(text);
    // The text is written as UTF-16LE after the FF FE byte-order mark, low byte first. For
    // example, 'A' (0x41) becomes 41 00.
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    testfiles::WriteAll(DataFile(L"Set.ini"), bytes);
}

std::wstring ReadSetting(const wchar_t* section, const wchar_t* key) {
    wchar_t value[300] = {};
    ::GetPrivateProfileStringW(section, key, L"<missing>", value, 300, DataFile(L"Set.ini").c_str());
    return value;
}

std::string Fixed3(const std::string& utf8) {
    std::string out;
    WideToUtf8Fixed3(out, testfiles::Widen(utf8));
    return out;
}

std::string PlayListFile(const std::vector<TrackFields>& tracks) {
    // The order of kNames fixes the index of each field in texts: 0 is TrackID, 11 FilePath, 12
    // FileName, 13 FileURL.
    static const char* const kNames[14] = {"TrackID", "TrackName", "TrackUrl", "ArtistNameList", "ArtistIDList",
                                           "AlbumName", "Time_Play", "Time_Collection", "FileSize", "Middleimage",
                                           "AlbumID", "FilePath", "FileName", "FileURL"};
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    for (const TrackFields& track : tracks) {
        file += "<Track>\n";
        for (int i = 0; i < 14; ++i) {
            file += std::string("    <") + kNames[i] + ">" + Fixed3(track.texts[i]) + "</" + kNames[i] + ">\n";
        }
        file += std::string("    <IsDownloading>") + (track.downloading ? "true" : "false") + "</IsDownloading>\n";
        file += std::string("    <IsLocalFile>") + (track.local ? "true" : "false") + "</IsLocalFile>\n";
        file += "</Track>\n";
    }
    return file;
}

void MainFormTest::SetUp() {
    formtest::UseOwnResources();
    formtest::ParkPointer();
    // The data files are removed so that Open reads only what the test itself wrote.
    RemoveDataFiles();
    VelaUI::SetAlwaysOnTop(false);
}

void MainFormTest::TearDown() {
    if (hWnd != nullptr && ::IsWindow(hWnd)) CloseWith(WM_CLOSE);
}

void MainFormTest::Open() {
    form = new VelaUI::VelaMainForm(L"MainForm.xml");
    hWnd = form->Create(nullptr, L"VelaMusic", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 900, 600);
    ASSERT_NE(hWnd, nullptr);
    form->CenterWindow();
    ::ShowWindow(hWnd, SW_SHOW);
    ::UpdateWindow(hWnd);
    // Tests use playlist 0 as the default list and 1 as the second, so Open waits until both have
    // loaded.
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayListCount() == 2; }));
}

void MainFormTest::CloseWith(UINT message, WPARAM wParam, LPARAM lParam) {
    ::PostMessageW(hWnd, message, wParam, lParam);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hWnd); }, 20000));
    form = nullptr;
}

CControlUI* MainFormTest::Control(const wchar_t* name) { return form->GetManager().FindControlByName(name); }

void MainFormTest::Click(const wchar_t* name) {
    Pump(30);  // laid out
    ASSERT_TRUE(ClickControl(hWnd, form->GetManager(), name));
    Pump(100);
}

UIToolkit::CListUI* MainFormTest::List(const wchar_t* name) { return dynamic_cast<UIToolkit::CListUI*>(Control(name)); }

std::wstring MainFormTest::Cell(int row, int column) {
    UIToolkit::CListUI* list = List(L"ListPlayList");
    CControlUI* rowControl = list != nullptr ? list->GetItemAt(row) : nullptr;
    if (rowControl == nullptr) return L"<no row>";
    return form->GetItemText(rowControl, row, column);
}

}  // namespace mainform
