// The bounds of a short request: one that a window waits for ends within its time however its
// answer trickles in, a thread's abort event ends its requests, and the limits of a thread nest.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_server.h"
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
