// The download manager in the main window, in-process against the stand-in: "BtnToDown" on the
// current track, the limit of parallel downloads and the start of waiting items whenever a place
// frees (also by a start that ends without a download), the rows' columns at the window's default
// size, the row icons (pause, resume, wait, delete), a download that fails, tracks of one name,
// one track downloaded once at a time, a changed download folder, the web page's download request
// through window.external, "Dmanage" across a close and a new start (whole files complete again),
// also when it cannot be read in full, an end of the session that the window outlives, and starts
// that fail (each road's, the monitor's), which leave rows that start again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "download_list_file.h"
#include "download_row.h"
#include "label.h"
#include "main_form_fixture.h"
#include "main_messages.h"
#include "player_forms_util.h"
#include "standin_client.h"
#include "standin_tracks.h"
#include "test_files.h"
#include "web_browser.h"
#include "web_test_support.h"

using namespace mainform;
using UIToolkit::CControlUI;
using VelaUI::DownloadItem;

namespace {

const wchar_t kDone[] = L"\u5DF2\u5B8C\u6210";  // "已完成"
const wchar_t kReady[] = L"\u51C6\u5907\u4E2D";              // "准备中"
const wchar_t kStartFailed[] = L"\u542F\u52A8\u5931\u8D25";  // "启动失败"
const char kDownUrlCall[] = "/api/rest/?method=Sylk42.Track.GetTrackDownUrl";
const wchar_t kIconRunning[] = L"file='xz_zt.png' source='0,0,18,25'";
const wchar_t kIconPaused[] = L"file='xz_ks.png' source='0,0,18,25'";
const wchar_t kIconWaiting[] = L"file='xz_dd.png' source='0,0,18,25'";
// One monitor period and a little.
const DWORD kPeriodMs = 2600;

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TrackFields Track(const char* id, const char* name, const char* artist) {
    TrackFields track;
    track.texts[0] = id;
    track.texts[1] = name;
    track.texts[3] = artist;
    return track;
}

DownloadItem Waiting(const wchar_t* id, const wchar_t* name, const wchar_t* progress) {
    DownloadItem item;
    item.TrackID = id;
    item.TrackName = name;
    item.ArtistName = L"Miles Davis";
    item.Status = L"waiting";
    item.Progress = progress;
    item.FileSize = L"12KB";
    item.Speed = L"3KB/s";
    return item;
}

class MainDownloadsTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        standin::Reset();
        folder_ = testfiles::FreshDir(L"maindownloads");
        WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n");
    }
    void TearDown() override {
        MainFormTest::TearDown();
        standin::Reset();  // ends a slowed reply at once
        testfiles::RemoveTree(folder_);
    }

    void SeedPlayList(const std::vector<TrackFields>& tracks) {
        ASSERT_TRUE(testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile(tracks)));
    }
    void SetCurrent(int index) {
        VelaUI::VelaMainForm::SharedGuard guard(form->SharedLock());
        form->GetCurrentPlayList()->currentIndex = index;
    }
    // "BtnToDown" for the playlist's track at index, as when that track plays.
    void DownloadPlaying(int index) {
        SetCurrent(index);
        Control(L"BtnToDown")->SetEnabled(true);  // playback enables it for each track
        Click(L"BtnToDown");
    }

    std::vector<DownloadItem> Items() { return form->GetDownloadItems(); }
    std::wstring Status(size_t i) {
        const std::vector<DownloadItem> items = Items();
        return i < items.size() ? items[i].Status : L"<none>";
    }
    bool WaitStatus(size_t i, const wchar_t* status, DWORD timeoutMs) {
        return PumpUntil([&] { return Status(i) == status; }, timeoutMs);
    }

    CControlUI* RowChild(int row, int child) {
        auto* list = List(L"ListDownloadManage");
        auto* element = list != nullptr ? dynamic_cast<UIToolkit::CContainerUI*>(list->GetItemAt(row)) : nullptr;
        return element != nullptr ? element->GetItemAt(child) : nullptr;
    }
    std::wstring RowText(int row, int child) {
        CControlUI* c = RowChild(row, child);
        return c != nullptr ? std::wstring(c->GetText().GetData()) : L"<none>";
    }
    std::wstring RowIcon(int row) {
        CControlUI* c = RowChild(row, VelaUI::kRowStatusIcon);
        return c != nullptr && c->GetBkImage() != nullptr ? c->GetBkImage() : L"<none>";
    }

    // The downloads view as the tab shows it, not scrolled.
    void ShowDownloads() {
        Click(L"BtnTabMyMusic");
        Click(L"BtnTabDownManage");
        ASSERT_NE(List(L"ListDownloadManage"), nullptr);
        Pump(50);
    }
    // The window opened at the downloads view with four places, and the first track of the seeded
    // playlist, "A" (1002), downloading slowly until a part of its file is on disk.
    void StartASlowDownloadOfA() {
        WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=4\r\n[CloseSet]\r\nb=1\r\n");
        standin::SetTrackFile("1002", 300000, {}, "slow=40000");
        Open();
        ShowDownloads();
        DownloadPlaying(0);
        ASSERT_TRUE(PumpUntil([&] { return testfiles::ReadAll(Target(L"A") + L"_0").size() > 20000; }, 3 * kPeriodMs));
    }
    // Limit 1: the window opened at the downloads view, "BtnToDown" on the playlist's first track,
    // which downloads, and on its second, which waits for a place.
    void DownloadTheFirstTwoAtTheLimit() {
        Open();
        ShowDownloads();
        DownloadPlaying(0);
        ASSERT_EQ(Status(0), L"downloading");
        DownloadPlaying(1);
        ASSERT_EQ(Status(1), L"readying");
    }
    // Where the list shows its rows: the body without room for the vertical bar, which a longer
    // list shows.
    RECT RowsView() {
        auto* list = List(L"ListDownloadManage");
        RECT view = list->GetBody()->GetPos();
        if (UIToolkit::CScrollBarUI* bar = list->GetVerticalScrollBar()) view.right -= bar->GetFixedWidth();
        return view;
    }
    // A real click on a row's icon, which must be inside the list's visible part.
    void ClickIcon(int row, int child) {
        Pump(30);
        CControlUI* icon = RowChild(row, child);
        ASSERT_NE(icon, nullptr);
        const RECT at = icon->GetPos();
        const RECT view = RowsView();
        ASSERT_TRUE(at.left >= view.left && at.right <= view.right) << "icon outside the list";
        formtest::PostClick(hWnd, icon);
        Pump(150);
    }

    std::wstring Target(const wchar_t* name) const { return folder_ + L"\\" + name + L".mp3"; }

    // The service's next count answers to the download-URL call (0: all of them until healed)
    // fail: errors (status 500), or with a stand-in behaviour given.
    void FailDownloadUrls(int count, const std::string& behaviour = "status=500") {
        ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape(kDownUrlCall) + "&b=" +
                                                 standin::Escape(behaviour) + "&count=" + std::to_string(count)),
                  "ok");
    }
    void HealDownloadUrls() { ASSERT_EQ(standin::Control("behave", "clear=1"), "cleared"); }
    size_t DownloadUrlRequests() { return standin::RequestsMatching("GetTrackDownUrl").size(); }

    std::wstring folder_;
};

TEST_F(MainDownloadsTest, TheDownloadButtonDownloadsThePlayingTrackToTheByte) {
    SeedPlayList({Track("1001", "\xE6\x99\xB4\xE5\xA4\xA9", "Jay"), Track("1002", "Blue in Green", "Miles")});
    standin::SetTrackFile("1001", 300000, {}, "slow=80000");
    Open();
    // Nothing played yet: nothing to download.
    Click(L"BtnToDown");
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(standin::RequestsMatching("GetTrackDownUrl").empty());

    DownloadPlaying(0);
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0].TrackName, L"\u6674\u5929");
    EXPECT_EQ(Items()[0].ArtistName, L"Jay");
    EXPECT_EQ(Status(0), L"downloading");
    EXPECT_EQ(form->GetRunningDownloads(), 1);
    EXPECT_FALSE(Control(L"BtnToDown")->IsEnabled());
    ASSERT_EQ(standin::RequestsMatching("GetTrackDownUrl").size(), 1u);
    EXPECT_NE(standin::RequestsMatching("GetTrackDownUrl")[0].find("ProductID=1001"), std::string::npos);

    ShowDownloads();
    EXPECT_EQ(std::wstring(List(L"ListDownloadManage")->GetItemAt(0)->GetName().GetData()), L"MenuElement_0");
    EXPECT_EQ(RowIcon(0), kIconRunning);
    // While it runs the row shows a percentage, the speed and the size.
    ASSERT_TRUE(PumpUntil([&] { return EndsWith(RowText(0, 3), L"%") && RowText(0, 3) != L"0%"; }, 2 * kPeriodMs));
    EXPECT_TRUE(EndsWith(RowText(0, 5), L"KB/s"));
    EXPECT_EQ(RowText(0, 4), L"292KB");

    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    ASSERT_TRUE(PumpUntil([&] { return RowText(0, 3) == kDone; }, kPeriodMs));
    EXPECT_EQ(RowText(0, 4), L"292KB");
    EXPECT_EQ(RowText(0, 5), L"");
    EXPECT_EQ(RowIcon(0), L"");  // nothing left to pause or start
    EXPECT_EQ(form->GetRunningDownloads(), 0);
    EXPECT_TRUE(testfiles::ReadAll(Target(L"\u6674\u5929")) == standin::TrackFileBytes("1001"));
}

// Limit 1: the second track waits ("readying") and starts within one period after the first
// completes. Reading the options again while a download runs keeps its place counted.
TEST_F(MainDownloadsTest, AtTheLimitTheNextItemStartsWhenThePlaceIsFree) {
    SeedPlayList({Track("1002", "Blue in Green", "Miles"), Track("1003", "So What", "Miles")});
    standin::SetTrackFile("1002", 240000, {}, "slow=80000");
    Open();
    DownloadPlaying(0);
    ASSERT_EQ(Status(0), L"downloading");
    ::SendMessageW(hWnd, VelaUI::WM_OPTION_SAVED, 0, 0);
    EXPECT_EQ(form->GetRunningDownloads(), 1);
    DownloadPlaying(1);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Status(1), L"readying");
    EXPECT_TRUE(Control(L"BtnToDown")->IsEnabled());  // it did not start
    EXPECT_EQ(form->GetRunningDownloads(), 1);

    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(PumpUntil([&] { return Status(1) != L"readying"; }, kPeriodMs));
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"Blue in Green")) == standin::TrackFileBytes("1002"));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"So What")) == standin::TrackFileBytes("1003"));
}

// Items read back from "Dmanage" wait for their status icon. Pause keeps the progress and frees
// the place; at the limit a paused item turns "waiting"; delete frees the place and keeps the
// file; a resume continues from the part file.
TEST_F(MainDownloadsTest, RowIconsPauseResumeWaitAndDelete) {
    ASSERT_TRUE(VelaUI::SaveDownloadItems(
        DataFile(L"Dmanage"), {Waiting(L"1002", L"Blue in Green", L"12%"), Waiting(L"1003", L"So What", L"3%")}));
    standin::SetTrackFile("1002", 400000, {}, "slow=50000");
    standin::SetTrackFile("1003", 400000, {}, "slow=50000");
    Open();
    ASSERT_EQ(Items().size(), 2u);
    ShowDownloads();
    EXPECT_EQ(RowIcon(0), kIconWaiting);
    EXPECT_EQ(RowIcon(1), kIconWaiting);
    EXPECT_EQ(RowText(0, 3), L"12%");
    EXPECT_TRUE(standin::RequestsMatching("GetTrackDownUrl").empty());  // nothing starts by itself

    ClickIcon(0, VelaUI::kRowStatusIcon);
    EXPECT_EQ(Status(0), L"downloading");
    EXPECT_EQ(RowIcon(0), kIconRunning);
    ClickIcon(1, VelaUI::kRowStatusIcon);  // no place
    EXPECT_EQ(Status(1), L"waiting");
    EXPECT_EQ(RowIcon(1), kIconWaiting);
    EXPECT_EQ(form->GetRunningDownloads(), 1);

    // The row shows the progress kept in the list ("12%") until the monitor's first look: what
    // the download holds is read from its part.
    const std::wstring part = Target(L"Blue in Green") + L"_0";
    ASSERT_TRUE(PumpUntil([&] { return testfiles::ReadAll(part).size() > 20000; }, 3 * kPeriodMs));
    ClickIcon(0, VelaUI::kRowStatusIcon);  // pause
    EXPECT_EQ(Status(0), L"pause");
    EXPECT_EQ(RowIcon(0), kIconPaused);
    EXPECT_EQ(RowText(0, 5), L"0KB/s");  // nothing moves
    EXPECT_EQ(form->GetRunningDownloads(), 0);
    const std::wstring shown = RowText(0, 3);
    Pump(kPeriodMs);
    EXPECT_EQ(RowText(0, 3), shown);
    EXPECT_EQ(RowText(0, 5), L"0KB/s");
    const size_t partSize = testfiles::ReadAll(part).size();
    EXPECT_GT(partSize, 0u);

    ClickIcon(1, VelaUI::kRowStatusIcon);  // the freed place
    EXPECT_EQ(Status(1), L"downloading");
    ClickIcon(0, VelaUI::kRowStatusIcon);  // at the limit
    EXPECT_EQ(Status(0), L"waiting");
    EXPECT_EQ(RowIcon(0), kIconWaiting);
    Pump(kPeriodMs);
    EXPECT_EQ(Status(0), L"waiting");  // the monitor does not start it

    ASSERT_TRUE(PumpUntil([&] { return testfiles::Exists(Target(L"So What") + L"_0"); }, kPeriodMs));
    ClickIcon(1, VelaUI::kRowDeleteIcon);
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(List(L"ListDownloadManage")->GetCount(), 1);
    EXPECT_EQ(form->GetRunningDownloads(), 0);
    EXPECT_TRUE(testfiles::Exists(Target(L"So What") + L"_0"));  // the file stays

    standin::SetTrackFile("1002", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);  // resume
    EXPECT_EQ(Status(0), L"downloading");
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"Blue in Green")) == standin::TrackFileBytes("1002"));
    const std::vector<std::string> ranged = standin::RequestsMatching("/trackfile/1002.mp3");
    ASSERT_FALSE(ranged.empty());
    EXPECT_NE(ranged.back().find("Range: bytes=" + std::to_string(partSize)), std::string::npos);
}

// A download that breaks off is noticed: it frees its place, shows the resume icon and can be
// started again.
TEST_F(MainDownloadsTest, AFailedDownloadFreesItsPlaceAndCanBeResumed) {
    SeedPlayList({Track("1003", "So What", "Miles"), Track("1002", "Blue in Green", "Miles")});
    standin::SetTrackFile("1003", 200000, {""}, "status=500");
    ASSERT_NO_FATAL_FAILURE(DownloadTheFirstTwoAtTheLimit());
    ASSERT_TRUE(WaitStatus(0, L"pause", 3 * kPeriodMs));
    EXPECT_TRUE(PumpUntil([&] { return RowIcon(0) == kIconPaused; }, kPeriodMs));
    // Its place went to the waiting item.
    EXPECT_TRUE(PumpUntil([&] { return Status(1) != L"readying"; }, kPeriodMs));
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000));

    standin::SetTrackFile("1003", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"So What")) == standin::TrackFileBytes("1003"));
}

// The download folder goes while a download runs (moved away: a deletion from outside does the
// same to the path), or the folder is there but the download's file cannot be written in it (its
// part's name is taken by a folder). The row says that the download failed, and why where that is
// known: of a folder that is gone it says so in place of a percentage of a file that is not
// there; a name that is taken says nothing of the folder, and the row keeps its percentage. The
// failure frees its place and is noticed as it happens, not after the file came: the moved part
// stops growing, and a file that cannot be written is not asked for beyond the first look at its
// size. A click while the cause stays fails the same way; once the cause is gone a click
// downloads the whole file, from the part the folder kept when it came back.
TEST_F(MainDownloadsTest, ADownloadWhoseFolderGoesOrCannotBeWrittenSaysSoAndAClickStartsItAgain) {
    const wchar_t kDownloadFailed[] = L"\u4E0B\u8F7D\u5931\u8D25";    // "下载失败"
    const wchar_t kFolderGone[] = L"\u76EE\u5F55\u4E0D\u5B58\u5728";  // "目录不存在"
    const size_t size = 400000;
    const struct {
        const char* what;
        bool folderGoes;  // else the part's name is a folder from the start
        const wchar_t* why;  // null: a percentage
    } cases[] = {
        {"the folder goes while the download runs", true, kFolderGone},
        {"the part's name is taken by a folder", false, nullptr},
    };
    SeedPlayList({Track("1002", "A", "Miles")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto saysWhy = [&] { return c.why != nullptr ? RowText(0, 3) == c.why : EndsWith(RowText(0, 3), L"%"); };
        // The item has failed and its row shows it whole (the row follows the item a moment
        // later, and a running row shows a percentage too).
        auto failedRowShows = [&] {
            return Status(0) == L"pause" && saysWhy() && RowText(0, 5) == kDownloadFailed && RowIcon(0) == kIconPaused;
        };
        standin::Reset();
        testfiles::RemoveTree(folder_);
        folder_ = testfiles::FreshDir(L"maindownloads");
        const std::wstring aside = folder_ + L"-aside";
        testfiles::RemoveTree(aside);
        ::RemoveDirectoryW(aside.c_str());
        WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n");
        ::DeleteFileW(DataFile(L"Dmanage").c_str());
        standin::SetTrackFile("1002", size, {}, "slow=10000");  // 40 s
        const std::wstring part = Target(L"A") + L"_0";
        if (!c.folderGoes) {
            ASSERT_TRUE(::CreateDirectoryW(part.c_str(), nullptr));
        }
        Open();
        ShowDownloads();
        DownloadPlaying(0);
        std::string keptPart;
        if (c.folderGoes) {
            ASSERT_TRUE(PumpUntil([&] { return testfiles::ReadAll(part).size() > 10000; }, 3 * kPeriodMs));
            ASSERT_TRUE(::MoveFileW(folder_.c_str(), aside.c_str())) << ::GetLastError();
        }
        ASSERT_TRUE(PumpUntil([&] { return failedRowShows(); }, 4 * kPeriodMs))
            << testfiles::Narrow(Status(0)) << " " << testfiles::Narrow(RowText(0, 3)) << " "
            << testfiles::Narrow(RowText(0, 5));
        EXPECT_EQ(RowText(0, 4), L"390KB");
        EXPECT_EQ(form->GetRunningDownloads(), 0);
        if (c.folderGoes) {
            keptPart = testfiles::ReadAll(aside + L"\\A.mp3_0");
            EXPECT_LT(keptPart.size(), size) << "the download went on into the moved folder";
            EXPECT_FALSE(testfiles::Exists(folder_));
        } else {
            EXPECT_EQ(standin::RequestsMatching("/trackfile/1002.mp3").size(), 1u)
                << "the file was asked for although it could not be written";
        }

        // The cause stays: a click tries again, and fails the same way.
        ClickIcon(0, VelaUI::kRowStatusIcon);
        ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() == 2; }));
        ASSERT_TRUE(PumpUntil([&] { return failedRowShows(); }, 4 * kPeriodMs))
            << testfiles::Narrow(Status(0)) << " " << testfiles::Narrow(RowText(0, 3)) << " "
            << testfiles::Narrow(RowText(0, 5));

        // The cause is gone: a click downloads the whole file.
        if (c.folderGoes) {
            ASSERT_TRUE(::MoveFileW(aside.c_str(), folder_.c_str())) << ::GetLastError();
        } else {
            ASSERT_TRUE(::RemoveDirectoryW(part.c_str()));
        }
        standin::SetTrackFile("1002", 0, {}, "");
        ClickIcon(0, VelaUI::kRowStatusIcon);
        if (c.why != nullptr) {
            EXPECT_NE(RowText(0, 3), c.why);  // what it said of the last run is over
        }
        EXPECT_NE(RowText(0, 5), kDownloadFailed);
        ASSERT_TRUE(WaitStatus(0, L"complete", 15000)) << testfiles::Narrow(RowText(0, 3));
        EXPECT_TRUE(PumpUntil([&] { return RowText(0, 3) == kDone && RowText(0, 5).empty(); }, kPeriodMs));
        EXPECT_TRUE(testfiles::ReadAll(Target(L"A")) == standin::TrackFileBytes("1002"));
        if (c.folderGoes) {
            const std::vector<std::string> ranged = standin::RequestsMatching("/trackfile/1002.mp3");
            ASSERT_FALSE(ranged.empty());
            EXPECT_NE(ranged.back().find("Range: bytes=" + std::to_string(keptPart.size())), std::string::npos)
                << "not resumed from the part the folder kept";
        }
        CloseWith(WM_CLOSE);
    }
}

// The download folder goes while a download runs, and the player is started anew while it is
// still gone: the player now puts new downloads in the data folder, but the item keeps to its own
// folder. A click while that folder is still gone fails as before and leaves nothing in the data
// folder; once the folder is back, a click resumes from the part it kept there, to a whole file,
// and no part is left behind.
TEST_F(MainDownloadsTest, AfterANewStartADownloadWhoseFolderWentGoesOnInItsOwnFolderOnceItIsBack) {
    const wchar_t kDownloadFailed[] = L"\u4E0B\u8F7D\u5931\u8D25";    // "下载失败"
    const wchar_t kFolderGone[] = L"\u76EE\u5F55\u4E0D\u5B58\u5728";  // "目录不存在"
    const std::wstring aside = folder_ + L"-aside";
    testfiles::RemoveTree(aside);
    ::RemoveDirectoryW(aside.c_str());
    const std::wstring inDataFolder = DataFile(L"A.mp3");
    ::DeleteFileW(inDataFolder.c_str());
    ::DeleteFileW((inDataFolder + L"_0").c_str());
    SeedPlayList({Track("1002", "A", "Miles")});
    const size_t size = 400000;
    standin::SetTrackFile("1002", size, {}, "slow=10000");  // 40 s
    Open();
    ShowDownloads();
    DownloadPlaying(0);
    const std::wstring part = Target(L"A") + L"_0";
    ASSERT_TRUE(PumpUntil([&] { return testfiles::ReadAll(part).size() > 10000; }, 3 * kPeriodMs));
    ASSERT_TRUE(::MoveFileW(folder_.c_str(), aside.c_str())) << ::GetLastError();
    ASSERT_TRUE(PumpUntil([&] { return Status(0) == L"pause" && RowText(0, 3) == kFolderGone; }, 4 * kPeriodMs));
    CloseWith(WM_CLOSE);
    const std::string kept = testfiles::ReadAll(aside + L"\\A.mp3_0");
    ASSERT_GT(kept.size(), 0u);
    ASSERT_LT(kept.size(), size);

    Open();  // the folder is still gone
    ShowDownloads();
    ASSERT_EQ(form->GetSettings().downloadFolder, testfiles::PlayerDataFolder());
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(RowText(0, 3), kFolderGone);
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return Status(0) == L"pause" && RowText(0, 3) == kFolderGone; }, 4 * kPeriodMs))
        << testfiles::Narrow(Status(0)) << " " << testfiles::Narrow(RowText(0, 3));
    EXPECT_EQ(RowText(0, 5), kDownloadFailed);
    EXPECT_FALSE(testfiles::Exists(inDataFolder)) << "downloaded into the data folder";
    EXPECT_FALSE(testfiles::Exists(inDataFolder + L"_0")) << "downloaded into the data folder";

    ASSERT_TRUE(::MoveFileW(aside.c_str(), folder_.c_str())) << ::GetLastError();
    standin::SetTrackFile("1002", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000)) << testfiles::Narrow(RowText(0, 3));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"A")) == standin::TrackFileBytes("1002"));
    EXPECT_FALSE(testfiles::Exists(part)) << "the part was left behind";
    EXPECT_FALSE(testfiles::Exists(inDataFolder)) << "downloaded into the data folder";
    EXPECT_FALSE(testfiles::Exists(inDataFolder + L"_0")) << "downloaded into the data folder";
    const std::vector<std::string> ranged = standin::RequestsMatching("/trackfile/1002.mp3");
    ASSERT_FALSE(ranged.empty());
    EXPECT_NE(ranged.back().find("Range: bytes=" + std::to_string(kept.size())), std::string::npos)
        << "not resumed from the part the folder kept";
    EXPECT_EQ(Items()[0].FilePath, folder_);
    CloseWith(WM_CLOSE);
    ::DeleteFileW(inDataFolder.c_str());
    ::DeleteFileW((inDataFolder + L"_0").c_str());
}

// Limit 1: D runs, R waits. A pause of D gives R its place: the monitor's start of R chooses R's
// file and asks for its URL, whose answer does not come. R is deleted meanwhile, and the track is
// downloaded again at once: the new item gets a file of its own, as R's start may still write
// its file once its answer comes; the new item's file comes whole.
TEST_F(MainDownloadsTest, ADeletedItemWhoseStartStillAsksKeepsItsFileFromANewItemOfItsTrack) {
    SeedPlayList({Track("1002", "D", "Miles"), Track("1003", "R", "Miles")});
    standin::SetTrackFile("1002", 400000, {}, "slow=10000");
    ASSERT_NO_FATAL_FAILURE(DownloadTheFirstTwoAtTheLimit());
    ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(1, "stall=0"));
    ClickIcon(0, VelaUI::kRowStatusIcon);  // pause D: the monitor starts R
    ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() == 2; }, 3 * kPeriodMs));
    ASSERT_EQ(Items().size(), 2u);
    const std::wstring deletedsName = Items()[1].FileName;
    ASSERT_EQ(deletedsName, L"R.mp3");
    ClickIcon(1, VelaUI::kRowDeleteIcon);
    ASSERT_EQ(Items().size(), 1u);

    DownloadPlaying(1);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[1].TrackID, L"1003");
    EXPECT_NE(Items()[1].FileName, deletedsName) << "two items may write one file";
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000)) << testfiles::Narrow(Status(1));
    EXPECT_TRUE(testfiles::ReadAll(folder_ + L"\\" + Items()[1].FileName) == standin::TrackFileBytes("1003"));
}

// At the window's default size every column of a row shows side by side under its header, and
// its icons inside the list, also with room kept for the vertical bar of a long list: nothing
// needs scrolling sideways.
TEST_F(MainDownloadsTest, AtTheDefaultSizeEveryColumnOfARowIsInView) {
    std::vector<DownloadItem> items;
    for (int i = 0; i < 30; ++i) {
        items.push_back(Waiting(std::to_wstring(2000 + i).c_str(), L"\u6674\u5929 Blue in Green and a long name",
                                L"12%"));
    }
    ASSERT_TRUE(VelaUI::SaveDownloadItems(DataFile(L"Dmanage"), items));
    Open();
    ShowDownloads();
    auto* list = List(L"ListDownloadManage");
    EXPECT_EQ(list->GetScrollRange().cx, 0);
    const RECT view = RowsView();
    UIToolkit::CListHeaderUI* header = list->GetHeader();
    ASSERT_EQ(header->GetCount(), 7);
    auto column = [&](int k) { return header->GetItemAt(k)->GetPos(); };
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        std::vector<RECT> shown;
        for (int child = 0; child < VelaUI::kRowChildCount; ++child) {
            SCOPED_TRACE(child);
            const RECT at = RowChild(row, child)->GetPos();
            EXPECT_TRUE(at.left >= view.left && at.right <= view.right) << at.left << ".." << at.right;
            for (const RECT& other : shown) {
                RECT both = {};
                EXPECT_FALSE(::IntersectRect(&both, &at, &other)) << "overlaps " << other.left << ".." << other.right;
            }
            shown.push_back(at);
        }
        // The texts under their own headers; both icons under "操" and "作".
        for (int child = VelaUI::kRowTrackName; child <= VelaUI::kRowSpeed; ++child) {
            SCOPED_TRACE(child);
            const RECT at = RowChild(row, child)->GetPos();
            EXPECT_GE(at.left, column(child - 1).left);
            EXPECT_LE(at.right, column(child - 1).right);
        }
        for (int child : {VelaUI::kRowStatusIcon, VelaUI::kRowDeleteIcon}) {
            const RECT at = RowChild(row, child)->GetPos();
            EXPECT_GE(at.left, column(5).left);
            EXPECT_LE(at.right, column(6).right);
        }
    }
}

// Whatever a row's progress column says, its text stands whole in its column and apart from the
// size beside it, by at least the room the list keeps between texts of its own items.
TEST_F(MainDownloadsTest, EveryProgressTextStandsApartFromTheSize) {
    const wchar_t* const words[] = {
        L"\u51C6\u5907\u4E2D",  // "准备中"
        L"100%",
        L"\u5DF2\u5B8C\u6210",                    // "已完成"
        L"\u76EE\u5F55\u4E0D\u5B58\u5728",        // "目录不存在"
        L"\u76EE\u5F55\u65E0\u6CD5\u5199\u5165",  // "目录无法写入"
    };
    std::vector<DownloadItem> items;
    for (const wchar_t* word : words) {
        items.push_back(Waiting(std::to_wstring(2000 + items.size()).c_str(), L"A", word));
        items.back().FileSize = L"47KB";
    }
    ASSERT_TRUE(VelaUI::SaveDownloadItems(DataFile(L"Dmanage"), items));
    Open();
    ShowDownloads();
    const int kLeastGap = 6;  // "itemtextpadding" of "ListDownloadManage" on each side of a text
    HDC dc = ::GetDC(hWnd);
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        SCOPED_TRACE(testfiles::Narrow(words[row]));
        auto* progress = dynamic_cast<UIToolkit::CLabelUI*>(RowChild(row, VelaUI::kRowProgress));
        auto* size = dynamic_cast<UIToolkit::CLabelUI*>(RowChild(row, VelaUI::kRowFileSize));
        ASSERT_NE(progress, nullptr);
        ASSERT_NE(size, nullptr);
        ASSERT_EQ(RowText(row, VelaUI::kRowProgress), words[row]);
        const HGDIOBJ old = ::SelectObject(dc, progress->GetManager()->GetFont(progress->GetFont()));
        SIZE extent = {};
        ASSERT_TRUE(::GetTextExtentPoint32W(dc, words[row], static_cast<int>(wcslen(words[row])), &extent));
        ::SelectObject(dc, old);
        const int textLeft = progress->GetPos().left + progress->GetTextPadding().left;
        const int textRight = textLeft + extent.cx;
        EXPECT_LE(textRight, progress->GetPos().right - progress->GetTextPadding().right) << "cut off";
        const int sizeLeft = size->GetPos().left + size->GetTextPadding().left;
        EXPECT_GE(sizeLeft - textRight, kLeastGap) << "the progress text runs into the size";
    }
    ::ReleaseDC(hWnd, dc);
}

// Limit 1. A "readying" item starts as soon as a place goes free, by a pause or a delete as by a
// completion; a track the service gives no URL for turns "failed" and holds up nobody.
TEST_F(MainDownloadsTest, QueuedItemsStartWheneverAPlaceFrees) {
    SeedPlayList({Track("1002", "Blue in Green", "Miles"), Track("9999", "Nowhere", "Nobody"),
                  Track("1003", "So What", "Miles"), Track("1004", "Freddie", "Miles")});
    standin::SetTrackFile("1002", 400000, {}, "slow=40000");
    standin::SetTrackFile("1003", 400000, {}, "slow=40000");
    Open();
    ShowDownloads();
    for (int i = 0; i < 4; ++i) DownloadPlaying(i);
    ASSERT_EQ(Items().size(), 4u);
    ASSERT_EQ(Status(0), L"downloading");
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Status(i), L"readying") << i;

    ClickIcon(0, VelaUI::kRowStatusIcon);  // pause: the place goes to the first item with a URL
    EXPECT_EQ(Status(0), L"pause");
    ASSERT_TRUE(WaitStatus(2, L"downloading", 2 * kPeriodMs));
    EXPECT_EQ(Status(1), L"failed");
    EXPECT_EQ(Status(3), L"readying");
    EXPECT_EQ(form->GetRunningDownloads(), 1);

    ClickIcon(2, VelaUI::kRowDeleteIcon);  // delete the running one: the next starts
    ASSERT_EQ(Items().size(), 3u);
    ASSERT_TRUE(WaitStatus(2, L"complete", 2 * kPeriodMs + 15000));
    EXPECT_EQ(Items()[2].TrackID, L"1004");
    EXPECT_EQ(Status(1), L"failed");
    EXPECT_EQ(Status(0), L"pause");
    EXPECT_TRUE(testfiles::ReadAll(Target(L"Freddie")) == standin::TrackFileBytes("1004"));
}

// Two tracks of one name, and two whose names are the same once made safe, each download to a
// file of their own: the later one gets "<name> (2).mp3". A paused one resumes into its own
// file, and "Dmanage" keeps each item's file.
TEST_F(MainDownloadsTest, TracksOfTheSameNameDownloadToFilesOfTheirOwn) {
    SeedPlayList({Track("1002", "A", "Miles"), Track("1003", "A", "Miles"), Track("1004", "AC/DC", "Band"),
                  Track("1005", "AC:DC", "Band")});
    ASSERT_NO_FATAL_FAILURE(StartASlowDownloadOfA());
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_EQ(Status(0), L"pause");
    for (int i = 1; i < 4; ++i) DownloadPlaying(i);
    for (size_t i = 1; i < 4; ++i) ASSERT_TRUE(WaitStatus(i, L"complete", 15000)) << i;
    standin::SetTrackFile("1002", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);  // resume
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));

    const struct {
        const char* id;
        const wchar_t* file;
    } files[] = {{"1002", L"A"}, {"1003", L"A (2)"}, {"1004", L"AC_DC"}, {"1005", L"AC_DC (2)"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.id);
        EXPECT_TRUE(testfiles::ReadAll(Target(f.file)) == standin::TrackFileBytes(f.id));
    }
    CloseWith(WM_CLOSE);
    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 4u);
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i].FileName, std::wstring(files[i].file) + L".mp3");
        EXPECT_EQ(saved[i].FilePath, folder_);
    }
}

// What the folder already holds is not taken over by a new download: the part that a deleted
// download left (the file stays on disk, to be resumed) and a file the user already has. Another
// track of that name gets a file of its own, whole, and leaves both as they were.
TEST_F(MainDownloadsTest, ANewDownloadLeavesWhatTheFolderHoldsAlone) {
    SeedPlayList({Track("1002", "A", "Miles"), Track("1003", "A", "Bill"), Track("1004", "B", "Band")});
    const std::string usersOwn = "the user's own B";
    ASSERT_TRUE(testfiles::WriteAll(Target(L"B"), usersOwn));
    ASSERT_NO_FATAL_FAILURE(StartASlowDownloadOfA());
    ClickIcon(0, VelaUI::kRowDeleteIcon);
    ASSERT_TRUE(Items().empty());
    const std::string leftPart = testfiles::ReadAll(Target(L"A") + L"_0");
    EXPECT_FALSE(leftPart.empty());  // the deleted download's part stays

    DownloadPlaying(1);
    DownloadPlaying(2);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"A (2)")) == standin::TrackFileBytes("1003"));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"B (2)")) == standin::TrackFileBytes("1004"));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"A") + L"_0") == leftPart) << "the deleted download's part changed";
    EXPECT_FALSE(testfiles::Exists(Target(L"A")));
    EXPECT_EQ(testfiles::ReadAll(Target(L"B")), usersOwn);
}

// A "Dmanage" that cannot be read in full when the window starts (cut short, a file another
// program holds locked) shows the items read in full before the fault, and its bytes are never
// lost: while the list is empty the file is left as it is at the close; before a list is written
// in its place, they are copied to "Dmanage.unreadable.<n>", never over an earlier copy.
TEST_F(MainDownloadsTest, AListThatCannotBeReadInFullIsKeptAside) {
    const std::string good = VelaUI::DownloadListText({Waiting(L"1002", L"Blue in Green", L"12%")});
    const std::string broken = good.substr(0, good.size() - 12);
    SeedPlayList({Track("1001", "One", "A")});
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        const std::string& bytes = locked ? good : broken;
        ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), bytes));
        HANDLE lock = locked ? ::CreateFileW(DataFile(L"Dmanage").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                             nullptr)
                             : INVALID_HANDLE_VALUE;
        Open();
        if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
        EXPECT_TRUE(Items().empty());
        CloseWith(WM_CLOSE);
        EXPECT_TRUE(testfiles::ReadAll(DataFile(L"Dmanage")) == bytes);
        EXPECT_FALSE(testfiles::Exists(DataFile(L"Dmanage.unreadable.1")));
    }

    // The user adds a download: the close writes the list, the old bytes kept aside.
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), broken));
    Open();
    DownloadPlaying(0);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    CloseWith(WM_CLOSE);
    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].TrackID, L"1001");
    EXPECT_TRUE(testfiles::ReadAll(DataFile(L"Dmanage.unreadable.1")) == broken);

    // Cut inside its second item: the first one shows, and the close keeps the cut file aside.
    const std::string two =
        VelaUI::DownloadListText({Waiting(L"1002", L"Blue in Green", L"12%"), Waiting(L"1003", L"So What", L"3%")});
    const std::string cut = two.substr(0, two.rfind("<TrackName>") + 20);
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Dmanage"), cut));
    Open();
    ShowDownloads();
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0].TrackID, L"1002");
    EXPECT_EQ(RowText(0, 1), L"Blue in Green");
    CloseWith(WM_CLOSE);
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_TRUE(testfiles::ReadAll(DataFile(L"Dmanage.unreadable.1")) == broken);
    EXPECT_TRUE(testfiles::ReadAll(DataFile(L"Dmanage.unreadable.2")) == cut);
}

// Whether the stand-in was asked for the download URL of the track.
bool DownUrlAsked(const std::string& id) {
    for (const std::string& request : standin::RequestsMatching("GetTrackDownUrl")) {
        if (request.find("ProductID=" + id + "&") != std::string::npos ||
            request.find("ProductID=" + id + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The percentage a progress text says ("已完成" is all of it).
int PercentOf(const std::wstring& progress) { return progress == kDone ? 100 : _wtoi(progress.c_str()); }

// A session end that the player outlives (a restart manager that gives up, a cancel that comes
// late) saves the lists as they stand, a running download's progress asked of its thread, and
// changes nothing: the download runs on to its end, each row still acts on its own item, the
// favourites stay, and the close writes every item.
TEST_F(MainDownloadsTest, AnEndOfTheSessionThatThePlayerOutlivesChangesNothing) {
    ASSERT_TRUE(VelaUI::SaveDownloadItems(
        DataFile(L"Dmanage"), {Waiting(L"1002", L"Blue in Green", L""), Waiting(L"1003", L"So What", L"")}));
    ASSERT_TRUE(testfiles::WriteAll(DataFile(L"PLILike"), PlayListFile({Track("1001", "One", "A")})));
    WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=2\r\n[CloseSet]\r\nb=1\r\n");
    const size_t size = 400000;
    standin::SetTrackFile("1002", size, {}, "slow=80000");
    Open();
    ShowDownloads();
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_EQ(Status(0), L"downloading");
    const std::wstring part = Target(L"Blue in Green") + L"_0";
    ASSERT_TRUE(PumpUntil([&] { return testfiles::ReadAll(part).size() > size / 2; }, 15000));
    const int held = static_cast<int>(testfiles::ReadAll(part).size() * 100 / size);

    EXPECT_EQ(::SendMessageW(hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
    ::SendMessageW(hWnd, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[1].TrackID, L"1003");
    // Where the download stood at the end of the session, not where the monitor saw it last.
    EXPECT_GE(PercentOf(saved[0].Progress), held - 2) << testfiles::Narrow(saved[0].Progress);
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike")), PlayListFile({Track("1001", "One", "A")}));

    // The player goes on as before.
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Status(0), L"downloading");
    EXPECT_EQ(form->GetRunningDownloads(), 1);
    ASSERT_EQ(form->GetPlayList(1)->tracks.size(), 1u);
    ClickIcon(1, VelaUI::kRowStatusIcon);
    EXPECT_EQ(Status(1), L"downloading");
    EXPECT_TRUE(DownUrlAsked("1003"));
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"Blue in Green")) == standin::TrackFileBytes("1002"));
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000));

    CloseWith(WM_CLOSE);
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[1].TrackID, L"1003");
    EXPECT_EQ(saved[1].FileName, L"So What.mp3");
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike")), PlayListFile({Track("1001", "One", "A")}));
}

// A paused download resumed after the download folder changed in "选项" gets a name afresh in the
// new folder: the user's own file of its name there, and a part of that name that is not its own,
// stay as they were; the track goes to a file of its own.
TEST_F(MainDownloadsTest, AfterTheFolderChangedADownloadLeavesTheNewFoldersFilesAlone) {
    SeedPlayList({Track("1002", "A", "Miles")});
    ASSERT_NO_FATAL_FAILURE(StartASlowDownloadOfA());
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_EQ(Status(0), L"pause");

    const std::wstring other = testfiles::FreshDir(L"maindownloadsother");
    const std::string usersOwn = "the user's own A";
    const std::string strangersPart(5000, 'z');
    ASSERT_TRUE(testfiles::WriteAll(other + L"\\A.mp3", usersOwn));
    ASSERT_TRUE(testfiles::WriteAll(other + L"\\A.mp3_0", strangersPart));
    WriteSettings("[Option]\r\nf=" + testfiles::Narrow(other) + "\r\ng=4\r\n[CloseSet]\r\nb=1\r\n");
    ::SendMessageW(hWnd, VelaUI::WM_OPTION_SAVED, 0, 0);  // as the options dialog's OK does
    ASSERT_EQ(form->GetSettings().downloadFolder, other);

    standin::SetTrackFile("1002", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);  // resume
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(other + L"\\A.mp3") == usersOwn) << "the user's file was replaced";
    EXPECT_TRUE(testfiles::ReadAll(other + L"\\A.mp3_0") == strangersPart) << "the stranger's part was taken";
    EXPECT_TRUE(testfiles::ReadAll(other + L"\\A (2).mp3") == standin::TrackFileBytes("1002"));
    EXPECT_EQ(Items()[0].FilePath, other);
    EXPECT_EQ(Items()[0].FileName, L"A (2).mp3");
    CloseWith(WM_CLOSE);
    testfiles::RemoveTree(other);
}

// A track is in the list once while it is not complete: "BtnToDown" and the page's request add
// nothing for a track whose item runs or is paused, and the button is done with it all the same.
// Once the download is complete, the track can be downloaded again.
TEST_F(MainDownloadsTest, ATrackIsDownloadedOnceAtATime) {
    SeedPlayList({Track("1002", "A", "Miles")});
    ASSERT_NO_FATAL_FAILURE(StartASlowDownloadOfA());
    VelaUI::CWebBrowserBase* browser = form->GetWebBrowser();
    ASSERT_NE(browser, nullptr);
    webtest::AnnounceDocument(*browser, VelaUI::ClientPageUrl());
    auto pageAsks = [&] {
        webtest::Args args;
        args.Int(3).Text(L"1002").Text(L"A").Text(L"Miles").Text(L"Album").Int(0).Int(0).Int(1);
        ASSERT_EQ(webtest::CallExternal(browser, L"TrackSelect", args), S_OK);
        // Handled once the message it posted is out of the queue.
        ASSERT_TRUE(PumpUntil([] {
            MSG pending;
            return !::PeekMessageW(&pending, nullptr, VelaUI::WM_WEB_DOWNLOAD, VelaUI::WM_WEB_DOWNLOAD, PM_NOREMOVE);
        }));
    };

    DownloadPlaying(0);
    EXPECT_FALSE(Control(L"BtnToDown")->IsEnabled());
    pageAsks();
    EXPECT_EQ(Items().size(), 1u);
    ClickIcon(0, VelaUI::kRowStatusIcon);  // paused, not complete
    ASSERT_EQ(Status(0), L"pause");
    DownloadPlaying(0);
    pageAsks();
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(standin::RequestsMatching("GetTrackDownUrl").size(), 1u);

    standin::SetTrackFile("1002", 0, {}, "");
    ClickIcon(0, VelaUI::kRowStatusIcon);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    DownloadPlaying(0);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[1].TrackID, L"1002");
}

// Limit 1: D runs, slowly, and R waits for a place ("readying"). The limit grows to two while the
// monitor is held out (the test holds the shared lock, which the window's own thread takes again
// freely), and a start takes the new place before the monitor can give it to R: it asks the
// service for a URL in vain. When that start has ended without a download, R gets the place.
TEST_F(MainDownloadsTest, AStartThatEndsWithoutADownloadGivesItsPlaceToTheWaitingItem) {
    SeedPlayList({Track("1002", "D", "Miles"), Track("1003", "R", "Miles"), Track("9999", "Nowhere", "Nobody")});
    standin::SetTrackFile("1002", 400000, {}, "slow=10000");  // 40 s: D holds its place throughout
    ASSERT_NO_FATAL_FAILURE(DownloadTheFirstTwoAtTheLimit());
    {
        VelaUI::VelaMainForm::SharedGuard holdTheMonitor(form->SharedLock());
        WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=2\r\n[CloseSet]\r\nb=1\r\n");
        ::SendMessageW(hWnd, VelaUI::WM_OPTION_SAVED, 0, 0);  // as the options dialog's OK does
        DownloadPlaying(2);
        ASSERT_EQ(Items().size(), 3u);
        EXPECT_EQ(DownloadUrlRequests(), 2u);
        EXPECT_EQ(Status(2), L"failed");  // asked in vain
        EXPECT_EQ(Status(1), L"readying");
    }
    EXPECT_TRUE(WaitStatus(1, L"downloading", 3 * kPeriodMs))
        << "R stayed " << testfiles::Narrow(Status(1)) << "; running: " << form->GetRunningDownloads();
    EXPECT_EQ(Status(0), L"downloading");
}

// Limit 1: D runs, slowly, and R waits for a place. The limit grows to three: the monitor's start
// of R asks for R's URL, whose answer comes a byte a second. "BtnToDown" on T meanwhile asks
// through the same reply file: the window does not wait behind the monitor's request, and T
// downloads. R's start, which gave way, asks again and downloads; its row never says that its start
// failed.
TEST_F(MainDownloadsTest, TheMonitorsSlowStartDoesNotHoldUpTheUsersStart) {
    SeedPlayList({Track("1002", "D", "Miles"), Track("1003", "R", "Miles"), Track("1001", "T", "Jay")});
    standin::SetTrackFile("1002", 400000, {}, "slow=10000");  // 40 s: D holds its place throughout
    ASSERT_NO_FATAL_FAILURE(DownloadTheFirstTwoAtTheLimit());
    ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(1, "trickle=1000"));
    WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=3\r\n[CloseSet]\r\nb=1\r\n");
    ::SendMessageW(hWnd, VelaUI::WM_OPTION_SAVED, 0, 0);  // as the options dialog's OK does
    ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() == 2; }, 2 * kPeriodMs));
    Pump(500);  // the monitor's request waits for its answer's bytes now
    ASSERT_EQ(Status(1), L"readying");
    DWORD waited = 0;
    {
        // Should the window wait behind the request, the stand-in's reset ends the trickle.
        standin::ResetUnlessDoneWithin letGo(20000);
        const DWORD began = ::GetTickCount();
        DownloadPlaying(2);
        waited = ::GetTickCount() - began;
        EXPECT_FALSE(letGo.Fired()) << "the window waited until the stand-in was reset";
    }
    std::printf("[ reply    ] the user's start held the window %lu ms\n", waited);
    EXPECT_LT(waited, 2000u) << "the window waited behind the monitor's request";
    EXPECT_EQ(Status(2), L"downloading");
    bool failureShown = false;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (Status(1) == L"failed" || RowText(1, 5) == kStartFailed) failureShown = true;
            return Status(1) == L"downloading";
        },
        2 * kPeriodMs))
        << testfiles::Narrow(Status(1));
    EXPECT_FALSE(failureShown);
    EXPECT_EQ(DownloadUrlRequests(), 4u);
    EXPECT_TRUE(WaitStatus(2, L"complete", 15000));
    EXPECT_TRUE(WaitStatus(1, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"T")) == standin::TrackFileBytes("1001"));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"R")) == standin::TrackFileBytes("1003"));
}

// An item whose file is whole comes back complete after a new start: "已完成", no speed, no status
// icon, and a click where the icon was downloads nothing. One whose file is not whole waits, and
// shows that nothing moves.
TEST_F(MainDownloadsTest, AfterANewStartAWholeFileIsCompleteAndNotDownloadedAgain) {
    ASSERT_TRUE(testfiles::WriteAll(Target(L"Whole"), std::string(3000, 'w')));
    ASSERT_TRUE(testfiles::WriteAll(Target(L"Half") + L"_0", std::string(3000, 'h')));
    DownloadItem whole = Waiting(L"1002", L"Whole", L"99%");
    whole.FilePath = folder_;
    whole.FileName = L"Whole.mp3";
    whole.FileSize = L"2KB";
    DownloadItem half = Waiting(L"1003", L"Half", L"41%");
    half.FilePath = folder_;
    half.FileName = L"Half.mp3";
    ASSERT_TRUE(VelaUI::SaveDownloadItems(DataFile(L"Dmanage"), {whole, half}));
    Open();
    ShowDownloads();
    EXPECT_EQ(Status(0), L"complete");
    EXPECT_EQ(RowText(0, 3), kDone);
    EXPECT_EQ(RowText(0, 5), L"");
    EXPECT_EQ(RowIcon(0), L"");
    EXPECT_EQ(Status(1), L"waiting");
    EXPECT_EQ(RowText(1, 3), L"41%");
    EXPECT_EQ(RowText(1, 5), L"0KB/s");
    EXPECT_EQ(RowIcon(1), kIconWaiting);

    ClickIcon(0, VelaUI::kRowStatusIcon);
    EXPECT_EQ(Status(0), L"complete");
    EXPECT_TRUE(standin::RequestsMatching("GetTrackDownUrl").empty());
    CloseWith(WM_CLOSE);
    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 2u);
    for (const DownloadItem& item : saved) EXPECT_EQ(item.Status, L"waiting");  // written as ever
    EXPECT_EQ(saved[0].Progress, kDone);
}

struct ChildSearch {
    HWND parent;
    std::vector<RECT> shown;  // in the parent's client coordinates
};

BOOL CALLBACK CollectShownChild(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (!::IsWindowVisible(child)) return TRUE;
    RECT rc = {};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, search->parent, reinterpret_cast<POINT*>(&rc), 2);
    search->shown.push_back(rc);
    return TRUE;
}

std::vector<RECT> ShownChildWindows(HWND parent) {
    ChildSearch search = {parent, {}};
    ::EnumChildWindows(parent, CollectShownChild, reinterpret_cast<LPARAM>(&search));
    return search.shown;
}

// The client page sits in its inset of the window, on the recommend tab only: it never covers
// the window's own controls.
TEST_F(MainDownloadsTest, TheClientPageKeepsToItsPlaceAndTab) {
    Open();
    VelaUI::CWebBrowserBase* browser = form->GetWebBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return browser->IsInPlaceActive(); }));
    Pump(300);
    const RECT page = VelaUI::ClientPageRect(hWnd);
    EXPECT_EQ(browser->GetRect().left, page.left);
    EXPECT_EQ(browser->GetRect().bottom, page.bottom);
    for (const RECT& rc : ShownChildWindows(hWnd)) {
        EXPECT_TRUE(rc.left >= page.left && rc.top >= page.top && rc.right <= page.right && rc.bottom <= page.bottom)
            << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    Click(L"BtnTabMyMusic");
    EXPECT_TRUE(ShownChildWindows(hWnd).empty());
    Click(L"BtnTabMusicRecommend");
    for (const RECT& rc : ShownChildWindows(hWnd)) {
        EXPECT_TRUE(rc.left >= page.left && rc.top >= page.top && rc.right <= page.right && rc.bottom <= page.bottom);
    }
}

// "TrackSelect" action 3 from the client page downloads that track.
TEST_F(MainDownloadsTest, ThePagesDownloadRequestDownloadsItsTrack) {
    Open();
    VelaUI::CWebBrowserBase* browser = form->GetWebBrowser();
    ASSERT_NE(browser, nullptr);
    // The browser announces the client page (the event's answer does not matter).
    webtest::AnnounceDocument(*browser, VelaUI::ClientPageUrl());
    webtest::Args args;
    args.Int(3).Text(L"1001").Text(L"\u6674\u5929").Text(L"Jay").Text(L"Album").Int(0).Int(0).Int(1);
    ASSERT_EQ(webtest::CallExternal(browser, L"TrackSelect", args), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !Items().empty(); }));
    EXPECT_EQ(Items()[0].TrackName, L"\u6674\u5929");
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"\u6674\u5929")) == standin::TrackFileBytes("1001"));

    // A name of the page's choosing cannot put the file anywhere but in the download folder.
    const std::wstring name = L"..\\..\\up:and/out";
    webtest::Args second;
    second.Int(3).Text(L"1002").Text(name).Text(L"Jay").Text(L"Album").Int(0).Int(0).Int(1);
    ASSERT_EQ(webtest::CallExternal(browser, L"TrackSelect", second), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Items().size() == 2; }));
    EXPECT_EQ(Items()[1].TrackName, name);
    ASSERT_TRUE(WaitStatus(1, L"complete", 15000));
    const std::wstring inside = folder_ + L"\\" + VelaUI::DownloadFileName(name);
    EXPECT_TRUE(testfiles::ReadAll(inside) == standin::TrackFileBytes("1002"));
}

// "TrackSelect" action 1 from the client page appends that track to the default list, whose
// rows show it at once when the list is shown; nothing plays or downloads.
TEST_F(MainDownloadsTest, ThePagesAddRequestAppendsItsTrackToTheDefaultList) {
    SeedPlayList({Track("1003", "So What", "Miles Davis")});
    Open();
    VelaUI::CWebBrowserBase* browser = form->GetWebBrowser();
    ASSERT_NE(browser, nullptr);
    webtest::AnnounceDocument(*browser, VelaUI::ClientPageUrl());
    Click(L"BtnTabMyMusic");
    Pump(50);
    formtest::PostClick(hWnd, List(L"ListPlayListManage")->GetItemAt(0));
    ASSERT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 0; }));
    ASSERT_EQ(List(L"ListPlayList")->GetCount(), 1);

    webtest::Args args;
    args.Int(1).Text(L"1002").Text(L"Blue in Green").Text(L"Miles Davis").Text(L"Kind of Blue").Int(0).Int(0).Int(0);
    ASSERT_EQ(webtest::CallExternal(browser, L"TrackSelect", args), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return List(L"ListPlayList")->GetCount() == 2; }));
    EXPECT_EQ(Cell(0, 0), L"1.So What");
    EXPECT_EQ(Cell(1, 0), L"2.Blue in Green");
    EXPECT_EQ(Cell(1, 1), L"Miles Davis");
    EXPECT_EQ(Cell(1, 2), L"Kind of Blue");
    {
        VelaUI::VelaMainForm::SharedGuard guard(form->SharedLock());
        const PlayListInfo* list = form->GetPlayList(0);
        ASSERT_EQ(list->tracks.size(), 2u);
        EXPECT_EQ(list->tracks[1].TrackID, L"1002");
        EXPECT_FALSE(list->tracks[1].IsDownloading);
    }
    Pump(300);
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(standin::RequestsMatching("GetTrackPlayUrl").empty());
    EXPECT_NE(form->GetPlayState(), 3);
}

// "clientcall" kind 2 asks first. OK loads the artist's list from the service into the default
// list and plays its first track; Cancel changes nothing.
TEST_F(MainDownloadsTest, ThePagesAddAllAsksAndOnOkLoadsAndPlaysTheList) {
    SeedPlayList({Track("1001", "\xE6\x99\xB4\xE5\xA4\xA9", "Jay")});
    Open();
    VelaUI::CWebBrowserBase* browser = form->GetWebBrowser();
    ASSERT_NE(browser, nullptr);
    webtest::AnnounceDocument(*browser, VelaUI::ClientPageUrl());
    auto defaultIds = [&] {
        VelaUI::VelaMainForm::SharedGuard guard(form->SharedLock());
        std::vector<std::wstring> ids;
        for (const auto& track : form->GetPlayList(0)->tracks) ids.push_back(track.TrackID);
        return ids;
    };

    // OK: artist 12's tracks replace the default list, and its first one plays.
    formtest::DialogScript ok;
    ok.ThenDialog(formtest::DialogScript::Click(L"BtnOK"));
    ok.Start();
    webtest::Args all;
    all.Int(2).Int(2).Text(L"12");
    ASSERT_EQ(webtest::CallExternal(browser, L"clientcall", all), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return ok.Finished(); }, 15000));
    ASSERT_EQ(ok.Seen().size(), 1u);
    EXPECT_EQ(ok.Seen()[0].firstLine, L"\u786E\u5B9A\u8981\u6DFB\u52A0\u6240\u6709\u66F2\u76EE\u5417?");
    EXPECT_EQ(ok.Seen()[0].picture, L"res='330' restype='png'");
    EXPECT_EQ(ok.Seen()[0].owner, hWnd);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }, 15000));
    const std::vector<std::string> lists = standin::RequestsMatching("method=Sylk42.Track.GetByArtistID&");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists[0].find("&artistID=12&"), std::string::npos) << lists[0];
    const std::vector<std::string> plays = standin::RequestsMatching("method=Sylk42.Track.GetTrackPlayUrl&");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NE(plays[0].find("ProductID=1002"), std::string::npos) << plays[0];
    EXPECT_EQ(defaultIds(), (std::vector<std::wstring>{L"1002", L"1003"}));
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 0);

    // Cancel: no request, the list and the playing track stay.
    formtest::DialogScript cancel;
    cancel.ThenDialog(formtest::DialogScript::Click(L"BtnCancel"));
    cancel.Start();
    webtest::Args other;
    other.Int(2).Int(2).Text(L"11");
    ASSERT_EQ(webtest::CallExternal(browser, L"clientcall", other), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return cancel.Finished() && ::IsWindowEnabled(hWnd); }, 15000));
    Pump(1000);
    EXPECT_EQ(standin::RequestsMatching("method=Sylk42.Track.GetByArtistID&").size(), 1u);
    EXPECT_EQ(standin::RequestsMatching("method=Sylk42.Track.GetTrackPlayUrl&").size(), 1u);
    EXPECT_EQ(defaultIds(), (std::vector<std::wstring>{L"1002", L"1003"}));
    EXPECT_EQ(form->GetPlayState(), 3);
}

// Closing with a complete, a running and a paused item keeps all three, each "waiting"; they
// come back after a new start with their texts, the complete one complete again (its file is
// whole), the others waiting with nothing moving. With the last one deleted, closing removes the
// file.
TEST_F(MainDownloadsTest, DmanageKeepsTheListAcrossAClose) {
    SeedPlayList({Track("1001", "One", "A"), Track("1002", "Two", "B"), Track("1003", "Three", "C")});
    standin::SetTrackFile("1002", 400000, {}, "slow=30000");
    standin::SetTrackFile("1003", 400000, {}, "slow=30000");
    WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=3\r\n");
    Open();
    ShowDownloads();
    DownloadPlaying(0);
    DownloadPlaying(1);
    DownloadPlaying(2);
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    ASSERT_TRUE(PumpUntil([&] { return EndsWith(RowText(2, 3), L"%"); }, 2 * kPeriodMs));
    ClickIcon(2, VelaUI::kRowStatusIcon);
    ASSERT_EQ(Status(2), L"pause");
    const std::vector<DownloadItem> before = Items();
    CloseWith(WM_CLOSE);

    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 3u);
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i].Status, L"waiting");
        EXPECT_EQ(saved[i].TrackID, before[i].TrackID);
        // The running one may have moved on since.
        if (i != 1) {
            EXPECT_EQ(saved[i].Progress, before[i].Progress);
        }
    }
    EXPECT_TRUE(EndsWith(saved[1].Progress, L"%"));
    EXPECT_EQ(saved[0].Progress, kDone);

    Open();
    ShowDownloads();
    ASSERT_EQ(Items().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RowIcon(i), i == 0 ? L"" : kIconWaiting);
        EXPECT_EQ(Status(static_cast<size_t>(i)), i == 0 ? L"complete" : L"waiting");
        EXPECT_EQ(RowText(i, 3), saved[static_cast<size_t>(i)].Progress);
        EXPECT_EQ(RowText(i, 5), i == 0 ? L"" : L"0KB/s");
        EXPECT_EQ(RowText(i, 1), saved[static_cast<size_t>(i)].TrackName);
    }
    for (int i = 2; i >= 0; --i) ClickIcon(i, VelaUI::kRowDeleteIcon);
    EXPECT_TRUE(Items().empty());
    CloseWith(WM_CLOSE);
    EXPECT_FALSE(testfiles::Exists(DataFile(L"Dmanage")));
    EXPECT_TRUE(testfiles::Exists(Target(L"One")));
}

// The roads by which the user starts the download of the playlist's track "A" (1002).
enum class Road { Button, Page, Menu, Icon };

// Takes a road as the user does: "BtnToDown" while the track plays, the client page's request,
// the track list menu's "下载" on its row, the status icon of its item (the first row).
class DownloadRoadsTest : public MainDownloadsTest {
protected:
    // The window opened and ready for the road: the downloads view for the status icon, the
    // track's row selected in the shown track list for the menu.
    void OpenFor(Road road) {
        Open();
        if (road == Road::Icon) {
            ShowDownloads();
        } else if (road == Road::Page) {
            ASSERT_NE(form->GetWebBrowser(), nullptr);
            webtest::AnnounceDocument(*form->GetWebBrowser(), VelaUI::ClientPageUrl());
        } else if (road == Road::Menu) {
            Click(L"BtnTabMyMusic");
            Click(L"BtnTabPlayList");
            form->SelectPlayList(0, true);
            ASSERT_EQ(List(L"ListPlayList")->GetCount(), 1);
            List(L"ListPlayList")->SelectItem(0);
            ASSERT_EQ(List(L"ListPlayList")->GetCurSel(), 0);
        }
    }
    void Take(Road road) {
        switch (road) {
            case Road::Button:
                DownloadPlaying(0);
                break;
            case Road::Page: {
                webtest::Args args;
                args.Int(3).Text(L"1002").Text(L"A").Text(L"Miles").Text(L"Album").Int(0).Int(0).Int(1);
                ASSERT_EQ(webtest::CallExternal(form->GetWebBrowser(), L"TrackSelect", args), S_OK);
                // Handled once the message it posted is out of the queue.
                ASSERT_TRUE(PumpUntil([] {
                    MSG pending;
                    return !::PeekMessageW(&pending, nullptr, VelaUI::WM_WEB_DOWNLOAD, VelaUI::WM_WEB_DOWNLOAD,
                                           PM_NOREMOVE);
                }));
                break;
            }
            case Road::Menu:
                form->GetManager().SendNotify(List(L"ListPlayList"), L"menu_PlayList", 3);
                break;
            case Road::Icon:
                ClickIcon(0, VelaUI::kRowStatusIcon);
                break;
        }
    }
};

// A start that ends without a download, on any road, leaves a row that says so ("启动失败") and
// shows the icon that starts it again; nothing holds a place. The service answers with an error,
// or (on the first road) later than the window waits. Once it answers, the same road starts the
// same item: the status icon, and the roads that add a track, which do not add it a second time
// (one track, one item) but start its failed item again.
TEST_F(DownloadRoadsTest, AFailedStartLeavesARowThatSaysSoAndTheRoadStartsItAgain) {
    const struct {
        const char* what;
        Road road;
        const char* failure;      // how the service fails the URL call
        const wchar_t* progress;  // shown before and after the failed start
    } roads[] = {
        {"BtnToDown", Road::Button, "delay=6000", kReady},
        {"the page's request", Road::Page, "status=500", kReady},
        {"the track list menu", Road::Menu, "status=500", kReady},
        {"the status icon of an item read back", Road::Icon, "status=500", L"12%"},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        standin::Reset();
        testfiles::RemoveTree(folder_);
        folder_ = testfiles::FreshDir(L"maindownloads");
        WriteSettings("[Option]\r\nf=" + testfiles::Narrow(folder_) + "\r\ng=1\r\n[CloseSet]\r\nb=1\r\n");
        ::DeleteFileW(DataFile(L"Dmanage").c_str());
        SeedPlayList({Track("1002", "A", "Miles")});
        if (r.road == Road::Icon) {
            ASSERT_TRUE(VelaUI::SaveDownloadItems(DataFile(L"Dmanage"), {Waiting(L"1002", L"A", L"12%")}));
        }
        ASSERT_NO_FATAL_FAILURE(OpenFor(r.road));
        {
            // The monitor makes no pass meanwhile (the window's own thread takes the lock again
            // freely): what the row shows is the road's own doing.
            VelaUI::VelaMainForm::SharedGuard holdTheMonitor(form->SharedLock());
            ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(0, r.failure));
            ASSERT_NO_FATAL_FAILURE(Take(r.road));
            ASSERT_EQ(Items().size(), 1u);
            EXPECT_EQ(DownloadUrlRequests(), 1u);
            EXPECT_EQ(Status(0), L"failed");
            EXPECT_EQ(RowText(0, 3), r.progress);
            EXPECT_EQ(RowText(0, 5), kStartFailed);
            EXPECT_EQ(RowIcon(0), kIconPaused);  // start it again
            EXPECT_EQ(form->GetRunningDownloads(), 0);
            if (r.road == Road::Button) {
                EXPECT_FALSE(Control(L"BtnToDown")->IsEnabled());
            }

            ASSERT_NO_FATAL_FAILURE(HealDownloadUrls());
            ASSERT_NO_FATAL_FAILURE(Take(r.road));
            EXPECT_EQ(Items().size(), 1u);
            EXPECT_EQ(DownloadUrlRequests(), 2u);
            EXPECT_EQ(Status(0), L"downloading");
            EXPECT_EQ(RowIcon(0), kIconRunning);
            EXPECT_EQ(form->GetRunningDownloads(), 1);
        }
        if (r.road == Road::Menu) {
            VelaUI::VelaMainForm::SharedGuard guard(form->SharedLock());
            EXPECT_TRUE(form->GetPlayList(0)->tracks[0].IsDownloading);
        }
        EXPECT_TRUE(WaitStatus(0, L"complete", 15000));
        EXPECT_TRUE(testfiles::ReadAll(Target(L"A")) == standin::TrackFileBytes("1002"));
        CloseWith(WM_CLOSE);
    }
}

// As a user found it: "BtnToDown" on the playing track while the service answers the URL call
// with errors, and then answers again. The row says that the start failed; the monitor asks
// again by itself, first after a pause, then after a longer one (a failing service is not asked
// over and over), and the download runs to its end.
TEST_F(MainDownloadsTest, TheMonitorTriesAFailedStartAgainAfterPausesThatGrow) {
    SeedPlayList({Track("1002", "A", "Miles")});
    Open();
    ShowDownloads();
    ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(2));
    const ULONGLONG clicked = ::GetTickCount64();
    DownloadPlaying(0);
    ASSERT_EQ(Status(0), L"failed");
    EXPECT_EQ(RowText(0, 3), kReady);
    EXPECT_EQ(RowText(0, 5), kStartFailed);
    EXPECT_EQ(RowIcon(0), kIconPaused);

    ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() >= 2; }, 30000));
    EXPECT_GE(::GetTickCount64() - clicked, 5000u) << "asked again at once";
    ASSERT_TRUE(PumpUntil([&] { return DownloadUrlRequests() >= 3; }, 40000));
    EXPECT_GE(::GetTickCount64() - clicked, 15000u) << "the second pause was not longer";
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000)) << testfiles::Narrow(Status(0));
    EXPECT_EQ(DownloadUrlRequests(), 3u);
    EXPECT_TRUE(testfiles::ReadAll(Target(L"A")) == standin::TrackFileBytes("1002"));
}

// Limit 1. The monitor's own start of a waiting item that fails leaves its row "failed" too.
// Asked to start while no place is free, the failed item waits for one as a new item does
// ("readying"), and gets the next one that frees.
TEST_F(MainDownloadsTest, AFailedItemAskedToStartWithoutAPlaceGetsTheNextOne) {
    SeedPlayList({Track("1002", "D", "Miles"), Track("1003", "R", "Miles")});
    standin::SetTrackFile("1002", 400000, {}, "slow=40000");
    ASSERT_NO_FATAL_FAILURE(DownloadTheFirstTwoAtTheLimit());
    ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(0));
    ClickIcon(0, VelaUI::kRowStatusIcon);  // pause D: the monitor gives its place to R, in vain
    ASSERT_TRUE(WaitStatus(1, L"failed", 3 * kPeriodMs)) << testfiles::Narrow(Status(1));
    ASSERT_TRUE(PumpUntil([&] { return RowIcon(1) == kIconPaused; }, kPeriodMs));
    EXPECT_EQ(RowText(1, 3), kReady);
    EXPECT_EQ(RowText(1, 5), kStartFailed);
    {
        // The monitor, which tries R again after a while, is held out from a moment when it has no
        // start under way (none holds a place).
        std::unique_lock<std::recursive_mutex> holdTheMonitor(form->SharedLock());
        while (form->GetRunningDownloads() != 0) {
            holdTheMonitor.unlock();
            Pump(20);
            holdTheMonitor.lock();
        }
        ASSERT_NO_FATAL_FAILURE(HealDownloadUrls());
        const size_t asked = DownloadUrlRequests();
        ClickIcon(0, VelaUI::kRowStatusIcon);  // D resumes and takes the place
        ASSERT_EQ(Status(0), L"downloading");
        ClickIcon(1, VelaUI::kRowStatusIcon);  // no place for R
        EXPECT_EQ(Status(1), L"readying");
        EXPECT_EQ(RowIcon(1), kIconRunning);
        EXPECT_EQ(DownloadUrlRequests(), asked + 1) << "R was asked for without a place";
    }
    ClickIcon(0, VelaUI::kRowStatusIcon);  // pause D again: R starts
    EXPECT_TRUE(WaitStatus(1, L"downloading", 2 * kPeriodMs)) << testfiles::Narrow(Status(1));
    EXPECT_EQ(Status(0), L"pause");
}

// An item whose start failed is kept across a close like every other ("waiting" in "Dmanage",
// its texts as they were) and comes back waiting for its status icon, still saying that its last
// start failed; nothing starts it by itself.
TEST_F(MainDownloadsTest, AFailedItemIsKeptAcrossAClose) {
    SeedPlayList({Track("1002", "A", "Miles")});
    Open();
    ASSERT_NO_FATAL_FAILURE(FailDownloadUrls(0));
    DownloadPlaying(0);
    ASSERT_EQ(Status(0), L"failed");
    CloseWith(WM_CLOSE);
    std::vector<DownloadItem> saved;
    ASSERT_TRUE(VelaUI::LoadDownloadItems(DataFile(L"Dmanage"), saved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].TrackID, L"1002");
    EXPECT_EQ(saved[0].Status, L"waiting");
    EXPECT_EQ(saved[0].Progress, kReady);
    EXPECT_EQ(saved[0].Speed, kStartFailed);

    ASSERT_NO_FATAL_FAILURE(HealDownloadUrls());
    const size_t asked = DownloadUrlRequests();
    Open();
    ShowDownloads();
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Status(0), L"waiting");
    EXPECT_EQ(RowIcon(0), kIconWaiting);
    EXPECT_EQ(RowText(0, 3), kReady);
    EXPECT_EQ(RowText(0, 5), kStartFailed);
    Pump(kPeriodMs);
    EXPECT_EQ(DownloadUrlRequests(), asked);
    ClickIcon(0, VelaUI::kRowStatusIcon);
    EXPECT_EQ(Status(0), L"downloading");
    ASSERT_TRUE(WaitStatus(0, L"complete", 15000));
    EXPECT_TRUE(testfiles::ReadAll(Target(L"A")) == standin::TrackFileBytes("1002"));
}

}  // namespace
