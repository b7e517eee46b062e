// Times the player's exit for exit_bench.sh: starts the real VelaMusic.exe against the stand-in
// with three tracks in its default list, idle, playing the first of them (a 4-minute track) or
// waiting for its play URL (whose answer trickles in, a byte every 500 ms), chooses the tray
// menu's exit (its message) and records when the window is hidden, when it is destroyed and when
// the process has ended, counted from the exit. Prints one line a run:
//   run=<n> mode=<idle|playing|waiting> hidden_ms=<t> destroyed_ms=<t> ended_ms=<t>
// Usage: exit_bench <idle|playing|waiting> <runs>
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "main_messages.h"
#include "player_driver.h"
#include "standin_client.h"
#include "test_files.h"

using namespace e2e;

namespace {

const WORD kMainLayout = 205;
const DWORD kEndWaitMs = 60000;

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

void FreshDataFolder() {
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    WritePlayListFile(DataFile(L"PLDefault"), {"1004", "1001", "1002"});
}

enum class Mode { Idle, Playing, Waiting };

// Double-clicks the first row of "我的音乐" and waits until its stream has been asked for and has
// played a while, or (waiting) until its play URL has been asked for.
bool StartPlaying(const std::wstring& program, HWND main, Mode mode) {
    const std::vector<LayoutChange> myMusic = {{L"VLMyMusic", L"visible", L"true"}};
    if (mode == Mode::Waiting) {
        standin::Request("POST", "/_ctl/behave?prefix=" + standin::Escape("/api/rest/?method=Sylk42.Track.GetTrackPlayUrl") +
                                     "&b=trickle%3D500");
    }
    if (!ClickControl(program, kMainLayout, main, L"BtnTabMyMusic")) return false;
    RECT row = {};
    if (!ListRowRect(program, kMainLayout, main, L"ListPlayList", 3, 0, row, myMusic)) return false;
    DoubleClickAt(main, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
    const char* asked = mode == Mode::Waiting ? "GetTrackPlayUrl" : "GET /files/1004.mp3";
    if (!WaitFor([asked] { return !standin::RequestsMatching(asked).empty(); }, 20000)) return false;
    ::Sleep(mode == Mode::Waiting ? 500 : 1500);
    return true;
}

const char* NameOf(Mode mode) { return mode == Mode::Idle ? "idle" : mode == Mode::Playing ? "playing" : "waiting"; }

// One run; false when the player did not start or end.
bool Run(int run, Mode mode) {
    standin::Reset();
    FreshDataFolder();
    const std::wstring folder = PrepareProgramFolder(L"exitbench");
    const std::wstring program = folder + L"VelaMusic.exe";
    PlayerProcess player;
    if (!player.Start(program, L"", testfiles::FreshDir(L"cwd"))) return false;
    HWND main = player.WaitForMainWindow(30000);
    if (main == nullptr) {
        std::fprintf(stderr, "exit_bench: no main window\n");
        return false;
    }
    ::Sleep(1000);  // painted, playlists built, workers started
    if (mode != Mode::Idle && !StartPlaying(program, main, mode)) {
        std::fprintf(stderr, "exit_bench: the track did not start\n");
        return false;
    }

    LARGE_INTEGER frequency, start, now;
    ::QueryPerformanceFrequency(&frequency);
    auto elapsedMs = [&] {
        ::QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    };
    double hidden = -1, destroyed = -1, ended = -1;
    ::QueryPerformanceCounter(&start);
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    while (elapsedMs() < kEndWaitMs) {
        if (hidden < 0 && !::IsWindowVisible(main)) hidden = elapsedMs();
        if (destroyed < 0 && !::IsWindow(main)) destroyed = elapsedMs();
        if (player.WaitForExit(2)) {
            ended = elapsedMs();
            break;
        }
    }
    std::printf("run=%d mode=%s hidden_ms=%.0f destroyed_ms=%.0f ended_ms=%.0f\n", run, NameOf(mode), hidden, destroyed,
                ended);
    std::fflush(stdout);
    standin::Reset();  // lets a trickling answer go
    testfiles::RemoveTree(folder);
    return ended >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    static const Mode kModes[] = {Mode::Idle, Mode::Playing, Mode::Waiting};
    const Mode* chosen = nullptr;
    for (const Mode& m : kModes) {
        if (argc == 3 && std::strcmp(argv[1], NameOf(m)) == 0) chosen = &m;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "usage: exit_bench <idle|playing|waiting> <runs>\n");
        return 2;
    }
    const Mode mode = *chosen;
    const int runs = std::atoi(argv[2]);
    WSADATA wsa = {};
    ::WSAStartup(0x0202, &wsa);
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        if (!Run(run, mode)) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
