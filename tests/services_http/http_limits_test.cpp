// The bounds of a short request: one that a window waits for ends within its time however its
// answer trickles in, a thread's abort event and give-up check end its requests, and the limits of
// a thread nest.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.h"
#include "hanging_resolver.h"
#include "http_fetch.h"
#include "standin_client.h"
#include "test_files.h"
#include "win_owners.h"

namespace {

// About the size of a REST reply: sent a byte every 300 ms, it would take a minute.
const std::string kBody = "<?xml version=\"1.0\"?><rsp stat=\"ok\"><Track>" + std::string(88, 'x') + "</Track></rsp>";
const std::string kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
const DWORD kTrickleMs = 300;
// Room for a busy machine on top of a limit.
const DWORD kSlackMs = 2500;

std::wstring WideUrl(const std::string& url) { return testfiles::Widen(url); }

enum class Operation { Get, FetchToMemory, DownloadToFile };

const char* NameOf(Operation operation) {
    switch (operation) {
    case Operation::Get: return "Get";
    case Operation::FetchToMemory: return "FetchToMemory";
    default: return "DownloadToFile";
    }
}

// One short exchange of the kind, its result and what it got (the body in memory, or the file).
struct Outcome {
    bool ok = false;
    DWORD ms = 0;
    std::string got;
    bool gotSomething = false;
};

Outcome Exchange(Operation operation, const std::string& url, const std::wstring& file) {
    Outcome outcome;
    const DWORD began = ::GetTickCount();
    switch (operation) {
    case Operation::Get: {
        HttpPost post;
        outcome.ok = post.Get(url);
        break;
    }
    case Operation::FetchToMemory: {
        HttpPost post;
        char* body = nullptr;
        outcome.ok = post.FetchToMemory(url, body);
        outcome.gotSomething = body != nullptr;
        if (body != nullptr) outcome.got = body;
        delete[] body;
        break;
    }
    case Operation::DownloadToFile: {
        MusicDown down;
        down.SetTargetFile(file);
        outcome.ok = down.DownloadToFile(WideUrl(url));
        outcome.gotSomething = testfiles::Exists(file);
        outcome.got = testfiles::ReadAll(file);
        break;
    }
    }
    outcome.ms = ::GetTickCount() - began;
    return outcome;
}

struct TrickleCase {
    const char* what;
    Operation operation;
    DWORD trickleMs;  // the fake server's pace; 0: the stand-in's body that comes a byte a second
    bool ok;          // a reply that is whole within the limit counts
};

// Each case against a server of its own, all at once (each takes up to the limit).
TEST(HttpExchangeLimit, AShortRequestEndsWithinItsLimitHoweverItsAnswerTrickles) {
    standin::Reset();
    standin::PutFile("slow.xml", std::string(100, 'y'));
    const TrickleCase cases[] = {
        {"Get, header trickling", Operation::Get, kTrickleMs, true},  // sent: whatever came after
        {"FetchToMemory, header trickling", Operation::FetchToMemory, kTrickleMs, false},
        {"DownloadToFile, header trickling", Operation::DownloadToFile, kTrickleMs, false},
        {"FetchToMemory, body trickling", Operation::FetchToMemory, 0, false},
        {"DownloadToFile, body trickling", Operation::DownloadToFile, 0, false},
        {"DownloadToFile, slow but whole in time", Operation::DownloadToFile, 8, true},
    };
    const std::wstring dir = testfiles::FreshDir(L"trickle");
    std::vector<std::unique_ptr<FakeServer>> servers;
    std::vector<Outcome> outcomes(sizeof cases / sizeof cases[0]);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        std::string url = standin::BaseUrl() + "/files/slow.xml?_b=slow%3D1";
        if (cases[i].trickleMs != 0) {
            servers.push_back(std::unique_ptr<FakeServer>(new FakeServer(kReply, true, cases[i].trickleMs)));
            url = servers.back()->Url("/api/rest/");
        }
        const std::wstring file = dir + L"\\reply" + std::to_wstring(i);
        threads.emplace_back([&, i, url, file] { outcomes[i] = Exchange(cases[i].operation, url, file); });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const TrickleCase& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(o.ok, c.ok) << NameOf(c.operation) << " after " << o.ms << " ms";
        EXPECT_LT(o.ms, CHttpSocket::kShortExchangeLimitMs + kSlackMs) << "the request waited on for the answer";
        if (!c.ok) {
            // Waited for the answer up to the limit, not given up at the first slow byte.
            EXPECT_GE(o.ms + 500, CHttpSocket::kShortExchangeLimitMs);
            EXPECT_FALSE(o.gotSomething) << o.got;
        } else if (c.operation == Operation::DownloadToFile) {
            EXPECT_EQ(o.got, kBody);
        }
    }
    testfiles::RemoveTree(dir);
}

// A body of the given size whose bytes differ from place to place.
std::string BodyOf(size_t bytes) {
    std::string body(bytes, ' ');
    for (size_t i = 0; i < bytes; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 91) % 26);
    return body;
}

struct BoundCase {
    const char* what;
    HttpExchangeBound bound;
    Operation operation;
    const char* file;       // served by the stand-in; null: a server that takes the request and is silent
    const char* behaviour;  // the stand-in's behaviour for the request
    bool ok;                // the whole body came
    DWORD endsAfterMs;      // when !ok: the request ends about this long after it began
};

// Each case on a thread of its own with the case's limits, all at once: a worker's request is
// bounded by its progress, one that a disabled window waits for by its start and its pace, one
// that a window waits for without answering by the short limit.
TEST(HttpThreadLimits, EachBoundTakesWhatComesOnAndEndsWhatDoesNot) {
    standin::Reset();
    const struct {
        const char* name;
        size_t bytes;
    } files[] = {{"list150.xml", 35000}, {"list300.xml", 85000}, {"list1000.xml", 285000}};
    for (const auto& f : files) standin::PutFile(f.name, BodyOf(f.bytes));
    const DWORD stall = CHttpSocket::kStallLimitMs, shortLimit = CHttpSocket::kShortExchangeLimitMs;
    const auto progress = HttpExchangeBound::kProgress, paced = HttpExchangeBound::kPaced;
    const auto whole = HttpExchangeBound::kWhole;
    const BoundCase cases[] = {
        // A window that answers nothing while it waits: the short limit, whatever comes.
        {"whole, 150 tracks at 6 KB/s", whole, Operation::FetchToMemory, "list150.xml", "slow=6000", false, shortLimit},
        {"whole, a byte a second", whole, Operation::DownloadToFile, "list150.xml", "trickle=1000", false, shortLimit},
        {"whole, answer after 2 s", whole, Operation::FetchToMemory, "list150.xml", "delay=2000", true, 0},
        // A worker's long reply sent slowly: 5.8 s.
        {"worker, 150 tracks at 6 KB/s, memory", progress, Operation::FetchToMemory, "list150.xml", "slow=6000", true, 0},
        {"worker, 150 tracks at 6 KB/s, file", progress, Operation::DownloadToFile, "list150.xml", "slow=6000", true, 0},
        {"worker, answer after 6 s", progress, Operation::DownloadToFile, "list150.xml", "delay=6000", true, 0},
        {"worker, silent server", progress, Operation::FetchToMemory, nullptr, "", false, stall},
        {"worker, body stalls", progress, Operation::DownloadToFile, "list150.xml", "stall=1000", false, stall},
        // A window waiting for a worker's call: a steady answer of any length, one that begins
        // within the short limit, but no trickle and no silence.
        {"paced, 1000 tracks at 50 KB/s", paced, Operation::FetchToMemory, "list1000.xml", "slow=50000", true, 0},
        {"paced, 300 tracks at 20 KB/s", paced, Operation::FetchToMemory, "list300.xml", "slow=20000", true, 0},
        {"paced, 150 tracks at 6 KB/s", paced, Operation::DownloadToFile, "list150.xml", "slow=6000", true, 0},
        {"paced, answer after 1 s", paced, Operation::FetchToMemory, "list300.xml", "delay=1000", true, 0},
        {"paced, answer after 2 s", paced, Operation::FetchToMemory, "list300.xml", "delay=2000", true, 0},
        {"paced, answer after 3 s", paced, Operation::DownloadToFile, "list300.xml", "delay=3000", true, 0},
        {"paced, a byte a second", paced, Operation::FetchToMemory, "list150.xml", "trickle=1000", false, shortLimit},
        {"paced, answer after 6 s", paced, Operation::FetchToMemory, "list150.xml", "delay=6000", false, shortLimit},
        {"paced, silent server", paced, Operation::DownloadToFile, nullptr, "", false, shortLimit},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    const std::wstring dir = testfiles::FreshDir(L"bounds");
    std::vector<std::unique_ptr<FakeServer>> silent;
    std::vector<Outcome> outcomes(count);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i) {
        std::string url;
        if (cases[i].file != nullptr) {
            url = standin::BaseUrl() + "/files/" + cases[i].file + "?_b=" + standin::Escape(cases[i].behaviour);
        } else {
            silent.push_back(std::unique_ptr<FakeServer>(new FakeServer("", false)));
            url = silent.back()->Url("/api/rest/");
        }
        const std::wstring file = dir + L"\\reply" + std::to_wstring(i);
        threads.emplace_back([&, i, url, file] {
            CHttpThreadLimits limits(nullptr, cases[i].bound);
            outcomes[i] = Exchange(cases[i].operation, url, file);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < count; ++i) {
        const BoundCase& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(o.ok, c.ok) << NameOf(c.operation) << " after " << o.ms << " ms";
        if (c.ok) {
            std::string expected;
            for (const auto& f : files) {
                if (std::string(f.name) == c.file) expected = BodyOf(f.bytes);
            }
            EXPECT_TRUE(o.got == expected) << o.got.size() << " of " << expected.size() << " bytes";
        } else {
            EXPECT_FALSE(o.gotSomething) << o.got.size() << " bytes";
            // Waited for up to its bound, not given up before.
            EXPECT_GE(o.ms + 500, c.endsAfterMs);
            EXPECT_LT(o.ms, c.endsAfterMs + kSlackMs + (c.bound == progress ? 1000 : 0)) << "waited on";
        }
        std::printf("[ bound    ] %-40s %s after %lu ms\n", c.what, o.ok ? "whole" : "ended", o.ms);
    }
    standin::Reset();  // lets the stalled and trickling answers go
    testfiles::RemoveTree(dir);
}

// A resolver that hangs holds a request no longer than the bound of its thread, nor past the
// thread's abort; the requests share the one look-up of the name, and a name that the resolver
// answers is still looked up meanwhile.
TEST(HttpThreadLimits, AHangingNameLookUpEndsWithTheExchangesBound) {
    standin::Reset();
    standin::PutFile("named.xml", "<rsp/>");
    testnet::HangingResolver resolver;
    ASSERT_TRUE(resolver.Installed());
    const std::string hanging = std::string("http://") + testnet::kHangingHost + "/api/rest/";
    const struct {
        const char* what;
        bool limited;  // false: a thread without limits (a window's)
        HttpExchangeBound bound;
        Operation operation;
        bool aborted;
        bool byCheck;       // aborted: by the thread's give-up check, not its abort event
        DWORD endsAfterMs;  // after the request began (aborted: after the abort)
    } cases[] = {
        {"a window's request", false, HttpExchangeBound::kWhole, Operation::FetchToMemory, false, false,
         CHttpSocket::kShortExchangeLimitMs},
        {"paced", true, HttpExchangeBound::kPaced, Operation::DownloadToFile, false, false,
         CHttpSocket::kShortExchangeLimitMs},
        {"a worker's", true, HttpExchangeBound::kProgress, Operation::FetchToMemory, false, false,
         CHttpSocket::kStallLimitMs},
        {"a worker's, stopped", true, HttpExchangeBound::kProgress, Operation::DownloadToFile, true, false, 0},
        {"a worker's, given up", true, HttpExchangeBound::kProgress, Operation::FetchToMemory, true, true, 0},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    const std::wstring dir = testfiles::FreshDir(L"lookup");
    CScopedHandle abort(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<Outcome> outcomes(count);
    std::vector<DWORD> endedAt(count);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            std::unique_ptr<CHttpThreadLimits> limits;
            const bool byEvent = cases[i].aborted && !cases[i].byCheck;
            std::function<bool()> check;
            if (cases[i].byCheck) check = [&] { return ::WaitForSingleObject(abort.Get(), 0) == WAIT_OBJECT_0; };
            if (cases[i].limited)
                limits.reset(new CHttpThreadLimits(byEvent ? abort.Get() : nullptr, cases[i].bound, check));
            outcomes[i] = Exchange(cases[i].operation, hanging, dir + L"\\reply" + std::to_wstring(i));
            endedAt[i] = ::GetTickCount();
        });
    }
    // The name's look-up hangs now: the stop comes while the requests wait for it.
    const DWORD began = ::GetTickCount();
    while (resolver.Hung() < 1 && ::GetTickCount() - began < 10000) ::Sleep(10);
    EXPECT_EQ(resolver.Hung(), 1);
    const Outcome named =
        Exchange(Operation::FetchToMemory, standin::AltBaseUrl() + "/files/named.xml", dir + L"\\named");
    EXPECT_TRUE(named.ok) << "a name that the resolver answers";
    const DWORD abortAt = ::GetTickCount();
    ::SetEvent(abort.Get());
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(resolver.Hung(), 1) << "the requests looked the name up each on its own";
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        const Outcome& o = outcomes[i];
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.gotSomething);
        if (cases[i].aborted) {
            EXPECT_LT(endedAt[i] - abortAt, 1500u) << "the look-up was waited for after the stop";
        } else {
            EXPECT_GE(o.ms + 500, cases[i].endsAfterMs);
            EXPECT_LT(o.ms, cases[i].endsAfterMs + kSlackMs) << "the look-up was waited for beyond the bound";
        }
    }
    testfiles::RemoveTree(dir);
}

TEST(HttpThreadLimits, TheThreadsAbortEventEndsItsRequestAndNoneBeginsAfter) {
    standin::Reset();
    standin::PutFile("fast.xml", "<rsp/>");
    FakeServer trickling(kReply, true, kTrickleMs);
    const std::wstring dir = testfiles::FreshDir(L"abort");
    CScopedHandle abort(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Outcome aborted, later;
    DWORD endedAt = 0;
    std::thread worker([&] {
        CHttpThreadLimits limits(abort.Get());
        aborted = Exchange(Operation::DownloadToFile, trickling.Url("/api/rest/"), dir + L"\\a");
        endedAt = ::GetTickCount();
        later = Exchange(Operation::DownloadToFile, standin::BaseUrl() + "/files/fast.xml", dir + L"\\b");
    });
    trickling.Request();  // it has begun: the answer trickles now
    ::Sleep(300);
    const DWORD setAt = ::GetTickCount();
    ::SetEvent(abort.Get());
    worker.join();
    EXPECT_FALSE(aborted.ok);
    EXPECT_FALSE(aborted.gotSomething);
    EXPECT_LT(endedAt - setAt, 1500u) << "the request went on after the abort";
    EXPECT_FALSE(later.ok) << "a request began after the abort";
    EXPECT_TRUE(standin::RequestsMatching("fast.xml").empty());
    // The event is the worker's: this thread's requests go on.
    EXPECT_TRUE(Exchange(Operation::DownloadToFile, standin::BaseUrl() + "/files/fast.xml", dir + L"\\c").ok);
    testfiles::RemoveTree(dir);
}

// A give-up check (a command thread's: a newer command has come) ends the thread's exchange at
// its next wait once it says so, as the abort event does: a silent server's, or one whose body
// stalls; and no exchange begins while it says so. A check that says false changes nothing: the
// exchange ends at its bound, or comes whole. An inner object's check adds to the outer one's while
// it lives (either ends the exchange); one without a check keeps the outer one's.
TEST(HttpThreadLimits, AGiveUpCheckEndsTheThreadsExchangeWhileItSaysSo) {
    standin::Reset();
    standin::PutFile("given.xml", BodyOf(6000));
    const std::string stalledBody = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'z');
    // The checks of the outer object and of the inner one, which sets the exchange's bound: none,
    // one that says false, or one that gives up (once the test says so).
    enum class Check { kNone, kFalse, kGivesUp };
    const struct {
        const char* what;
        Check outer;
        Check inner;
        HttpExchangeBound bound;  // of the inner object the exchange runs under
        Operation operation;
        const char* reply;        // the fake server's reply, held open; null: the stand-in's file, slowly
        bool givenUp;             // ends soon after a check says true; else as without a check
    } cases[] = {
        {"silent server", Check::kGivesUp, Check::kNone, HttpExchangeBound::kProgress, Operation::FetchToMemory, "", true},
        {"body stalls", Check::kGivesUp, Check::kNone, HttpExchangeBound::kProgress, Operation::DownloadToFile,
         stalledBody.c_str(), true},
        {"inner without a check", Check::kGivesUp, Check::kNone, HttpExchangeBound::kWhole, Operation::FetchToMemory, "",
         true},
        {"false, silent server", Check::kFalse, Check::kNone, HttpExchangeBound::kWhole, Operation::FetchToMemory, "",
         false},
        {"false, slow answer", Check::kFalse, Check::kNone, HttpExchangeBound::kProgress, Operation::DownloadToFile,
         nullptr, false},
        // The inner check does not silence the outer one, nor the outer one the inner.
        {"inner false, outer gives up", Check::kGivesUp, Check::kFalse, HttpExchangeBound::kWhole,
         Operation::DownloadToFile, "", true},
        {"inner gives up, outer false", Check::kFalse, Check::kGivesUp, HttpExchangeBound::kProgress,
         Operation::DownloadToFile, "", true},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    const std::wstring dir = testfiles::FreshDir(L"giveup");
    std::atomic<bool> giveUp(false);
    const std::function<bool()> newerWork = [&] { return giveUp.load(); };
    const std::function<bool()> never = [] { return false; };
    const auto checkOf = [&](Check check) {
        return check == Check::kGivesUp ? newerWork : check == Check::kFalse ? never : std::function<bool()>();
    };
    std::vector<std::unique_ptr<FakeServer>> servers(count);
    std::vector<Outcome> outcomes(count);
    std::vector<DWORD> endedAt(count);
    std::vector<int> laterOk(count);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i) {
        std::string url = standin::BaseUrl() + "/files/given.xml?_b=slow%3D4000";
        if (cases[i].reply != nullptr) {
            servers[i].reset(new FakeServer(cases[i].reply, false));
            url = servers[i]->Url("/api/rest/");
        }
        const std::wstring file = dir + L"\\reply" + std::to_wstring(i);
        threads.emplace_back([&, i, url, file] {
            CHttpThreadLimits outer(nullptr, HttpExchangeBound::kProgress, checkOf(cases[i].outer));
            {
                CHttpThreadLimits inner(nullptr, cases[i].bound, checkOf(cases[i].inner));
                outcomes[i] = Exchange(cases[i].operation, url, file);
                endedAt[i] = ::GetTickCount();
            }
            // The outer check again: while it says true, no exchange begins.
            laterOk[i] = Exchange(Operation::FetchToMemory, standin::BaseUrl() + "/files/given.xml", file + L"-later").ok;
        });
    }
    for (size_t i = 0; i < count; ++i) {
        if (servers[i]) servers[i]->Request();  // every exchange waits for its answer now
    }
    ::Sleep(300);
    const DWORD setAt = ::GetTickCount();
    giveUp = true;
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        const Outcome& o = outcomes[i];
        std::printf("[ give up  ] %-24s %s after %lu ms\n", cases[i].what, o.ok ? "whole" : "ended", o.ms);
        if (cases[i].givenUp) {
            EXPECT_FALSE(o.ok);
            EXPECT_FALSE(o.gotSomething) << o.got.size() << " bytes";
            EXPECT_LT(endedAt[i] - setAt, 1500u) << "the exchange went on after the check said to give up";
        } else if (cases[i].reply == nullptr) {
            EXPECT_TRUE(o.ok) << "after " << o.ms << " ms";
            EXPECT_TRUE(o.got == BodyOf(6000)) << o.got.size() << " bytes";
        } else {
            // A window's silent server: its bound ends it, not the check.
            EXPECT_FALSE(o.ok);
            EXPECT_GE(o.ms + 500, CHttpSocket::kShortExchangeLimitMs) << "given up though the check said false";
            EXPECT_LT(o.ms, CHttpSocket::kShortExchangeLimitMs + kSlackMs);
        }
        EXPECT_EQ(laterOk[i] != 0, cases[i].outer == Check::kFalse) << "the outer check after the inner one";
    }
    // The exchanges that the outer checks refused never reached the server: the slow answer and
    // the three later exchanges under an outer check that says false did.
    EXPECT_EQ(standin::RequestsMatching("/files/given.xml").size(), 4u);
    // This thread has no check: its requests go on.
    EXPECT_TRUE(Exchange(Operation::FetchToMemory, standin::BaseUrl() + "/files/given.xml", dir + L"\\mine").ok);
    testfiles::RemoveTree(dir);
}

// A window's wait inside a worker's work: the inner limits hold while they live, the outer ones
// come back after them, and an inner object without an abort event keeps the outer one's.
TEST(HttpThreadLimits, InnerLimitsTakeTheOuterOnesPlaceWhileTheyLive) {
    FakeServer inner(kReply, true, kTrickleMs);
    FakeServer outer(kReply, true, kTrickleMs);
    CScopedHandle abort(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Outcome whole, progress;
    std::thread worker([&] {
        CHttpThreadLimits work(abort.Get());
        {
            CHttpThreadLimits window(nullptr, HttpExchangeBound::kWhole);
            whole = Exchange(Operation::FetchToMemory, inner.Url("/1"), L"");
        }
        progress = Exchange(Operation::FetchToMemory, outer.Url("/2"), L"");
    });
    outer.Request();
    // Past the short limit while its answer still trickles in: a worker's request goes on.
    const DWORD began = ::GetTickCount();
    while (::GetTickCount() - began < CHttpSocket::kShortExchangeLimitMs + 1500) ::Sleep(100);
    const DWORD setAt = ::GetTickCount();
    ::SetEvent(abort.Get());
    worker.join();
    EXPECT_FALSE(whole.ok);
    EXPECT_LT(whole.ms, CHttpSocket::kShortExchangeLimitMs + kSlackMs);
    EXPECT_FALSE(progress.ok);
    EXPECT_GE(progress.ms, CHttpSocket::kShortExchangeLimitMs + 1500) << "the worker's request was cut by a clock";
    EXPECT_LT(::GetTickCount() - setAt, 1500u) << "the abort did not end the worker's request";
}

}  // namespace
