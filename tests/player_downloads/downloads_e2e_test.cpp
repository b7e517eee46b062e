// The real VelaMusic.exe and its download list: the items of "Dmanage" come back as rows after a
// start, and the closing sequence writes them back, every one "waiting", the rest as it was; a
// list that cannot be read outlives a run. The rows' icons, where a user sees them at the
// window's default size, start, pause, resume and delete downloads at the limit of one; a
// waiting download starts when a pause frees its place; two tracks of one name get files of their
// own; downloads cut by the server resume to whole files; a download running at the close
// resumes after a new start; an end of the session that the player outlives keeps the list and
// its rows; an item kept from another download folder leaves the new folder's files alone; a
// start that failed is tried again, by its icon and by itself; a download whose folder went says
// so and resumes once the folder is back; as the stand-in's request log, the download folder and
// the rows' icons show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "download_list_file.h"
#include "local_helpers.h"
#include "main_messages.h"
#include "player_driver.h"
#include "standin_client.h"
#include "standin_tracks.h"
#include "test_files.h"

using namespace e2e;

namespace {

const WORD kMainLayout = 205;
// The "my music" view shown, and the play bar as the window shows it: it hides "BtnPush", so the
// buttons left of it sit further right than laid out.
const std::vector<LayoutChange> kMyMusic = {{L"VLMyMusic", L"visible", L"true"}};
const std::vector<LayoutChange> kPlayBar = {{L"VLMyMusic", L"visible", L"true"}, {L"BtnPush", L"visible", L"false"}};

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

std::wstring ResultFile(const wchar_t* name) { return testfiles::FromUnixPath(VELA_RESULTS_DIR) + L"\\" + name; }

// The play list of one track shown, the track played (its play URL asked for, the first one) and
// the play bar's download button pressed.
void PlayTheOnlyTrackAndPressDownload(const std::wstring& program, HWND main, const std::string& id) {
    ASSERT_TRUE(ShowListTab(program, main, L"BtnTabPlayList"));
    RECT row = {};
    ASSERT_TRUE(ListRowRect(program, kMainLayout, main, L"ListPlayList", 1, 0, row, kMyMusic));
    DoubleClickAt(main, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return PlayUrlRequests() == std::vector<std::string>{id}; }, 15000));
    ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnToDown", kPlayBar));
}

// One "Track" element as the player writes it, with the status given.
std::string TrackElement(const std::vector<std::wstring>& values) {
    static const char* const kNames[10] = {"TrackID",  "TrackName", "ArtistName", "Status",   "Progress",
                                           "FileSize", "Speed",     "FilePath",   "FileName", "FileURL"};
    std::string element = "<Track>\n";
    for (size_t i = 0; i < 10; ++i) {
        std::string encoded;
        WideToUtf8Fixed3(encoded, values[i]);
        element += std::string("    <") + kNames[i] + ">" + encoded + "</" + kNames[i] + ">\n";
    }
    return element + "</Track>\n";
}

BOOL CALLBACK CollectShownChild(HWND child, LPARAM data) {
    if (!::IsWindowVisible(child)) return TRUE;
    RECT rc = {};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, ::GetAncestor(child, GA_ROOT), reinterpret_cast<POINT*>(&rc), 2);
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(rc);
    return TRUE;
}

// The shown child windows of a window (the embedded page's), in its client coordinates.
std::vector<RECT> ShownChildWindows(HWND parent) {
    std::vector<RECT> shown;
    ::EnumChildWindows(parent, CollectShownChild, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

bool Inside(const RECT& rc, const RECT& area) {
    return rc.left >= area.left && rc.top >= area.top && rc.right <= area.right && rc.bottom <= area.bottom;
}

// Starts the player of program with a folder of its own as the current one, and waits for its
// main window to have painted.
void StartPlayer(PlayerProcess& player, const std::wstring& program, HWND& main) {
    ASSERT_TRUE(player.Start(program, L"", testfiles::FreshDir(L"cwd")));
    main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntilPainted(main));
}

// Shows "我的音乐" (nobody signed in: the tree shows the two local playlists).
void ShowMyMusic(const std::wstring& program, HWND main) {
    RECT tree = {};
    ASSERT_TRUE(e2e::ShowMyMusic(program, main, 2, &tree))
        << "the tree shows " << Describe(DrawnRows(main, tree, 8, 120, TreeText));
}

// A list that cannot be read in full (here one XML error in its second item) outlives a run: the
// item read in full before the fault shows and is written back at the exit, and the file's bytes
// are kept aside as "Dmanage.unreadable.1".
TEST(PlayerDownloadsE2E, AListThatCannotBeReadInFullOutlivesARun) {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage.unreadable.1"})
        ::DeleteFileW(DataFile(name).c_str());
    const std::string broken = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" +
                               TrackElement({L"1002", L"Blue in Green", L"Miles Davis", L"waiting", L"41%", L"390KB",
                                             L"", L"", L"", L""}) +
                               "<Track>\n    <TrackID>1003</TrackName>\n</Track>\n";
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), broken));
    const std::wstring program = PrepareProgramFolder(L"downloadsbroken") + L"VelaMusic.exe";
    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    EXPECT_TRUE(testfiles::ReadAll(DataFile(L"Dmanage.unreadable.1")) == broken);
    std::vector<VelaUI::DownloadItem> saved;
    EXPECT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[0].Progress, L"41%");
    for (const wchar_t* name : {L"Dmanage", L"Dmanage.unreadable.1"}) ::DeleteFileW(DataFile(name).c_str());
}

TEST(PlayerDownloadsE2E, TheDownloadListComesBackAfterARestartAndIsKeptWaiting) {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage"})
        ::DeleteFileW(DataFile(name).c_str());
    const std::vector<std::vector<std::wstring>> tracks = {
        {L"1001", L"\u6674\u5929", L"\u5468\u6770\u4F26", L"complete", L"\u5DF2\u5B8C\u6210", L"292KB", L"", L"", L"",
         L""},
        {L"1002", L"Blue in Green", L"Miles Davis", L"downloading", L"41%", L"390KB", L"35KB/s", L"", L"", L""},
        {L"1003", L"So What", L"Miles Davis", L"pause", L"7%", L"195KB", L"0KB/s", L"c:\\x", L"x.mp3", L"http://x/"},
    };
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    for (const auto& track : tracks) file += TrackElement(track);
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), file));

    const std::wstring program = PrepareProgramFolder(L"downloads") + L"VelaMusic.exe";
    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    // The client page keeps to its inset on the recommend tab and is gone on the other one.
    RECT client = {};
    ::GetClientRect(main, &client);
    const RECT inset = {client.left + 42, client.top + 138, client.right - 9, client.bottom - 33};
    for (const RECT& rc : ShownChildWindows(main)) {
        EXPECT_TRUE(Inside(rc, inset)) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    ASSERT_NO_FATAL_FAILURE(ShowMyMusic(program, main));
    EXPECT_TRUE(ShownChildWindows(main).empty());
    ASSERT_TRUE(ShowListTab(program, main, L"BtnTabDownManage"));
    SaveScreenshot(ResultFile(L"player-downloads.bmp"));
    // Nothing starts by itself.
    EXPECT_TRUE(standin::RequestsMatching("GetTrackDownUrl").empty());

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(player.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), tracks.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        const VelaUI::DownloadItem& item = saved[i];
        EXPECT_EQ(item.Status, L"waiting");
        const std::vector<std::wstring> fields = {item.TrackID,  item.TrackName, item.ArtistName, L"",
                                                  item.Progress, item.FileSize,  item.Speed,      item.FilePath,
                                                  item.FileName, item.FileURL};
        for (size_t f = 0; f < 10; ++f) {
            if (f == 6) {
                EXPECT_EQ(fields[f], L"0KB/s");  // nothing moved while it waited
            } else if (f != 3) {
                EXPECT_EQ(fields[f], tracks[i][f]) << f;
            }
        }
    }
    ::DeleteFileW(DataFile(L"Dmanage").c_str());
}

const DWORD kStartIconGreen = 0x3CB04A;  // xz_ks.png: start it again (paused, failed)
const DWORD kPauseIconBlue = 0x2D7CC9;   // xz_zt.png: pause it (readying, downloading)
const DWORD kWaitingOrange = 0xE88A1A;   // xz_dd.png: waiting

// The downloads view of a running player, clicked from outside where a user sees a row's icons:
// at the window's default size they sit in the list's "操作" column, without sideways scrolling.
class DownloadsView {
public:
    // Shows the view: once the screen shows it, it is laid out for the clicks.
    DownloadsView(const std::wstring& program, HWND main) : m_program(program), m_main(main) {
        EXPECT_NO_FATAL_FAILURE(ShowMyMusic(program, main));
        EXPECT_TRUE(ShowListTab(program, main, L"BtnTabDownManage"));
        const std::vector<LayoutChange> shown = {{L"VLMyMusic", L"visible", L"true"},
                                                 {L"Container_PlayList", L"visible", L"false"},
                                                 {L"Container_DownManage", L"visible", L"true"}};
        EXPECT_TRUE(ControlRect(program, kMainLayout, main, L"ListDownloadManage", m_list, shown));
    }
    // child 6: the status icon, 7: the delete icon.
    void ClickIcon(int row, int child) {
        const int x = m_list.left + (child == 6 ? 605 : 629);  // the icons' centres in a row
        const int y = m_list.top + 24 + 25 * row + 10;
        EXPECT_LT(x, m_list.right - 8);  // also clear of a vertical bar
        ClickAt(m_main, x, y);
    }
    // Clicks a row where it shows its track's name: the row is chosen, nothing else happens.
    void ChooseRow(int row) { ClickAt(m_main, m_list.left + 40, m_list.top + 24 + 25 * row + 10); }
    // Shows the play-list tab and then this view again, each until the screen shows it: posted
    // input is taken in order, so every click before has been taken (and what it did at once
    // done) when this returns.
    void ShowAgain() {
        EXPECT_TRUE(ShowListTab(m_program, m_main, L"BtnTabPlayList"));
        EXPECT_TRUE(ShowListTab(m_program, m_main, L"BtnTabDownManage"));
    }
    // Waits until a row's status icon shows the colour.
    bool WaitForIcon(int row, DWORD colour) const {
        return WaitFor([&] { return IconShows(row, colour); }, 10000);
    }
    // Whether a row's status icon shows, as the screen has it now, the colour (0x00RRGGBB) that
    // only one of the icons has: the green of the one that starts a download again, the blue of
    // the one that pauses it (which a chosen row's background has too), the orange of a waiting
    // item's.
    bool IconShows(int row, DWORD colour) const {
        const LONG top = m_list.top + 24 + 25 * row;
        const RECT icon = {m_list.left + 596, top, m_list.left + 614, top + 20};
        auto alike = [](DWORD a, DWORD b, int shift) {
            return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 16;
        };
        for (DWORD pixel : ClientPixels(m_main, icon)) {
            if (alike(pixel, colour, 16) && alike(pixel, colour, 8) && alike(pixel, colour, 0)) return true;
        }
        return false;
    }

private:
    std::wstring m_program;
    HWND m_main;
    RECT m_list = {};
};

bool Requested(const std::string& text) { return !standin::RequestsMatching(text).empty(); }

// Whether the player asked the service for the download URL of the track.
bool DownloadUrlAsked(const std::string& id) {
    for (const std::string& request : standin::RequestsMatching("GetTrackDownUrl")) {
        if (request.find("ProductID=" + id) != std::string::npos) return true;
    }
    return false;
}

TEST(PlayerDownloadsE2E, RowIconsStartPauseResumeAndDeleteAtTheLimit) {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"PLDefault", L"PLILike", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    const std::wstring folder = testfiles::FreshDir(L"e2edownloads");
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Set.ini"),
                                    "[Option]\r\nf=" + testfiles::ToAnsi(folder) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n"));
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    file += TrackElement({L"1002", L"Blue in Green", L"Miles Davis", L"waiting", L"", L"", L"", L"", L"", L""});
    file += TrackElement({L"1003", L"So What", L"Miles Davis", L"waiting", L"", L"", L"", L"", L"", L""});
    // Another track of the same name.
    file += TrackElement({L"1004", L"Blue in Green", L"Bill Evans", L"waiting", L"", L"", L"", L"", L"", L""});
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), file));
    standin::SetTrackFile("1002", 400000, {}, "slow=40000");
    standin::SetTrackFile("1003", 400000, {}, "slow=40000");
    const std::wstring program = PrepareProgramFolder(L"downloadicons") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    SaveScreenshot(ResultFile(L"player-downloads-icons.bmp"));

    view.ClickIcon(0, 6);  // start the first
    ASSERT_TRUE(WaitFor([] { return Requested("/trackfile/1002.mp3"); }, 5000));
    view.ClickIcon(1, 6);  // no place for the second: it waits
    view.ShowAgain();
    EXPECT_FALSE(Requested("ProductID=1003"));
    EXPECT_TRUE(view.IconShows(1, kWaitingOrange));

    const std::wstring part = folder + L"\\Blue in Green.mp3_0";
    ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(part).size() > 20000; }, 8000));
    view.ClickIcon(0, 6);  // pause: the place goes free
    // The click ends the download's thread before it shows the row paused: the part file stays
    // as it is from then on.
    ASSERT_TRUE(view.WaitForIcon(0, kStartIconGreen)) << "the row did not show the download paused";
    const size_t partSize = testfiles::ReadAll(part).size();
    view.ClickIcon(1, 6);  // the second starts now
    EXPECT_TRUE(WaitFor([] { return Requested("/trackfile/1003.mp3"); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(folder + L"\\So What.mp3_0").size() > 20000; }, 8000));
    EXPECT_EQ(testfiles::ReadAll(part).size(), partSize);  // the paused one rests

    view.ClickIcon(1, 7);  // delete the running second: its place goes free, its file stays
    // The third item moves up into its row, waiting.
    ASSERT_TRUE(view.WaitForIcon(1, kWaitingOrange)) << "the row was not deleted";
    EXPECT_TRUE(testfiles::Exists(folder + L"\\So What.mp3_0"));
    standin::SetTrackFile("1002", 0, {}, "");
    view.ClickIcon(0, 6);  // resume from the part file
    const std::wstring target = folder + L"\\Blue in Green.mp3";
    ASSERT_TRUE(WaitForFile(target, 20000));
    EXPECT_TRUE(testfiles::ReadAll(target) == standin::TrackFileBytes("1002"));
    const std::vector<std::string> ranged = standin::RequestsMatching("/trackfile/1002.mp3");
    EXPECT_NE(ranged.back().find("Range: bytes=" + std::to_string(partSize)), std::string::npos);

    // The other "Blue in Green" gets a file of its own; the first one's stays. The monitor frees
    // the first one's place at its next look: the first row's icon then goes (complete), and a
    // click starts the other. (Another row chosen, so that the first shows its own colours.)
    view.ChooseRow(1);
    ASSERT_TRUE(WaitFor(
        [&] {
            return !view.IconShows(0, kPauseIconBlue) && !view.IconShows(0, kStartIconGreen) &&
                   !view.IconShows(0, kWaitingOrange);
        },
        10000))
        << "the first row still shows a status icon";
    view.ClickIcon(1, 6);
    ASSERT_TRUE(WaitFor([] { return DownloadUrlAsked("1004"); }, 10000));
    const std::wstring second = folder + L"\\Blue in Green (2).mp3";
    ASSERT_TRUE(WaitForFile(second, 20000));
    EXPECT_TRUE(testfiles::ReadAll(second) == standin::TrackFileBytes("1004"));
    EXPECT_TRUE(testfiles::ReadAll(target) == standin::TrackFileBytes("1002"));

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[0].Status, L"waiting");
    EXPECT_EQ(saved[1].FileName, L"Blue in Green (2).mp3");

    // After a new start, deleting the last items and closing removes the file.
    PlayerProcess again;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(again, program, main));
    DownloadsView emptied(program, main);
    emptied.ClickIcon(1, 7);
    emptied.ClickIcon(0, 7);
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(again.WaitForExit(30000));
    EXPECT_FALSE(testfiles::Exists(DataFile(L"Dmanage")));
    ::DeleteFileW(DataFile(L"Set.ini").c_str());
    testfiles::RemoveTree(folder);
}

// "BtnToDown" at the limit of one while a download runs: the track waits ("readying") until the
// running download is paused, then starts by itself. Each file is the stand-in's to the byte,
// and the list written at the exit holds every row. On the way the downloads view shows rows in
// several states, each row whole at the window's default size.
TEST(PlayerDownloadsE2E, ADownloadThatWaitsForAPlaceStartsWhenAPauseFreesIt) {
    standin::Reset();
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"PLDefault", L"PLILike", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    const std::wstring folder = testfiles::FreshDir(L"e2eplaydownload");
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Set.ini"),
                                    "[Option]\r\nf=" + testfiles::ToAnsi(folder) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n"));
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    list += TrackElement({L"1001", L"\u6674\u5929", L"\u5468\u6770\u4F26", L"waiting", L"12%", L"35KB", L"0KB/s", L"",
                          L"", L""});
    list += TrackElement({L"1002", L"Blue in Green", L"Miles Davis", L"waiting", L"", L"", L"", L"", L"", L""});
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), list));
    ASSERT_TRUE(WritePlayListFile(DataFile(L"PLDefault"), {"1003"}));
    standin::SetTrackFile("1002", 300000, {}, "slow=30000");
    standin::SetTrackFile("1003", 300000, {}, "slow=100000");
    const std::wstring program = PrepareProgramFolder(L"playdownload") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    view.ClickIcon(1, 6);  // the first download takes the one place
    const std::wstring part = folder + L"\\Blue in Green.mp3_0";
    ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(part).size() > 30000; }, 10000));

    // The track of the play list becomes current, and the download button asks for it.
    ASSERT_NO_FATAL_FAILURE(PlayTheOnlyTrackAndPressDownload(program, main, "1003"));
    // Taken in order: the press has been taken once the screen shows the tab clicked after it.
    ASSERT_TRUE(ShowListTab(program, main, L"BtnTabDownManage"));
    EXPECT_FALSE(DownloadUrlAsked("1003"));  // no place: it waits
    EXPECT_TRUE(view.WaitForIcon(2, kPauseIconBlue)) << "the track's row is not readying";
    SaveScreenshot(ResultFile(L"player-downloads-queued.bmp"));  // waiting, downloading, readying

    view.ClickIcon(1, 6);  // pause: the waiting track starts
    ASSERT_TRUE(WaitFor([] { return DownloadUrlAsked("1003"); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(folder + L"\\track 1003.mp3_0").size() > 30000; }, 10000));
    EXPECT_TRUE(view.WaitForIcon(1, kStartIconGreen));
    SaveScreenshot(ResultFile(L"player-downloads-paused.bmp"));  // waiting, pause, downloading
    const std::wstring queued = folder + L"\\track 1003.mp3";
    std::string bytes;
    ASSERT_TRUE(WaitForFile(queued, 20000, &bytes));
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1003"));
    // The monitor shows the row complete at its next look: no status icon.
    view.ChooseRow(0);
    EXPECT_TRUE(WaitFor([&] { return !view.IconShows(2, kPauseIconBlue); }, 10000));
    SaveScreenshot(ResultFile(L"player-downloads-complete.bmp"));  // waiting, pause, complete

    standin::SetTrackFile("1002", 0, {}, "");
    view.ClickIcon(1, 6);  // resume
    const std::wstring first = folder + L"\\Blue in Green.mp3";
    ASSERT_TRUE(WaitForFile(first, 20000, &bytes));
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1002"));
    EXPECT_FALSE(testfiles::Exists(part));

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 3u);
    const wchar_t* const ids[] = {L"1001", L"1002", L"1003"};
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].TrackID, ids[i]) << i;
    EXPECT_EQ(saved[2].TrackName, L"track 1003");
    EXPECT_EQ(saved[1].Progress, L"\u5DF2\u5B8C\u6210");  // "已完成"
    EXPECT_EQ(saved[2].Progress, L"\u5DF2\u5B8C\u6210");
    EXPECT_EQ(saved[2].FileSize, L"292KB");
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

// Whether the stand-in was asked for the track's file from this byte on.
bool RangeAsked(const std::string& id, size_t from) {
    for (const std::string& request : standin::RequestsMatching("/trackfile/" + id + ".mp3")) {
        if (request.find("Range: bytes=" + std::to_string(from) + "-") != std::string::npos) return true;
    }
    return false;
}

// A fresh data folder for a run: the download list given, "Set.ini" with the download folder,
// the limit and the close settings given, no playlists.
void SeedDataFolder(const std::vector<std::string>& trackIds, const std::vector<std::wstring>& names,
                    const std::wstring& folder, int limit, const std::string& closeSet) {
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"PLDefault", L"PLILike"}) ::DeleteFileW(DataFile(name).c_str());
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Set.ini"), "[Option]\r\nf=" + testfiles::ToAnsi(folder) + "\r\ng=" +
                                                              std::to_string(limit) + "\r\n[CloseSet]\r\n" + closeSet));
    std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    for (size_t i = 0; i < trackIds.size(); ++i) {
        file += TrackElement(
            {testfiles::Widen(trackIds[i]), names[i], L"Miles Davis", L"waiting", L"", L"", L"", L"", L"", L""});
    }
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), file));
}

// Three downloads at once, each cut by the server midway: each row turns resumable (its status
// icon starts it again), each resume asks from where its file stopped, and every file ends the
// stand-in's to the byte, its row "已完成".
TEST(PlayerDownloadsE2E, DownloadsCutMidwayResumeToWholeFiles) {
    standin::Reset();
    const std::wstring folder = testfiles::FreshDir(L"e2ecutdownloads");
    const std::vector<std::string> ids = {"1002", "1003", "1004"};
    const std::vector<std::wstring> names = {L"Blue in Green", L"So What", L"Freddie"};
    SeedDataFolder(ids, names, folder, 3, "b=1\r\n");
    const size_t cutAt = 100000;
    for (const std::string& id : ids) standin::SetTrackFile(id, 300000, {"", "slow=100000;cut=100000"}, "");
    const std::wstring program = PrepareProgramFolder(L"cutdownloads") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    for (int row = 0; row < 3; ++row) view.ClickIcon(row, 6);
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::wstring part = folder + L"\\" + names[i] + L".mp3_0";
        EXPECT_TRUE(WaitFor([&] { return testfiles::ReadAll(part).size() == cutAt; }, 10000)) << ids[i];
    }
    // The monitor sees the cut downloads stopped at its next look: each row shows the icon that
    // starts it again, and only then does a click resume it.
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(view.WaitForIcon(row, kStartIconGreen)) << "row " << row << " was not seen to have stopped";
    }
    SaveScreenshot(ResultFile(L"player-downloads-cut.bmp"));
    for (int row = 0; row < 3; ++row) view.ClickIcon(row, 6);  // resume
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_TRUE(WaitFor([&] { return RangeAsked(ids[i], cutAt); }, 5000));
        std::string bytes;
        EXPECT_TRUE(WaitForFile(folder + L"\\" + names[i] + L".mp3", 20000, &bytes));
        EXPECT_TRUE(bytes == standin::TrackFileBytes(ids[i]));
        EXPECT_FALSE(testfiles::Exists(folder + L"\\" + names[i] + L".mp3_0"));
    }
    // The monitor shows the rows complete at its next look: no status icon.
    view.ChooseRow(0);
    for (int row = 1; row < 3; ++row) {
        EXPECT_TRUE(WaitFor([&] { return !view.IconShows(row, kPauseIconBlue); }, 10000)) << "row " << row;
    }
    SaveScreenshot(ResultFile(L"player-downloads-cut-resumed.bmp"));

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), ids.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].Progress, L"\u5DF2\u5B8C\u6210") << i;  // "已完成"
        EXPECT_EQ(saved[i].FileSize, L"292KB") << i;
    }
    for (const wchar_t* name : {L"Set.ini", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

// What the list kept for the next run says of a download stopped by the close: "已完成" once its
// file is whole, else the percentage its part file holds (the last bytes before the stop aside).
void ExpectKeptProgress(const std::wstring& progress, const std::wstring& folder, const std::string& id,
                        const std::wstring& name) {
    const std::string whole = testfiles::ReadAll(folder + L"\\" + name + L".mp3");
    const std::string expected = standin::TrackFileBytes(id);
    if (!whole.empty()) {
        EXPECT_TRUE(whole == expected);
        EXPECT_EQ(progress, L"\u5DF2\u5B8C\u6210");
        return;
    }
    const size_t held = testfiles::ReadAll(folder + L"\\" + name + L".mp3_0").size();
    ASSERT_FALSE(progress.empty());
    ASSERT_EQ(progress.back(), L'%');
    EXPECT_NEAR(std::stoi(progress), static_cast<int>(held * 100 / expected.size() + 1), 1) << held;
}

// A download that runs while the player closes, by the close dialog's "exit" and then by
// Alt+F4 shortly before its end: the player ends promptly, the list kept for the next run says
// where the download stood, and after a new start the item is "waiting" and its status icon
// resumes it from where its file stopped, until the file is whole.
TEST(PlayerDownloadsE2E, ADownloadRunningAtTheCloseResumesAfterARestart) {
    standin::Reset();
    const std::wstring folder = testfiles::FreshDir(L"e2eclosedownload");
    SeedDataFolder({"1002"}, {L"Blue in Green"}, folder, 1, "a=0\r\nb=0\r\n");
    const size_t size = 400000;
    standin::SetTrackFile("1002", size, {}, "slow=40000");
    const std::wstring program = PrepareProgramFolder(L"closedownload") + L"VelaMusic.exe";
    const std::wstring part = folder + L"\\Blue in Green.mp3_0";

    struct CloseWay {
        const char* name;
        size_t closeAt;  // the part file's size when the player is closed
        std::function<void(PlayerProcess&)> close;
    };
    const CloseWay ways[] = {
        {"close dialog", 80000,
         [&](PlayerProcess& player) {
             HWND dialog = OpenCloseDialog(player);
             ASSERT_NE(dialog, nullptr);
             ASSERT_TRUE(AnswerCloseDialog(program, dialog, {L"RadioExit"}));
         }},
        {"Alt+F4", size - 30000, [](PlayerProcess& player) { PressAltF4(player.MainWindow()); }},
        {"tray menu's exit", 0,
         [](PlayerProcess& player) { ::PostMessageW(player.MainWindow(), VelaUI::WM_TRAYMENU_EXIT, 0, 0); }},
    };
    size_t held = 0;  // what the part file held when the player closed last
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.name);
        if (way.closeAt == 0) standin::SetTrackFile("1002", 0, {}, "");  // the last run at full speed
        PlayerProcess player;
        HWND main = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
        DownloadsView view(program, main);
        view.ClickIcon(0, 6);
        EXPECT_TRUE(WaitFor([&] { return RangeAsked("1002", held); }, 5000));
        if (way.closeAt == 0) {
            ASSERT_TRUE(WaitFor([&] { return !testfiles::Exists(part); }, 20000));
        } else {
            ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(part).size() > way.closeAt; }, 15000));
        }
        way.close(player);
        DWORD code = 1;
        ASSERT_TRUE(player.WaitForExit(15000, &code));
        EXPECT_EQ(code, 0u);
        held = testfiles::ReadAll(part).size();
        std::vector<VelaUI::DownloadItem> saved;
        ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].Status, L"waiting");
        EXPECT_EQ(saved[0].FileName, L"Blue in Green.mp3");
        ExpectKeptProgress(saved[0].Progress, folder, "1002", L"Blue in Green");
    }
    EXPECT_TRUE(testfiles::ReadAll(folder + L"\\Blue in Green.mp3") == standin::TrackFileBytes("1002"));
    for (const wchar_t* name : {L"Set.ini", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

// The player outlives an end of the session (an installer's restart manager asks to close it,
// ENDSESSION_CLOSEAPP, and then gives up): the list it saved then holds every item, its rows
// still act on their own items, and the exit writes every item again.
TEST(PlayerDownloadsE2E, AnEndOfTheSessionThatThePlayerOutlivesKeepsTheList) {
    standin::Reset();
    const std::wstring folder = testfiles::FreshDir(L"e2esessionend");
    SeedDataFolder({"1002", "1003"}, {L"Blue in Green", L"So What"}, folder, 1, "b=1\r\n");
    const std::wstring program = PrepareProgramFolder(L"sessionend") + L"VelaMusic.exe";
    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);

    DWORD_PTR answer = 0;
    ASSERT_NE(::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    ASSERT_NE(::SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000, &answer), 0);
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    EXPECT_EQ(saved.size(), 2u);

    view.ClickIcon(1, 6);  // the second row starts the second item
    ASSERT_TRUE(WaitFor([] { return DownloadUrlAsked("1003"); }, 5000)) << "the row did not act on its item";
    EXPECT_FALSE(DownloadUrlAsked("1002"));
    std::string bytes;
    ASSERT_TRUE(WaitForFile(folder + L"\\So What.mp3", 20000, &bytes));
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1003"));

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[1].TrackID, L"1003");
    EXPECT_EQ(saved[1].FileName, L"So What.mp3");
    for (const wchar_t* name : {L"Set.ini", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

// An item kept from another download folder ("选项" chose a new one since) is resumed by its status
// icon: it gets a name afresh in the new folder, where the user's own "A.mp3" and a part
// "A.mp3_0" of a download that is not its own stay as they were; its part in the old folder too.
TEST(PlayerDownloadsE2E, AKeptDownloadResumedInANewFolderLeavesTheFilesThereAlone) {
    standin::Reset();
    const std::wstring oldFolder = testfiles::FreshDir(L"e2eoldfolder");
    const std::wstring folder = testfiles::FreshDir(L"e2enewfolder");
    ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"PLDefault", L"PLILike"}) ::DeleteFileW(DataFile(name).c_str());
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Set.ini"),
                                    "[Option]\r\nf=" + testfiles::ToAnsi(folder) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n"));
    const std::string kept = TrackElement(
        {L"1002", L"A", L"Miles Davis", L"waiting", L"41%", L"292KB", L"0KB/s", oldFolder, L"A.mp3", L""});
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + kept));
    const std::string ownPart = standin::TrackFileBytes("1002").substr(0, 100000);
    const std::string usersOwn = "the user's own A";
    const std::string strangersPart(5000, 'z');
    ASSERT_TRUE(testfiles::WriteAll(oldFolder + L"\\A.mp3_0", ownPart));
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\A.mp3", usersOwn));
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\A.mp3_0", strangersPart));
    const std::wstring program = PrepareProgramFolder(L"newfolder") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    view.ClickIcon(0, 6);
    std::string bytes;
    EXPECT_TRUE(WaitForFile(folder + L"\\A (2).mp3", 20000, &bytes)) << "no file of its own";
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1002"));
    EXPECT_TRUE(testfiles::ReadAll(folder + L"\\A.mp3") == usersOwn) << "the user's file was replaced";
    EXPECT_TRUE(testfiles::ReadAll(folder + L"\\A.mp3_0") == strangersPart) << "the stranger's part was taken";
    EXPECT_TRUE(testfiles::ReadAll(oldFolder + L"\\A.mp3_0") == ownPart);

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].FilePath, folder);
    EXPECT_EQ(saved[0].FileName, L"A (2).mp3");
    for (const wchar_t* name : {L"Set.ini", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(oldFolder);
    testfiles::RemoveTree(folder);
}


size_t DownloadUrlCalls() { return standin::RequestsMatching("GetTrackDownUrl").size(); }

// As a user found it: the track that plays is downloaded ("下载") while the service answers the
// download-URL call with errors (status 500) twice, and then is well again. The row shows the
// icon that starts the download again; a click on it asks again (in vain the second time); the
// player asks again by itself a while later, and the file comes whole. The list kept at the exit
// holds the item, which a new start shows complete.
TEST(PlayerDownloadsE2E, AStartThatFailedIsTriedAgainByItsIconAndByItself) {
    standin::Reset();
    const std::wstring folder = testfiles::FreshDir(L"e2efailedstart");
    SeedDataFolder({}, {}, folder, 1, "b=1\r\n");
    ::DeleteFileW(DataFile(L"Dmanage").c_str());
    ASSERT_TRUE(WritePlayListFile(DataFile(L"PLDefault"), {"1002"}));
    ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape("/api/rest/?method=Sylk42.Track.GetTrackDownUrl") +
                                             "&b=status%3D500&count=2"),
              "ok");
    const std::wstring program = PrepareProgramFolder(L"failedstart") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    ASSERT_NO_FATAL_FAILURE(PlayTheOnlyTrackAndPressDownload(program, main, "1002"));
    ASSERT_TRUE(WaitFor([] { return DownloadUrlCalls() == 1; }, 5000));
    ASSERT_TRUE(ShowListTab(program, main, L"BtnTabDownManage"));
    EXPECT_TRUE(view.WaitForIcon(0, kStartIconGreen)) << "no icon to start it again";
    SaveScreenshot(ResultFile(L"player-downloads-start-failed.bmp"));

    view.ClickIcon(0, 6);  // try again: the service fails once more
    ASSERT_TRUE(WaitFor([] { return DownloadUrlCalls() == 2; }, 5000)) << "the click did not ask again";
    EXPECT_TRUE(view.WaitForIcon(0, kStartIconGreen));
    EXPECT_FALSE(testfiles::Exists(folder + L"\\track 1002.mp3_0"));

    // The service is well again: the player asks by itself, after a pause.
    std::string bytes;
    ASSERT_TRUE(WaitForFile(folder + L"\\track 1002.mp3", 40000, &bytes)) << DownloadUrlCalls() << " calls";
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1002"));
    EXPECT_EQ(DownloadUrlCalls(), 3u);

    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[0].Status, L"waiting");
    EXPECT_EQ(saved[0].Progress, L"\u5DF2\u5B8C\u6210");  // "已完成"

    PlayerProcess again;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(again, program, main));
    DownloadsView shown(program, main);
    EXPECT_FALSE(shown.IconShows(0, kStartIconGreen));  // complete: no icon
    EXPECT_FALSE(shown.IconShows(0, kPauseIconBlue));
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(again.WaitForExit(30000));
    for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

// As a user found it: the download folder is deleted from outside while a download runs (here
// moved away: its path is gone all the same). The row turns to the icon that starts the download
// again as soon as that happens, and no more bytes go into the moved folder; the list kept at the
// exit says that the download failed and why. Once the folder is back, after a new start, the
// icon resumes the download from the part the folder kept, to a whole file.
TEST(PlayerDownloadsE2E, ADownloadWhoseFolderWentSaysSoAndResumesOnceItIsBack) {
    standin::Reset();
    const std::wstring folder = testfiles::FreshDir(L"e2efoldergone");
    const std::wstring aside = folder + L"-aside";
    testfiles::RemoveTree(aside);
    ::RemoveDirectoryW(aside.c_str());
    SeedDataFolder({"1002"}, {L"Blue in Green"}, folder, 1, "b=1\r\n");
    const size_t size = 400000;
    standin::SetTrackFile("1002", size, {}, "slow=10000");  // 40 s
    const std::wstring program = PrepareProgramFolder(L"foldergone") + L"VelaMusic.exe";

    PlayerProcess player;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(player, program, main));
    DownloadsView view(program, main);
    view.ClickIcon(0, 6);
    const std::wstring part = L"\\Blue in Green.mp3_0";
    ASSERT_TRUE(WaitFor([&] { return testfiles::ReadAll(folder + part).size() > 10000; }, 10000));
    ASSERT_TRUE(::MoveFileW(folder.c_str(), aside.c_str())) << ::GetLastError();
    EXPECT_TRUE(WaitFor([&] { return view.IconShows(0, kStartIconGreen); }, 10000)) << "the download went on";
    SaveScreenshot(ResultFile(L"player-downloads-folder-gone.bmp"));
    const std::string kept = testfiles::ReadAll(aside + part);
    EXPECT_LT(kept.size(), size);
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(player.WaitForExit(30000));
    std::vector<VelaUI::DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Progress, L"\u76EE\u5F55\u4E0D\u5B58\u5728");  // "目录不存在"
    EXPECT_EQ(saved[0].Speed, L"\u4E0B\u8F7D\u5931\u8D25");           // "下载失败"
    EXPECT_EQ(saved[0].FileName, L"Blue in Green.mp3");

    ASSERT_TRUE(::MoveFileW(aside.c_str(), folder.c_str())) << ::GetLastError();
    standin::SetTrackFile("1002", 0, {}, "");
    PlayerProcess again;
    ASSERT_NO_FATAL_FAILURE(StartPlayer(again, program, main));
    DownloadsView shown(program, main);
    shown.ClickIcon(0, 6);
    std::string bytes;
    EXPECT_TRUE(WaitForFile(folder + L"\\Blue in Green.mp3", 20000, &bytes));
    EXPECT_TRUE(bytes == standin::TrackFileBytes("1002"));
    EXPECT_TRUE(RangeAsked("1002", kept.size())) << "not resumed from the part the folder kept";
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_EXIT, 0, 0);
    ASSERT_TRUE(again.WaitForExit(30000));
    for (const wchar_t* name : {L"Set.ini", L"Dmanage"}) ::DeleteFileW(DataFile(name).c_str());
    testfiles::RemoveTree(folder);
}

}  // namespace
