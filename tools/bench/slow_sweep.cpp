// A user's session with the real VelaMusic.exe against a service that is slow but works, for
// slow_sweep.sh: the stand-in answers the requests under a path prefix with a behaviour (a delay,
// a trickle, a slow body), and the player is driven from outside as a user would: the automatic
// sign-in at start, a track played from the list, next, previous, a seek, a download, the share
// dialog, signing out and in again through the login dialog, and the exit. A thread of this
// program sends the main window WM_NULL all along, and each step records the longest time the
// window took to answer it. Prints one line a step:
//   step=<name> ok=<0|1> took_ms=<t> held_ms=<longest unanswered> [note=<text>]
// With "exit-during <step>", the session goes up to that step, starts it, and chooses the exit
// 300 ms later instead of waiting for its result:
//   step=exit during=<step> ok=<0|1> took_ms=<from the exit to the process's end> held_ms=<t>
// Usage: slow_sweep <behaviour> <path prefix, or "*" for every path of the service> [exit-during <step>]
// Not a test: nothing fails on slow figures; ok=0 names a step whose result did not come.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "login_credentials.h"
#include "main_messages.h"
#include "player_driver.h"
#include "standin_client.h"
#include "test_files.h"

using namespace e2e;

namespace {

const WORD kMainLayout = 205;
const DWORD kResultWaitMs = 60000;
const wchar_t kDialogClass[] = L"VelaUI::VelaCloseSetForm";  // the share dialog and the tips
const wchar_t kLoginClass[] = L"VelaUI::VelaLoginForm";

// The main window as it shows while signed in with "我的音乐" open.
const std::vector<LayoutChange> kSignedIn = {
    {L"BtnPush", L"visible", L"false"},      {L"BtnPlaySerial", L"visible", L"false"},
    {L"BtnAudition", L"visible", L"false"},  {L"BtnLogin", L"visible", L"false"},
    {L"BtnRegAccount", L"visible", L"false"}, {L"TextUserName", L"visible", L"true"},
    {L"BtnLogout", L"visible", L"true"},     {L"VLMyMusic", L"visible", L"true"},
};

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

size_t Seen(const std::string& what) { return standin::RequestsMatching(what).size(); }

// Sends the window WM_NULL one after the other and keeps the longest round trip since the last
// Take (a message still unanswered counts with its time so far).
class AnswerProbe {
public:
    explicit AnswerProbe(HWND window) : m_window(window), m_thread([this] { Run(); }) {}
    ~AnswerProbe() {
        m_stop = true;
        m_thread.join();
    }
    DWORD Take() {
        const ULONGLONG sentAt = m_sentAt;
        const DWORD pending = sentAt != 0 ? static_cast<DWORD>(::GetTickCount64() - sentAt) : 0;
        return std::max<DWORD>(m_longest.exchange(0), pending);
    }

private:
    void Run() {
        while (!m_stop && ::IsWindow(m_window)) {
            const ULONGLONG sentAt = ::GetTickCount64();
            m_sentAt = sentAt;
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
            const DWORD took = static_cast<DWORD>(::GetTickCount64() - sentAt);
            m_sentAt = 0;
            DWORD seen = m_longest;
            while (took > seen && !m_longest.compare_exchange_weak(seen, took)) {
            }
            ::Sleep(20);
        }
    }

    HWND m_window;
    std::atomic<bool> m_stop{false};
    std::atomic<ULONGLONG> m_sentAt{0};  // while a message waits for its answer
    std::atomic<DWORD> m_longest{0};
    std::thread m_thread;
};

class Session {
public:
    Session(std::string behaviour, std::string prefix) : m_behaviour(std::move(behaviour)), m_prefix(std::move(prefix)) {}

    // Runs the steps in order; with exitDuring, only up to that step, which is started and then
    // interrupted by the exit. False when the player did not start.
    bool Run(const std::string& exitDuring);

private:
    struct Step {
        const char* name;
        std::function<void()> start;         // what the user does
        std::function<bool()> done;          // the result, once it is there
    };

    void Prepare();
    void Report(const char* name, bool ok, DWORD tookMs, DWORD heldMs, const std::string& note = "") {
        std::printf("step=%s ok=%d took_ms=%lu held_ms=%lu%s%s\n", name, ok ? 1 : 0, static_cast<unsigned long>(tookMs),
                    static_cast<unsigned long>(heldMs), note.empty() ? "" : " note=", note.c_str());
        std::fflush(stdout);
    }
    HWND Tip() const { return FindProcessWindow(m_player.Id(), kDialogClass); }
    bool DownloadedFile();
    std::vector<Step> Steps();

    std::string m_behaviour;
    std::string m_prefix;
    std::wstring m_program;
    std::wstring m_downloads;
    PlayerProcess m_player;
    HWND m_main = nullptr;
    HWND m_dialog = nullptr;
    size_t m_counts[4] = {};  // requests seen before a step, of what it waits for
    DWORD m_fileSize = 0;     // the downloaded file's size when last looked at, and since when
    DWORD m_sizeSince = 0;
};

void Session::Prepare() {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage", L"login", L"logout"}) {
        ::DeleteFileW(DataFile(name).c_str());
    }
    m_downloads = testfiles::FreshDir(L"sweepdown");
    testfiles::WriteAll(DataFile(L"Set.ini"), "[Option]\r\nf=" + testfiles::ToAnsi(m_downloads) +
                                                  "\r\ng=1\r\n[CloseSet]\r\na=0\r\nb=0\r\n[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
    VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123");
    // The 4-minute track first, so that it still plays when the share button is clicked.
    WritePlayListFile(DataFile(L"PLDefault"), {"1004", "1001", "1002"});
    m_program = PrepareProgramFolder(L"sweep") + L"VelaMusic.exe";
    // "*": every path of the service (the stand-in's own control requests stay prompt).
    const std::vector<std::string> prefixes =
        m_prefix != "*" ? std::vector<std::string>{m_prefix}
                        : std::vector<std::string>{"/api/", "/files/", "/dl/", "/trackfile/", "/share/", "/datasta/",
                                                   "/clientweb3/", "/pages/", "/clientupdate/"};
    for (const std::string& prefix : prefixes) {
        standin::Control("behave", "prefix=" + standin::Escape(prefix) + "&b=" + standin::Escape(m_behaviour));
    }
}

// A track's file is in the download folder, and its size has not changed for a second.
bool Session::DownloadedFile() {
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW((m_downloads + L"\\*.mp3").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    if (found.nFileSizeLow == 0 || found.nFileSizeLow != m_fileSize) {
        m_fileSize = found.nFileSizeLow;
        m_sizeSince = ::GetTickCount();
        return false;
    }
    return ::GetTickCount() - m_sizeSince >= 1000;
}

std::vector<Session::Step> Session::Steps() {
    const auto click = [this](const wchar_t* name) { ClickControl(m_program, kMainLayout, m_main, name, kSignedIn); };
    const auto clickRow = [this](int row) {
        RECT rc = {};
        if (ListRowRect(m_program, kMainLayout, m_main, L"ListPlayList", 3, row, rc, kSignedIn)) {
            DoubleClickAt(m_main, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        }
    };
    const auto plays = [](const char* id, size_t times) {
        const std::vector<std::string> urls = PlayUrlRequests();
        return static_cast<size_t>(std::count(urls.begin(), urls.end(), id)) >= times &&
               Seen(std::string("GET /files/") + id) >= times;
    };
    return {
        {"autosignin", [] {}, [this] { return Seen("Sylk42.User.GetPlayListTracks") >= 1 && ::IsWindowEnabled(m_main); }},
        {"play",
         [=] {
             click(L"BtnTabMyMusic");
             ::Sleep(300);
             clickRow(0);
         },
         [=] { return plays("1004", 1); }},
        {"next", [=] { click(L"BtnPlayNext"); }, [=] { return plays("1001", 1); }},
        {"previous", [=] { click(L"BtnPlayPre"); }, [=] { return plays("1004", 2); }},
        {"seek",
         [=] {
             RECT rc = {};
             if (ControlRect(m_program, kMainLayout, m_main, L"SliderPlayProgress", rc, kSignedIn)) {
                 ClickAt(m_main, rc.left + (rc.right - rc.left) / 2, (rc.top + rc.bottom) / 2);
             }
         },
         // The stand-in's track is read whole ahead: the seek asks for nothing new. Its
         // result here is only that the window answers and the player stays.
         [this] { return m_player.IsRunning(); }},
        {"download",
         [this] {
             WaitFor(
                 [this] {
                     ClickControl(m_program, kMainLayout, m_main, L"BtnToDown", kSignedIn);
                     return WaitFor([] { return Seen("GetTrackDownUrl") > 0; }, 300);
                 },
                 15000);
         },
         [this] { return DownloadedFile(); }},
        {"share",
         [=] {
             // While the track still opens there is nothing to share, and a tip says so: the
             // user closes it and tries again a little later.
             m_counts[1] = Seen("GET /share/");
             WaitFor(
                 [=] {
                     click(L"BtnWantShare");
                     if (WaitFor([this] { return Seen("GET /share/") > m_counts[1]; }, 2000)) return true;
                     if (HWND tip = Tip()) ::PostMessageW(tip, WM_KEYDOWN, VK_ESCAPE, 1);
                     WaitFor([this] { return Tip() == nullptr; }, 5000);
                     return false;
                 },
                 kResultWaitMs);
         },
         [this] {
             m_dialog = Tip();
             return m_dialog != nullptr && ::IsWindowVisible(m_dialog) && Seen("GET /share/") > m_counts[1];
         }},
        {"signout",
         [this] {
             if (m_dialog != nullptr) ::PostMessageW(m_dialog, WM_KEYDOWN, VK_ESCAPE, 1);
             WaitFor([this] { return Tip() == nullptr; }, 5000);
             ::PostMessageW(m_main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
         },
         [this] { return Seen("Sylk42.User.Logout") > 0 && ::IsWindowEnabled(m_main) && Tip() == nullptr; }},
        {"signin",
         [this] {
             m_counts[2] = Seen("Sylk42.User.GetPlayListTracks");
             ::PostMessageW(m_main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
             HWND dialog = m_player.WaitForWindow(kLoginClass);
             if (dialog == nullptr) return;
             WaitUntilPainted(dialog);
             PressKey(dialog, VK_RETURN);
         },
         [this] {
             return FindProcessWindow(m_player.Id(), kLoginClass) == nullptr &&
                    Seen("Sylk42.User.GetPlayListTracks") > m_counts[2] && ::IsWindowEnabled(m_main);
         }},
    };
}

bool Session::Run(const std::string& exitDuring) {
    Prepare();
    const DWORD startedAt = ::GetTickCount();
    if (!m_player.Start(m_program, L"", testfiles::FreshDir(L"cwd"))) return false;
    m_main = m_player.WaitForMainWindow(60000);
    if (m_main == nullptr) {
        Report("start", false, ::GetTickCount() - startedAt, 0, "no-window");
        return false;
    }
    Report("start", true, ::GetTickCount() - startedAt, 0);
    AnswerProbe probe(m_main);
    const char* skipped = std::getenv("SWEEP_SKIP");  // names of steps left out, e.g. "seek,download"
    for (Step& step : Steps()) {
        if (skipped != nullptr && std::strstr(skipped, step.name) != nullptr) continue;
        probe.Take();
        const DWORD began = ::GetTickCount();
        step.start();
        if (exitDuring == step.name) {
            ::Sleep(300);
            const DWORD exitAt = ::GetTickCount();
            ::PostMessageW(m_main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
            const bool ended = m_player.WaitForExit(kResultWaitMs);
            std::printf("step=exit during=%s ok=%d took_ms=%lu held_ms=%lu\n", step.name, ended ? 1 : 0,
                        static_cast<unsigned long>(::GetTickCount() - exitAt), static_cast<unsigned long>(probe.Take()));
            std::fflush(stdout);
            return true;
        }
        const bool ok = WaitFor(step.done, kResultWaitMs);
        const DWORD took = ::GetTickCount() - began;
        HWND tip = Tip();
        std::string note = tip != nullptr && std::strcmp(step.name, "share") != 0 ? "a-tip-shows" : "";
        if (!ok) {
            SaveScreenshot(testfiles::FromUnixPath(VELA_RESULTS_DIR) + L"\\sweep-" + testfiles::Widen(step.name) + L".bmp");
            std::string played;
            for (const std::string& id : PlayUrlRequests()) played += id + ",";
            note += "|played:" + played + "|files:" + std::to_string(Seen("GET /files/")) +
                    "|share:" + std::to_string(Seen("GET /share/")) + "|dialog:" + std::to_string(tip != nullptr) +
                    "|enabled:" + std::to_string(::IsWindowEnabled(m_main) != FALSE);
        }
        Report(step.name, ok, took, probe.Take(), note);
        if (tip != nullptr && std::strcmp(step.name, "share") != 0) ::PostMessageW(tip, WM_KEYDOWN, VK_ESCAPE, 1);
    }
    const DWORD exitAt = ::GetTickCount();
    ::PostMessageW(m_main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    const bool ended = m_player.WaitForExit(kResultWaitMs);
    Report("exit", ended, ::GetTickCount() - exitAt, probe.Take());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "exit-during") == 0)) {
        std::fprintf(stderr, "usage: slow_sweep <behaviour> <path prefix> [exit-during <step>]\n");
        return 2;
    }
    WSADATA wsa = {};
    ::WSAStartup(0x0202, &wsa);
    Session session(argv[1], argv[2]);
    const bool ran = session.Run(argc == 5 ? argv[4] : "");
    standin::Reset();  // lets a delayed or trickling answer go
    return ran ? 0 : 1;
}
