// Downloads of the stand-in's track files as the download manager runs them: the download URL
// from the service, then a download thread watched the way the monitor watches it. Rows that
// run, finish, are paused and resumed, and fail.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "download_item.h"
#include "download_thread.h"
#include "standin_client.h"
#include "standin_tracks.h"
#include "test_files.h"
#include "win_files.h"

using namespace VelaUI;

namespace {

class DownloadRuns : public ::testing::Test {
protected:
    void SetUp() override {
        standin::Reset();
        folder_ = testfiles::FreshDir(L"dlruns");
    }
    void TearDown() override {
        thread_.Stop();
        standin::Reset();  // releases a stalled reply
        testfiles::RemoveTree(folder_);
    }

    // Starts the item's download as the start procedure does: URL from the service, then the
    // thread with the record.
    void Start(DownloadItem& item) { StartIn(item, folder_); }
    void StartIn(DownloadItem& item, const std::wstring& folder) {
        const std::wstring url = RequestDownloadUrl(item.TrackID);
        ASSERT_FALSE(url.empty());
        ASSERT_TRUE(thread_.Start(DownloadTrackRecord(nullptr, item, url, folder)));
        item.Status = DownloadStatus::Downloading;
    }

    // Looks at the download every 100 ms, as the monitor does every period, until it is no
    // longer running or the time is up.
    DownloadOutcome WatchUntilEnd(DownloadItem& item, DWORD timeoutMs = 30000) {
        const DWORD start = GetTickCount();
        for (;;) {
            DownloadOutcome outcome = RefreshDownloadItem(item, thread_);
            if (outcome != DownloadOutcome::Running || GetTickCount() - start > timeoutMs) return outcome;
            Sleep(100);
        }
    }

    std::wstring Target(const DownloadItem& item) const { return folder_ + L"\\" + DownloadFileName(item.TrackName); }

    std::wstring folder_;
    CDownloadThread thread_;
};

DownloadItem ItemFor(const std::wstring& id, const std::wstring& name) {
    TrackInfo track;
    track.TrackID = id;
    track.TrackName = name;
    return MakeDownloadItem(track);
}

TEST_F(DownloadRuns, TheServiceNamesTheTracksFileAndNothingForAnUnknownTrack) {
    EXPECT_EQ(RequestDownloadUrl(L"1002"), testfiles::Widen(standin::TrackFileUrl("1002")));
    EXPECT_EQ(RequestDownloadUrl(L"999999"), L"");
    EXPECT_EQ(standin::RequestsMatching("GetTrackDownUrl").size(), 2u);
}

// The UI thread and the monitor ask for download URLs at the same time; each gets the URL of
// its own track, never the other's reply or none.
TEST_F(DownloadRuns, StartsOnTwoThreadsNeverReadEachOthersReply) {
    std::atomic<int> wrong{0};
    auto ask = [&](const wchar_t* id, const std::string& expected) {
        for (int i = 0; i < 15; ++i) {
            if (RequestDownloadUrl(id) != testfiles::Widen(expected)) ++wrong;
        }
    };
    std::thread a(ask, L"1001", standin::TrackFileUrl("1001"));
    std::thread b(ask, L"1003", standin::TrackFileUrl("1003"));
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DownloadRuns, AFinishedDownloadIsCompleteAndItsFileTheServicesToTheByte) {
    // The track's own audio file, as the stand-in plays it too.
    const std::string audio = standin::Request("GET", "/files/1001.mp3").body;
    ASSERT_GT(audio.size(), 10000u);
    ASSERT_TRUE(standin::TrackFileBytes("1001") == audio);
    DownloadItem item = ItemFor(L"1001", L"\u6674\u5929");
    Start(item);
    ASSERT_EQ(WatchUntilEnd(item), DownloadOutcome::Completed);
    EXPECT_EQ(item.Status, L"complete");
    EXPECT_EQ(item.Progress, L"\u5DF2\u5B8C\u6210");
    EXPECT_EQ(item.FileSize, std::to_wstring(audio.size() / 1024) + L"KB");
    EXPECT_TRUE(testfiles::ReadAll(Target(item)) == audio);
}

// A slow download shows progress while it runs; paused, it keeps its part file; resumed, it
// goes on from there and completes.
TEST_F(DownloadRuns, ARunningDownloadShowsProgressAndResumesAfterAPause) {
    standin::SetTrackFile("1002", 400000, {}, "slow=60000");
    DownloadItem item = ItemFor(L"1002", L"Blue in Green");
    Start(item);
    Sleep(2500);
    ASSERT_EQ(RefreshDownloadItem(item, thread_), DownloadOutcome::Running);
    EXPECT_EQ(item.Status, L"downloading");
    EXPECT_EQ(item.FileSize, L"390KB");
    const int percent = _wtoi(item.Progress.c_str());
    EXPECT_GT(percent, 1);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(item.Progress, std::to_wstring(percent) + L"%");
    EXPECT_EQ(item.Speed.substr(item.Speed.size() - 4), L"KB/s");
    EXPECT_GT(_wtoi(item.Speed.c_str()), 0);

    // Pause: the thread is stopped; the part file stays.
    thread_.Stop();
    item.Status = DownloadStatus::Pause;
    const std::wstring part = Target(item) + L"_0";
    ASSERT_TRUE(testfiles::Exists(part));
    const std::string partBytes = testfiles::ReadAll(part);
    EXPECT_GT(partBytes.size(), 60000u);
    EXPECT_FALSE(testfiles::Exists(Target(item)));

    // Resume: only the rest is asked for.
    standin::SetTrackFile("1002", 0, {}, "");
    Start(item);
    ASSERT_EQ(WatchUntilEnd(item), DownloadOutcome::Completed);
    EXPECT_TRUE(testfiles::ReadAll(Target(item)) == standin::TrackFileBytes("1002"));
    const std::vector<std::string> ranged = standin::RequestsMatching("/trackfile/1002.mp3");
    ASSERT_FALSE(ranged.empty());
    EXPECT_NE(ranged.back().find("Range: bytes=" + std::to_string(partBytes.size()) + "-"), std::string::npos);
}

// A download that breaks off after it started is noticed: the item stops running and can be
// resumed ("pause"), its texts as far as they got, and says that it failed ("下载失败"). So is
// one whose folder is gone (a removed drive): its file cannot be made, and instead of a
// percentage of a file that is not there the row says why ("目录不存在").
TEST_F(DownloadRuns, AFailedDownloadStopsRunningAndIsResumable) {
    const struct {
        const char* what;
        std::vector<std::string> plan;
        std::string then;
        const wchar_t* size;
        const wchar_t* progress;
        bool folderGone;
    } cases[] = {
        {"refused at once", {}, "status=404", L"0KB", L"0%", false},
        {"refused after the probe", {""}, "status=500", L"195KB", L"1%", false},
        {"cut short", {""}, "cut=50000", L"195KB", nullptr, false},
        {"folder gone", {}, "", L"195KB", L"\u76EE\u5F55\u4E0D\u5B58\u5728", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::SetTrackFile("1003", 200000, c.plan, c.then);
        if (c.folderGone) testfiles::RemoveTree(folder_);
        DownloadItem item = ItemFor(L"1003", L"So What");
        Start(item);
        EXPECT_EQ(WatchUntilEnd(item), DownloadOutcome::Failed);
        EXPECT_EQ(item.Status, L"pause");
        EXPECT_EQ(item.FileSize, c.size);
        if (c.progress != nullptr) {
            EXPECT_EQ(item.Progress, c.progress);
        }
        EXPECT_NE(item.Progress, L"\u5DF2\u5B8C\u6210");
        EXPECT_EQ(item.Speed, L"\u4E0B\u8F7D\u5931\u8D25");
        EXPECT_FALSE(testfiles::Exists(Target(item)));
        thread_.Stop();
        ::CreateDirectoryW(folder_.c_str(), nullptr);
    }
}

// The file cannot be written although its folder is there: its part is held by another program
// (a scanner), or a file of its name is held open (a player plays the old one). Nothing says that
// the folder cannot be written, so the row says only that the download failed ("下载失败"),
// beside the percentage that its part holds; the part keeps its bytes, and once the file is free
// a start completes it from there.
TEST_F(DownloadRuns, AFileHeldByAnotherProgramSaysOnlyThatTheDownloadFailed) {
    const size_t size = 200000;
    const struct {
        const char* what;
        bool partHeld;  // else the target is held
        size_t partBefore;
        const wchar_t* progress;
        const char* rangeAfter;  // the range the start after asks for; null: none, only the probe
    } cases[] = {
        {"part held by a scanner", true, 50000, L"26%", "Range: bytes=50000-"},
        {"a file of its name held open", false, 0, L"100%", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::Reset();
        standin::SetTrackFile("1003", size, {}, "");
        const std::string bytes = standin::TrackFileBytes("1003");
        DownloadItem item = ItemFor(L"1003", L"So What");
        const std::wstring part = Target(item) + L"_0";
        ::DeleteFileW(part.c_str());
        ::DeleteFileW(Target(item).c_str());
        const std::string old = "the old file, played";
        if (c.partHeld) {
            ASSERT_TRUE(testfiles::WriteAll(part, bytes.substr(0, c.partBefore)));
        } else {
            ASSERT_TRUE(testfiles::WriteAll(Target(item), old));
        }
        const std::wstring held = c.partHeld ? part : Target(item);
        HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_READ, c.partHeld ? 0 : FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        Start(item);
        EXPECT_EQ(WatchUntilEnd(item), DownloadOutcome::Failed);
        EXPECT_EQ(item.Status, L"pause");
        EXPECT_EQ(item.Progress, c.progress);
        EXPECT_EQ(item.Speed, L"\u4E0B\u8F7D\u5931\u8D25");  // "下载失败"
        EXPECT_EQ(item.FileSize, L"195KB");
        thread_.Stop();
        ::CloseHandle(holder);
        if (c.partHeld) {
            EXPECT_TRUE(testfiles::ReadAll(part) == bytes.substr(0, c.partBefore)) << "the part lost bytes";
        } else {
            EXPECT_TRUE(testfiles::ReadAll(Target(item)) == old) << "the held file was changed";
            EXPECT_TRUE(testfiles::ReadAll(part) == bytes) << "the part lost bytes";
        }

        standin::Reset();
        standin::SetTrackFile("1003", size, {}, "");
        Start(item);
        ASSERT_EQ(WatchUntilEnd(item), DownloadOutcome::Completed);
        EXPECT_TRUE(testfiles::ReadAll(Target(item)) == bytes);
        const std::vector<std::string> asked = standin::RequestsMatching("/trackfile/1003.mp3");
        ASSERT_EQ(asked.size(), c.rangeAfter != nullptr ? 2u : 1u);
        if (c.rangeAfter != nullptr) {
            EXPECT_NE(asked.back().find(c.rangeAfter), std::string::npos) << asked.back();
        }
        thread_.Stop();
    }
}

// A folder that refuses new files (here one of the system's own, where nothing may be created):
// the row says that the folder cannot be written ("目录无法写入"), in place of a percentage.
TEST_F(DownloadRuns, AFolderThatRefusesNewFilesSaysSo) {
    const std::wstring refusing = L"Z:\\sys";
    const std::wstring probe = refusing + L"\\vela-probe.mp3";
    HANDLE created =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = ::GetLastError();
    if (created != INVALID_HANDLE_VALUE) {
        ::CloseHandle(created);
        ::DeleteFileW(probe.c_str());
    }
    if (created != INVALID_HANDLE_VALUE || error != ERROR_ACCESS_DENIED || !FolderExists(refusing)) {
        GTEST_SKIP() << "no folder here refuses new files";
    }
    standin::SetTrackFile("1003", 200000, {}, "");
    DownloadItem item = ItemFor(L"1003", L"So What");
    StartIn(item, refusing);
    EXPECT_EQ(WatchUntilEnd(item), DownloadOutcome::Failed);
    EXPECT_EQ(item.Status, L"pause");
    EXPECT_EQ(item.Progress, L"\u76EE\u5F55\u65E0\u6CD5\u5199\u5165");  // "目录无法写入"
    EXPECT_EQ(item.Speed, L"\u4E0B\u8F7D\u5931\u8D25");                 // "下载失败"
}

}  // namespace
