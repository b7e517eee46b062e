// Host-name look-ups behind a resolver that hangs: the callers that give up on a name leave one
// look-up of it behind, not one each, a name that hangs holds no other, and callers that wait for
// the same name share its answer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hanging_resolver.h"
#include "host_lookup.h"
#include "message_pump.h"
#include "test_windows.h"

namespace {

// A name under the resolver's hanging one, its own for each test and index.
std::string HangingName(const char* test, int index) {
    return std::string(test) + std::to_string(index) + "." + testnet::kHangingHost;
}

HostLookupResult LookUp(const std::string& host, DWORD timeoutMs, std::vector<HostAddress>& found) {
    return LookUpHost(host, AF_INET, 0, timeoutMs, nullptr, found);
}

// Threads the system or the runtime may start meanwhile, beside those of the look-ups.
const int kOtherThreads = 2;

}  // namespace

// 200 callers that each give up on the same hanging name: one look-up of it runs, one thread.
// Many hanging names: one look-up of each runs, and callers that give up on them again start no
// more; none of them holds the look-up of another name, which the resolver answers at once. Once
// the resolver answers, the hanging look-ups end and their threads with them.
TEST(HostLookup, CallersThatGiveUpLeaveOneLookUpPerNameAndHoldNoOtherName) {
    std::vector<HostAddress> found;
    ASSERT_EQ(LookUp("localhost", INFINITE, found), HostLookupResult::kFound);  // the resolver's threads, if any
    const int before = testwindows::ProcessThreadCount();
    ASSERT_GT(before, 0);
    testnet::HangingResolver resolver;
    ASSERT_TRUE(resolver.Installed());
    const std::string name = HangingName("one", 0);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(LookUp(name, 1, found), HostLookupResult::kGaveUp) << i;
    EXPECT_LE(testwindows::ProcessThreadCount() - before, 1 + kOtherThreads);

    const int names = 50;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < names; ++i) {
            EXPECT_EQ(LookUp(HangingName("many", i), 1, found), HostLookupResult::kGaveUp) << round << " " << i;
        }
    }
    ASSERT_TRUE(testpump::PumpUntil([&] { return resolver.Hung() >= 1 + names; }, 10000))
        << "hanging names held the look-ups of others: " << resolver.Hung() << " began";
    EXPECT_EQ(resolver.Hung(), 1 + names);
    EXPECT_LE(testwindows::ProcessThreadCount() - before, 1 + names + kOtherThreads);
    EXPECT_EQ(LookUp("localhost", INFINITE, found), HostLookupResult::kFound);

    // The resolver answers: the hanging look-ups end.
    resolver.Release();
    EXPECT_EQ(LookUp(name, INFINITE, found), HostLookupResult::kNotFound);
    EXPECT_TRUE(testpump::PumpUntil([&] { return testwindows::ProcessThreadCount() <= before + kOtherThreads; }, 10000));
}

// Callers that wait for the same name at once share its look-up and its answer, also when one of
// them gives up meanwhile; callers of a name the resolver answers all get its addresses.
TEST(HostLookup, CallersOfOneNameShareItsLookUpAndItsAnswer) {
    testnet::HangingResolver resolver;
    ASSERT_TRUE(resolver.Installed());
    const std::string name = HangingName("shared", 0);
    const int callers = 6;
    std::vector<HostLookupResult> results(callers, HostLookupResult::kFound);
    std::vector<std::atomic<int>> asked(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            std::vector<HostAddress> found;
            // Asked while the caller waits: the first caller gives up at its second time.
            const auto stop = [&, i] { return ++asked[i] >= 2 && i == 0; };
            results[i] = LookUpHost(name, AF_INET, 0, INFINITE, stop, found);
        });
    }
    // Every caller waits (its stop has been asked twice), and the one look-up hangs.
    ASSERT_TRUE(testpump::PumpUntil(
        [&] {
            for (const std::atomic<int>& n : asked) {
                if (n < 2) return false;
            }
            return resolver.Hung() >= 1;
        },
        10000));
    resolver.Release();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results[0], HostLookupResult::kGaveUp);
    for (int i = 1; i < callers; ++i) EXPECT_EQ(results[i], HostLookupResult::kNotFound) << i;
    EXPECT_EQ(resolver.Hung(), 1);

    std::vector<std::vector<HostAddress>> answers(callers);
    threads.clear();
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] { results[i] = LookUpHost("localhost", AF_INET, 80, INFINITE, nullptr, answers[i]); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < callers; ++i) {
        ASSERT_EQ(results[i], HostLookupResult::kFound) << i;
        ASSERT_FALSE(answers[i].empty());
        const auto* address = reinterpret_cast<const sockaddr_in*>(&answers[i][0].address);
        EXPECT_EQ(address->sin_family, AF_INET);
        EXPECT_EQ(ntohs(address->sin_port), 80);
        EXPECT_EQ(address->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    }
}
