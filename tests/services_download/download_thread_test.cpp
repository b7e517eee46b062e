// The thread base class and the download thread: start and stop, resuming, stalls, failures
// and the progress text the download manager reads.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "download_test_support.h"
#include "download_thread.h"
#include "hanging_resolver.h"
#include "http_download.h"
#include "message_pump.h"
#include "standin_client.h"
#include "test_files.h"
#include "vela_thread.h"

namespace {

using testfiles::Exists;
using testfiles::ReadAll;
using testfiles::Widen;

// The text the download thread reports once a download is completed; the tests compare against it
// rather than against a percentage.
const wchar_t kDone[] = L"\u5DF2\u5B8C\u6210";

using testpump::PumpUntil;

// Wraps the out-parameter getter so a pump predicate can read the byte count in one expression;
// the count starts at zero in case the getter writes nothing.
unsigned Downloaded(const CDownloadThread& thread) {
    unsigned bytes = 0;
    thread.GetDownloadedBytes(bytes);
    return bytes;
}

std::wstring Progress(const CDownloadThread& thread) {
    std::wstring text;
    thread.GetProgressText(text);
    return text;
}

// One row of the progress table: the completion flag and byte counts given to
// FormatDownloadProgress, and the text expected back.
struct ProgressCase {
    const char* label;
    bool completed;
    unsigned downloaded;
    unsigned total;
    const wchar_t* text;
};

// The expected texts fit a whole percentage plus one, capped at 100: 500 of 1000 gives 50 + 1 =
// 51%, and 999 of 1000 gives 99 + 1 = 100%. An unknown total gives 0%. Only the completed flag
// yields kDone, even at 1000 of 1000. The last row needs more than 32 bits, since 0x7FFFFFFF * 100
// exceeds 0xFFFFFFFF.
TEST(DownloadProgress, TextFollowsBytesAndCompletion) {
    const ProgressCase cases[] = {
        {"size unknown", false, 0, 0, L"0%"},
        {"nothing yet", false, 0, 1000, L"1%"},
        {"half", false, 500, 1000, L"51%"},
        {"two bytes short", false, 998, 1000, L"100%"},
        {"one byte short", false, 999, 1000, L"100%"},
        {"all bytes, not yet joined", false, 1000, 1000, L"100%"},
        {"complete", true, 1000, 1000, kDone},
        {"large sizes do not overflow", false, 0x7FFFFFFFu, 0xFFFFFFFFu, L"50%"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatDownloadProgress(c.completed, c.downloaded, c.total), c.text);
    }
}

// A worker that runs until it is asked to stop.
class WaitingThread : public CVelaThread {
public:
    // Stop in the destructor ends the blocked Run before the object goes away.
    ~WaitingThread() override { Stop(); }
    // Run parks on the stop event, so the thread stays alive until Stop sets it; runs counts each
    // entry into the body.
    unsigned Run() override {
        runs.fetch_add(1);
        WaitForSingleObject(StopEvent(), INFINITE);
        return 7;
    }
    std::atomic<int> runs{0};
};

// Pins the life cycle: Stop reports false when there is no thread, Start refuses while one runs,
// and after a Stop the same object starts a second body.
TEST(VelaThread, StartsOnceStopsAndStartsAgain) {
    WaitingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Stop()) << "nothing to stop yet";
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start()) << "a running thread is not started twice";
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.Stop());
    ASSERT_TRUE(thread.Start());
    // Start can return before Run is entered, so the second body is polled for rather than read at
    // once.
    EXPECT_TRUE(PumpUntil([&] { return thread.runs.load() == 2; }, 5000));
    EXPECT_EQ(thread.runs.load(), 2);
}

// A worker that ends by itself, with the exit code that also means "still active".
class OneShotThread : public CVelaThread {
public:
    ~OneShotThread() override { Stop(); }
    // Returning STILL_ACTIVE makes GetExitCodeThread report the same code for the ended thread as
    // for a live one, so the test shows IsRunning does not judge by the exit code alone.
    unsigned Run() override {
        runs.fetch_add(1);
        return STILL_ACTIVE;
    }
    std::atomic<int> runs{0};
};

TEST(VelaThread, ThreadThatEndedByItselfIsNotRunningAndStartsAgain) {
    OneShotThread thread;
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 5000)) << "its exit code is no sign of life";
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(PumpUntil([&] { return thread.runs.load() == 2; }, 5000));
    EXPECT_TRUE(thread.Stop()) << "an ended thread is held until it is stopped";
    EXPECT_FALSE(thread.Stop());
}

// A worker whose body throws.
class ThrowingThread : public CVelaThread {
public:
    ~ThrowingThread() override { Stop(); }
    // The exception leaves Run on the worker thread; the test expects that thread to end and the
    // object to start again.
    unsigned Run() override {
        runs.fetch_add(1);
        throw std::runtime_error("the body failed");
    }
    std::atomic<int> runs{0};
};

TEST(VelaThread, AThrowingBodyEndsItsThreadNotTheProgram) {
    ThrowingThread thread;
    ASSERT_TRUE(thread.Start());
    // Both conditions are polled, so the check passes only after the body ran and the thread
    // ended, not before the body began.
    ASSERT_TRUE(PumpUntil([&] { return thread.runs.load() == 1 && !thread.IsRunning(); }, 5000));
    ASSERT_TRUE(thread.Start()) << "the ended thread leaves the object usable";
    EXPECT_TRUE(PumpUntil([&] { return thread.runs.load() == 2 && !thread.IsRunning(); }, 5000));
    EXPECT_TRUE(thread.Stop());
}

class DownloadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::Reset();
        folder_ = testfiles::FreshDir(L"dlthread");
    }

    // Builds a track whose file lands in the test's folder under the given name; the tests read a
    // download's part file at that path with "_0" appended.
    TrackInfo Track(const std::string& name, const std::string& url) const {
        TrackInfo track;
        track.TrackID = L"1";
        track.TrackName = Widen(name);
        track.FileURL = Widen(url);
        track.FilePath = folder_;
        track.FileName = Widen(name);
        return track;
    }

    std::wstring Target(const std::string& name) const { return folder_ + L"\\" + Widen(name); }

    std::wstring folder_;
};

TEST_F(DownloadThreadTest, StopKeepsThePartAndTheNextStartResumesIt) {
    const std::string name = "stop.bin";
    const std::string source = dltest::MakeBytes(400000, 3);
    const std::string url = dltest::PutSource(name, source);
    dltest::PlanRequests(name, "|slow=200000");  // the first range request trickles
    CDownloadThread thread;
    ASSERT_TRUE(thread.Start(Track(name, url)));
    // Waits until a part file of some size exists while the trickling request is still far from
    // done.
    ASSERT_TRUE(PumpUntil([&] { return Downloaded(thread) >= 60000; }, 10000));
    EXPECT_NE(Progress(thread), kDone);
    DWORD before = GetTickCount();
    // Stop has to cut the trickling request short; the timing check allows it 2 s.
    EXPECT_TRUE(thread.Stop());
    EXPECT_LT(GetTickCount() - before, 2000u);
    EXPECT_EQ(thread.GetState(), DownloadState::Failed);
    // A stopped download leaves no final file, only the part, whose bytes must be an exact prefix
    // of the source.
    EXPECT_FALSE(Exists(Target(name)));
    const std::string part = ReadAll(Target(name) + L"_0");
    ASSERT_GE(part.size(), 60000u);
    ASSERT_LT(part.size(), source.size());
    EXPECT_TRUE(part == source.substr(0, part.size()));

    // The same track again: the thread must pick up the part and end with the whole file and no
    // part file.
    ASSERT_TRUE(thread.Start(Track(name, url)));
    ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 20000));
    EXPECT_EQ(thread.GetState(), DownloadState::Completed);
    EXPECT_EQ(Progress(thread), kDone);
    EXPECT_TRUE(ReadAll(Target(name)) == source);
    EXPECT_FALSE(Exists(Target(name) + L"_0"));
    std::vector<std::string> requests = dltest::RequestSummary(name);
    // Both runs together issue four requests; only the last one's entry is checked.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3], "main@" + std::to_string(part.size())) << "the resumed request starts after the part";
}

TEST_F(DownloadThreadTest, BeforeTheProbeAnswersTextIsZeroAndASecondStartIsRefused) {
    const std::string name = "pending.bin";
    const std::string source = dltest::MakeBytes(30000, 12);
    const std::string url = dltest::PutSource(name, source);
    // The probe's answer is held back 1.5 s, so the checks after the 300 ms sleep see a running
    // download whose size is not yet known.
    dltest::PlanRequests(name, "delay=1500|");
    CDownloadThread thread;
    ASSERT_TRUE(thread.Start(Track(name, url)));
    Sleep(300);
    EXPECT_EQ(thread.GetState(), DownloadState::Running);
    EXPECT_EQ(Progress(thread), L"0%");
    // The total starts at 1, so the check proves GetTotalBytes wrote zero rather than leaving the
    // value untouched.
    unsigned total = 1;
    thread.GetTotalBytes(total);
    EXPECT_EQ(total, 0u);
    // A second start while the first download runs changes nothing of it.
    EXPECT_FALSE(thread.Start(Track("other.bin", url)));
    ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 20000));
    EXPECT_EQ(Progress(thread), kDone);
    EXPECT_TRUE(ReadAll(Target(name)) == source);
    // The refused start must not have begun a second file.
    EXPECT_FALSE(Exists(Target("other.bin")));
}

TEST_F(DownloadThreadTest, ResumedDownloadCountsThePartAndCompletes) {
    const std::string name = "resumed.bin";
    const std::string source = dltest::MakeBytes(100000, 4);
    const std::string url = dltest::PutSource(name, source);
    // A part with the first 90000 of the 100000 bytes is on disk before the start, so the
    // downloaded count of 100000 must include the bytes already there.
    ASSERT_TRUE(testfiles::WriteAll(Target(name) + L"_0", source.substr(0, 90000)));
    CDownloadThread thread;
    ASSERT_TRUE(thread.Start(Track(name, url)));
    ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 20000));
    EXPECT_EQ(Progress(thread), kDone);
    unsigned total = 0;
    thread.GetTotalBytes(total);
    EXPECT_EQ(total, 100000u);
    EXPECT_EQ(Downloaded(thread), 100000u);
    EXPECT_TRUE(ReadAll(Target(name)) == source);
}

TEST_F(DownloadThreadTest, StallEndsAtStopOrAtTheReceiveTimeOut) {
    const std::string name = "stall.bin";
    const std::string source = dltest::MakeBytes(200000, 5);
    const std::string url = dltest::PutSource(name, source);
    // The range request goes silent after 30000 bytes; the first block waits for those bytes
    // before stopping.
    dltest::PlanRequests(name, "|stall=30000");
    {
        CDownloadThread thread;
        ASSERT_TRUE(thread.Start(Track(name, url)));
        ASSERT_TRUE(PumpUntil([&] { return Downloaded(thread) >= 30000; }, 10000));
        // The sleep lets the thread settle into the silent wait, so Stop is shown to end a blocked
        // receive.
        Sleep(300);
        DWORD before = GetTickCount();
        EXPECT_TRUE(thread.Stop());
        EXPECT_LT(GetTickCount() - before, 2000u);
        EXPECT_EQ(thread.GetState(), DownloadState::Failed);
    }
    // Without a stop, a silent server fails the download once the time-out passes.
    ASSERT_TRUE(DeleteFileW((Target(name) + L"_0").c_str()));
    // With the first run's part deleted, the direct call starts from zero, and the new plan stalls
    // after 50000 bytes.
    dltest::PlanRequests(name, "|stall=50000");
    CHttpDownload download(1000);
    int fileSize = 0;
    DWORD before = GetTickCount();
    EXPECT_FALSE(download.HttpDownload(Widen(url), Target(name), fileSize, "", 0, 1));
    // No stop is given here: the call must fail by itself within 10 s while the server stays
    // silent.
    EXPECT_LT(GetTickCount() - before, 10000u);
    EXPECT_FALSE(Exists(Target(name)));
    // The 50000 bytes received before the stall stay in the part file; no final file is created.
    EXPECT_EQ(ReadAll(Target(name) + L"_0").size(), 50000u);
}

// A resolver that hangs over the host's name: the stop (a pause, a deletion, the exit) still
// ends the download at once.
TEST_F(DownloadThreadTest, AStopWhileTheHostsNameIsLookedUpEndsTheThreadAtOnce) {
    testnet::HangingResolver resolver;
    ASSERT_TRUE(resolver.Installed());
    CDownloadThread thread;
    ASSERT_TRUE(thread.Start(Track("named.bin", std::string("http://") + testnet::kHangingHost + "/named.bin")));
    // Waiting until Hung() turns positive places the Stop inside the name's look-up rather than
    // before it.
    ASSERT_TRUE(PumpUntil([&] { return resolver.Hung() > 0; }, 10000));
    const DWORD before = GetTickCount();
    EXPECT_TRUE(thread.Stop());
    EXPECT_LT(GetTickCount() - before, 2000u);
    EXPECT_EQ(thread.GetState(), DownloadState::Failed);
    EXPECT_FALSE(Exists(Target("named.bin")));
}

TEST_F(DownloadThreadTest, SpeedWhileRunningAndNoWaitOnDestruction) {
    const std::string name = "slow.bin";
    const std::string url = dltest::PutSource(name, dltest::MakeBytes(500000, 6));
    dltest::PlanRequests(name, "", "slow=50000");
    std::unique_ptr<CDownloadThread> thread(new CDownloadThread());
    ASSERT_TRUE(thread->Start(Track(name, url)));
    // The speed is measured about once a second over all ranges: 50000 B/s is some 48 KB/s.
    int speed = 0;
    // GetSpeed's result is polled together with a positive speed, since the first measurement
    // comes only after about a second.
    ASSERT_TRUE(PumpUntil([&] { return thread->GetSpeed(speed) && speed > 0; }, 5000));
    // The bounds leave wide room around the expected 48 on a busy machine.
    EXPECT_GT(speed, 20);
    EXPECT_LT(speed, 100);
    DWORD before = GetTickCount();
    // Destroying the object mid-download must return within 2 s, so the destructor cannot wait out
    // the remaining bytes.
    thread.reset();
    EXPECT_LT(GetTickCount() - before, 2000u);
}

TEST_F(DownloadThreadTest, FailuresAreVisible) {
    const std::string name = "missing.bin";
    const std::string url = dltest::PutSource(name, dltest::MakeBytes(1000, 8));
    dltest::PlanRequests(name, "", "status=404");
    struct FailCase {
        const char* label;
        std::string url;
    } cases[] = {{"empty URL", ""}, {"404", url}, {"nobody listening", "http://127.0.0.1:1/x.bin"}};
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh thread per case starts Idle. Start itself accepts even an empty URL, so each
        // failure shows only in the state, the 0% text and the absent file.
        CDownloadThread thread;
        EXPECT_EQ(thread.GetState(), DownloadState::Idle);
        ASSERT_TRUE(thread.Start(Track(name, c.url)));
        ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 20000));
        EXPECT_EQ(thread.GetState(), DownloadState::Failed);
        EXPECT_EQ(Progress(thread), L"0%");
        EXPECT_FALSE(Exists(Target(name)));
    }
}

TEST_F(DownloadThreadTest, NameOutsideTheCodePageIsKept) {
    const std::string name = "a b \xE4\xBD\xA0\xE5\xA5\xBD \xC3\x9F.mp3";  // "ß" is not in code page 936
    const std::string source = dltest::MakeBytes(20000, 9);
    const std::string url = dltest::PutSource(name, source);
    // The test skips instead of failing where the folder's file system refuses the name.
    if (!dltest::FileSystemTakesName(folder_, Widen(name))) GTEST_SKIP() << "the file system here takes no such name";
    CDownloadThread thread;
    ASSERT_TRUE(thread.Start(Track(name, url)));
    ASSERT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 20000));
    // Completion alone is not enough: the bytes must be readable under the same wide name.
    EXPECT_EQ(thread.GetState(), DownloadState::Completed);
    EXPECT_TRUE(ReadAll(Target(name)) == source);
}

}  // namespace
