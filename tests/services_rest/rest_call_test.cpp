// The signed calls against the stand-in service: what arrives there, and the reply files.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_fetch.h"
#include "rest_request.h"
#include "standin_client.h"
#include "test_files.h"
#include "track_info.h"
#include "vela_deployment.h"
#include "win_owners.h"

namespace {

std::wstring ReplyPath(const std::wstring& name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

// The one REST request the stand-in logged since the reset.
std::string OnlyRestRequest() {
    std::vector<std::string> log = standin::RequestsMatching("/api/rest/");
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? std::string() : log.back();
}

std::string RequestLine(const std::string& entry) { return entry.substr(0, entry.find("\r\n")); }

class RestCall : public testing::Test {
protected:
    void SetUp() override { standin::Reset(); }
};

struct CallCase {
    const char* method;
    std::function<void()> call;
    std::wstring reply;
    std::string query;        // the query after the api_key, up to "&api_sig="
    std::string replyHolds;   // a piece of the reply file
};

TEST_F(RestCall, EachBuilderSendsASignedRequestAndLeavesTheReplyFile) {
    const CallCase cases[] = {
        {RestMethod::Login, [] { RestGetForUser(RestReply::Login, RestMethod::Login, L"demo", "u_pwd", L"demo123", false); },
         RestReply::Login, "&u_name=demo&u_pwd=demo123", "<Token>tok90001</Token>"},
        {RestMethod::Logout, [] { RestGetForUser(RestReply::Logout, RestMethod::Logout, L"demo", "tk", L"tok90001", true); },
         RestReply::Logout, "&u_name=demo&tk=tok90001", "stat=\"ok\""},
        {RestMethod::GetTrackPlayUrl, [] { RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001"); },
         RestReply::PlayUrl, "&ProductID=1001", "/files/1001.mp3</AuditionUrl>"},
        {RestMethod::GetTrackDownUrl, [] { RestGetByProductId(RestReply::DownUrl, RestMethod::GetTrackDownUrl, L"1002"); },
         RestReply::DownUrl, "&ProductID=1002", "/trackfile/1002.mp3</AuditionUrl>"},
        {RestMethod::GetByArtistID, [] { RestGetByArtistId(RestReply::TrackByArtist, RestMethod::GetByArtistID, L"12"); },
         RestReply::TrackByArtist, "&artistID=12&page=1&per_page=100", "<TrackName>So What</TrackName>"},
        {RestMethod::GetByTopicID, [] { RestGetByProductId(RestReply::Topic, RestMethod::GetByTopicID, L"7"); }, RestReply::Topic,
         "&ProductID=7", "<TrackID>1003</TrackID>"},
        {RestMethod::GetHotTrackForGenre, [] { RestGetByProductId(RestReply::Genre, RestMethod::GetHotTrackForGenre, L"3"); },
         RestReply::Genre, "&ProductID=3", "<TrackID>1001</TrackID>"},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.method);
        standin::Reset();
        c.call();
        std::string entry = OnlyRestRequest();
        std::string line = RequestLine(entry);
        const std::string start = std::string("GET /api/rest/?method=") + c.method + "&api_key=" + VELA_API_KEY;
        EXPECT_EQ(line.compare(0, start.size(), start), 0) << line;
        EXPECT_EQ(line.compare(start.size(), c.query.size() + 9, c.query + "&api_sig="), 0) << line;
        EXPECT_NE(entry.find("X-Standin-Note: signature=ok"), std::string::npos) << entry;
        std::string reply = testfiles::ReadAll(ReplyPath(c.reply));
        EXPECT_NE(reply.find(c.replyHolds), std::string::npos) << reply;
    }
}

TEST_F(RestCall, RepliesParseIntoTracksAndUrls) {
    RestGetByArtistId(RestReply::TrackByArtist, RestMethod::GetByArtistID, L"12");
    ASSERT_TRUE(ParseTrackListReply(RestReply::TrackByArtist));
    ASSERT_EQ(WebTrackList.size(), 2u);
    EXPECT_EQ(WebTrackList[0].TrackID, L"1002");
    EXPECT_EQ(WebTrackList[1].TrackName, L"So What");

    RestGetByProductId(RestReply::Topic, RestMethod::GetByTopicID, L"7");
    ASSERT_TRUE(ParseTrackListReply(RestReply::Topic));
    ASSERT_EQ(WebTrackList.size(), 3u);
    EXPECT_EQ(WebTrackList[0].TrackName, L"\x6674\x5929");  // UTF-8 from the service
    EXPECT_EQ(WebTrackList[0].ArtistNameList, L"\x5468\x6770\x4F26");

    standin::Control("track", "TrackID=2001&TrackName=x&play=" + standin::Escape("http://media.example/a.mp3?k=1&v=2"));
    std::wstring url;
    RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"2001");
    ASSERT_TRUE(ParsePlayUrlReply(RestReply::PlayUrl, url));
    EXPECT_EQ(url, L"http://media.example/a.mp3?k=1&v=2");
}

TEST_F(RestCall, ValuesWithQueryCharactersAndChineseArriveIntact) {
    // The stand-in finds the user only when both values arrive as they were typed, and the
    // signature matches only when it covers the same bytes.
    const std::string name = "\xE5\xBC\xA0 \xE4\xB8\x89&x=1";  // 张 三&x=1
    const std::string pwd = "p#%+\r\nq";
    standin::Control("user", "name=" + standin::Escape(name) + "&pwd=" + standin::Escape(pwd) +
                                 "&UserID=7&UserName=Zhang&Token=t7");
    RestGetForUser(RestReply::Login, RestMethod::Login, testfiles::Widen(name), "u_pwd", testfiles::Widen(pwd),
                   false);
    std::string entry = OnlyRestRequest();
    EXPECT_NE(entry.find("X-Standin-Note: signature=ok"), std::string::npos) << entry;
    std::string reply = testfiles::ReadAll(ReplyPath(RestReply::Login));
    EXPECT_NE(reply.find("<UserID>7</UserID>"), std::string::npos) << reply;
}

TEST_F(RestCall, ALongValueKeepsItsSignature) {
    RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, std::wstring(400, L'8'));
    std::string entry = OnlyRestRequest();
    EXPECT_NE(entry.find("ProductID=" + std::string(400, '8') + "&api_sig="), std::string::npos);
    EXPECT_NE(entry.find("X-Standin-Note: signature=ok"), std::string::npos) << entry.substr(entry.size() - 80);
}

TEST_F(RestCall, OnlinePlaylistRequestsAreSignedAndAnswered) {
    struct {
        const char* method;
        const char* param;
        const wchar_t* value;
        const char* replyHolds;
    } cases[] = {
        {RestMethod::GetPalyList, "u_uid", L"90001",
         "<PlayLists><PlayList><PlayListID>301</PlayListID><PlayListTitle>Jazz</PlayListTitle>"},
        {RestMethod::GetPlayListTracks, "pl_id", L"301", "<TrackID>1002</TrackID>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        standin::Reset();
        RestRequestText request = BuildRestWithParam(c.method, c.param, c.value);
        HttpPost post;
        char* body = nullptr;
        ASSERT_TRUE(post.FetchToMemory(request.url, body));
        std::string reply(body);
        delete[] body;
        EXPECT_NE(reply.find("stat=\"ok\""), std::string::npos) << reply;
        EXPECT_NE(reply.find(c.replyHolds), std::string::npos) << reply;
        EXPECT_NE(OnlyRestRequest().find("X-Standin-Note: signature=ok"), std::string::npos);
    }
}

// (A refused connection is the download's own failure, covered with the page-fetch client.)
struct FailureCase {
    const char* label;
    std::string behaviour;  // for /api/rest/ at the stand-in
};

// Also: a call that the service answers too slowly ends within the time of a short request
// (the window waits for most calls), however the answer trickles in.
TEST_F(RestCall, AFailedCallLeavesNoReplyFile) {
    const FailureCase cases[] = {
        {"404", "status=404"},
        {"redirect", "redirect=" + standin::BaseUrl() + "/files/elsewhere"},
        {"body cut short", "cut=10"},
        {"server stops answering", "stall=0"},
        {"answer trickles in, a byte every 300 ms", "trickle=300"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        standin::Reset();
        if (!c.behaviour.empty()) standin::Control("behave", "prefix=/api/rest/&b=" + standin::Escape(c.behaviour));
        CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
        ASSERT_TRUE(testfiles::WriteAll(ReplyPath(RestReply::PlayUrl), "<rsp><Track><AuditionUrl>stale</AuditionUrl></Track></rsp>"));

        const DWORD began = ::GetTickCount();
        EXPECT_EQ(RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001"), 1);
        EXPECT_LT(::GetTickCount() - began, CHttpSocket::kShortExchangeLimitMs + 2500) << "the call waited on";
        EXPECT_FALSE(testfiles::Exists(ReplyPath(RestReply::PlayUrl)));
        std::wstring url;
        EXPECT_FALSE(ParsePlayUrlReply(RestReply::PlayUrl, url));
        EXPECT_TRUE(url.empty());
    }
}

// An older reply that another program holds open (without delete sharing) can be neither removed
// nor written: whether the service answers or fails, the call's reply reads as missing, never as
// the old answer; once the file is free, the next call's answer reads again.
TEST_F(RestCall, AnOldReplyThatCannotBeRemovedIsNeverReadAsTheAnswer) {
    const struct {
        const char* label;
        std::string behaviour;
    } cases[] = {{"service answers", ""}, {"service fails", "status=500"}};
    const std::wstring path = ReplyPath(RestReply::PlayUrl);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        standin::Reset();
        if (!c.behaviour.empty()) standin::Control("behave", "prefix=/api/rest/&b=" + standin::Escape(c.behaviour));
        CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
        ASSERT_TRUE(testfiles::WriteAll(path, "<rsp><Track><AuditionUrl>stale</AuditionUrl></Track></rsp>"));
        {
            CScopedHandle holder(
                CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(holder.IsValid());
            RestReplyLock hold(RestReply::PlayUrl);
            RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001");
            EXPECT_EQ(standin::RequestsMatching("GetTrackPlayUrl").size(), 1u);
            std::wstring url;
            EXPECT_FALSE(ParsePlayUrlReply(RestReply::PlayUrl, url));
            EXPECT_TRUE(url.empty()) << testfiles::Narrow(url);
        }
        standin::Reset();
        RestReplyLock hold(RestReply::PlayUrl);
        RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001");
        std::wstring url;
        EXPECT_TRUE(ParsePlayUrlReply(RestReply::PlayUrl, url));
        EXPECT_NE(url.find(L"/files/1001.mp3"), std::wstring::npos) << testfiles::Narrow(url);
    }
}

TEST_F(RestCall, HoldingTheReplyLockKeepsEachCallWithItsOwnReply) {
    // Two threads ask for different tracks' URLs through the same reply file, as playback and
    // the web page's audition do.
    for (int t = 0; t < 2; ++t) {
        std::string id = std::to_string(3000 + t);
        standin::Control("track", "TrackID=" + id + "&play=" + standin::Escape("http://h/" + id));
    }
    std::atomic<int> mismatches{0};
    auto worker = [&mismatches](int t) {
        const std::wstring id = std::to_wstring(3000 + t);
        for (int i = 0; i < 15; ++i) {
            std::wstring url;
            RestReplyLock hold(RestReply::PlayUrl);
            RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, id);
            if (!ParsePlayUrlReply(RestReply::PlayUrl, url) || url != L"http://h/" + id) ++mismatches;
        }
    };
    std::thread first(worker, 0), second(worker, 1);
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(standin::RequestsMatching("/api/rest/").size(), 30u);
}

// A thread that is joined when it goes out of scope (also when a check of the test returns early).
struct JoinedThread {
    template <typename Body>
    explicit JoinedThread(Body body) : thread(body) {}
    ~JoinedThread() {
        if (thread.joinable()) thread.join();
    }
    void Join() { thread.join(); }
    std::thread thread;
};

// The stand-in has logged a request whose line holds text (within timeoutMs).
bool Asked(const std::string& text, DWORD timeoutMs = 10000) {
    const DWORD began = ::GetTickCount();
    while (standin::RequestsMatching(text).empty()) {
        if (::GetTickCount() - began > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

// The answers to the play-URL call of one track come a byte a second (the first count of them).
void PlayUrlTrickles(const std::wstring& id, int count) {
    const std::string url = BuildRestByProductId(RestMethod::GetTrackPlayUrl, id).url;
    ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape(url.substr(url.find("/api/rest/"))) +
                                             "&b=trickle%3D1000&count=" + std::to_string(count)),
              "ok");
}

// A call that only its progress bounds (a worker's) while it holds a reply file, whose answer
// trickles in: a thread whose calls a window waits for (this one: it has no limits) that wants the
// same file does not wait behind it. The worker's call ends at once, leaves no reply file and says
// that it gave way; the window's own call then gets its answer. The worker's own give-up check
// still ends its call (the reply's check adds to it); a call of a thread that must not wait is not
// given up for another one (it keeps its own bound).
TEST_F(RestCall, AWorkersCallGivesWayToAThreadThatMustNotWaitForTheReply) {
    enum class Holder { kWorker, kWorkerWithOwnCheck, kUnlimited };
    const struct {
        const char* what;
        Holder holder;
        bool wanted;     // this thread wants the reply; else the holder's own check gives up
        bool gaveWay;    // the holder's call gave way to this thread
        DWORD endsAfterMs;  // the holder's call ends this long after the want or the check
    } cases[] = {
        {"a worker's call, the window wants the reply", Holder::kWorker, true, true, 0},
        {"a worker's call, its own check gives up", Holder::kWorkerWithOwnCheck, false, false, 0},
        {"a window's call, another window wants the reply", Holder::kUnlimited, true, false,
         CHttpSocket::kShortExchangeLimitMs},
    };
    const DWORD kSoonMs = 1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::Reset();
        ASSERT_NO_FATAL_FAILURE(PlayUrlTrickles(L"1001", 1));
        std::atomic<bool> giveUp(false);
        std::atomic<bool> holding(false);
        DWORD holderEndedAt = 0;
        bool holderGaveWay = false, holderReplyLeft = true;
        // Should the holder's call not end, the stand-in's reset lets it go.
        standin::ResetUnlessDoneWithin letGo(20000);
        JoinedThread holder([&] {
            std::optional<CHttpThreadLimits> limits;
            if (c.holder != Holder::kUnlimited) {
                std::function<bool()> ownCheck;
                if (c.holder == Holder::kWorkerWithOwnCheck) ownCheck = [&giveUp] { return giveUp.load(); };
                limits.emplace(nullptr, HttpExchangeBound::kProgress, ownCheck);
            }
            RestReplyLock hold(RestReply::PlayUrl);
            holding = true;
            RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001");
            holderEndedAt = ::GetTickCount();
            holderReplyLeft = testfiles::Exists(ReplyPath(RestReply::PlayUrl));
            holderGaveWay = hold.GaveWay();
        });
        ASSERT_TRUE(Asked("ProductID=1001")) << "the holder's call never reached the service";
        ASSERT_TRUE(holding);
        const DWORD asked = ::GetTickCount();
        if (c.wanted) {
            RestReplyLock mine(RestReply::PlayUrl);
            const DWORD waited = ::GetTickCount() - asked;
            std::printf("[ reply    ] %s: this thread waited %lu ms for the reply file\n", c.what, waited);
            EXPECT_LT(waited, c.endsAfterMs + kSoonMs) << "waited behind the holder's call";
            // This thread's own call through the file: the service answers it now.
            std::wstring url;
            RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1002");
            EXPECT_TRUE(ParsePlayUrlReply(RestReply::PlayUrl, url));
            EXPECT_EQ(url.substr(url.size() < 9 ? 0 : url.size() - 9), L"/1002.mp3") << testfiles::Narrow(url);
            EXPECT_FALSE(mine.GaveWay());
        } else {
            giveUp = true;
        }
        holder.Join();
        EXPECT_FALSE(letGo.Fired()) << "the holder's call went on until the stand-in was reset";
        const DWORD ended = holderEndedAt - asked;
        EXPECT_LT(ended, c.endsAfterMs + kSoonMs);
        if (c.endsAfterMs != 0) {
            EXPECT_GE(ended + 500, c.endsAfterMs) << "the call was cut before its bound";
        }
        EXPECT_FALSE(holderReplyLeft);
        EXPECT_EQ(holderGaveWay, c.gaveWay);
    }
}

// A worker's request for a track's URL that gave way to the window's call through the same reply
// file is made again once the window is done with the file, and gets its own track's URL; the
// window's call gets its own.
TEST_F(RestCall, ATrackUrlRequestThatGaveWayIsMadeAgainAfterTheWindowsCall) {
    standin::Reset();
    ASSERT_NO_FATAL_FAILURE(PlayUrlTrickles(L"1001", 1));
    std::wstring workersUrl;
    standin::ResetUnlessDoneWithin letGo(20000);
    JoinedThread worker([&] {
        CHttpThreadLimits limits(nullptr);
        workersUrl = RequestTrackUrl(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1001");
    });
    ASSERT_TRUE(Asked("ProductID=1001"));
    const DWORD began = ::GetTickCount();
    const std::wstring windowsUrl = RequestTrackUrl(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1002");
    const DWORD waited = ::GetTickCount() - began;
    worker.Join();
    EXPECT_FALSE(letGo.Fired());
    std::printf("[ reply    ] the window's request took %lu ms\n", waited);
    EXPECT_LT(waited, 1500u);
    EXPECT_EQ(windowsUrl.substr(windowsUrl.size() < 9 ? 0 : windowsUrl.size() - 9), L"/1002.mp3");
    EXPECT_EQ(workersUrl.substr(workersUrl.size() < 9 ? 0 : workersUrl.size() - 9), L"/1001.mp3");
    std::vector<std::string> ids;
    for (const std::string& request : standin::RequestsMatching("GetTrackPlayUrl")) {
        ids.push_back(request.substr(request.find("ProductID=") + 10, 4));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1001", "1002", "1001"}));
}

}  // namespace
