#include "host_lookup.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// How often a wait for a look-up asks whether to stop.
const DWORD kStopCheckMs = 50;

// One look-up and its outcome. Shared by its thread and every caller that waits for it: whichever
// lets go of it last frees it, so a caller that stops waiting leaves nothing the thread still uses.
// The thread writes the outcome before it marks the look-up done; callers read it after.
struct Lookup {
    std::string key;
    std::string host;
    std::string service;
    addrinfo hints = {};
    HostLookupResult result = HostLookupResult::kNotFound;
    std::vector<HostAddress> found;
    bool done = false;  // under the look-ups' lock
};

// The look-ups that run, one for each name (with its family and port).
struct RunningLookups {
    std::mutex lock;
    std::condition_variable ended;  // a look-up has ended: its answer is there
    std::map<std::string, std::shared_ptr<Lookup>> byKey;
};

// Made once and never freed: a look-up's thread may still end while the program exits.
RunningLookups& Running() {
    static RunningLookups* running = new RunningLookups;
    return *running;
}

void Resolve(Lookup& lookup) {
    addrinfo* list = nullptr;
    if (getaddrinfo(lookup.host.c_str(), lookup.service.empty() ? nullptr : lookup.service.c_str(), &lookup.hints,
                    &list) != 0) {
        return;
    }
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        HostAddress address;
        address.family = a->ai_family;
        address.socketType = a->ai_socktype;
        address.protocol = a->ai_protocol;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = static_cast<int>(a->ai_addrlen);
        lookup.found.push_back(address);
    }
    freeaddrinfo(list);
    if (!lookup.found.empty()) lookup.result = HostLookupResult::kFound;
}

// The look-up's thread: resolves, then hands the answer to whoever waits; the name's next caller
// starts a look-up of its own.
void RunLookup(const std::shared_ptr<Lookup>& lookup) {
    Resolve(*lookup);
    RunningLookups& running = Running();
    {
        std::lock_guard<std::mutex> held(running.lock);
        lookup->done = true;
        const auto it = running.byKey.find(lookup->key);
        if (it != running.byKey.end() && it->second == lookup) running.byKey.erase(it);
    }
    running.ended.notify_all();
}

// Waits (the look-ups' lock held by held) until ready() holds: false when the time from began ran
// out or stop said so first. stop is asked without the lock.
template <typename Ready>
bool AwaitRunning(std::unique_lock<std::mutex>& held, Ready ready, DWORD began, DWORD timeoutMs,
                  const std::function<bool()>& stop) {
    for (;;) {
        if (ready()) return true;
        if (stop) {
            held.unlock();
            const bool stopped = stop();
            held.lock();
            if (stopped) return false;
            if (ready()) return true;
        }
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = ::GetTickCount() - began;
            if (spent >= timeoutMs) return false;
            wait = timeoutMs - spent;
        }
        if (stop && wait > kStopCheckMs) wait = kStopCheckMs;
        if (wait == INFINITE) {
            Running().ended.wait(held);
        } else {
            Running().ended.wait_for(held, std::chrono::milliseconds(wait));
        }
    }
}

std::string LookupKey(const std::string& host, int family, const std::string& service) {
    std::string key;
    for (char c : host) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key + '|' + std::to_string(family) + '|' + service;
}

}  // namespace

HostLookupResult LookUpHost(const std::string& host, int family, unsigned short port, DWORD timeoutMs,
                            const std::function<bool()>& stop, std::vector<HostAddress>& found) {
    found.clear();
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    if (port != 0) lookup->service = std::to_string(port);
    lookup->hints.ai_family = family;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_protocol = IPPROTO_TCP;

    // A numeric address is read as it is, with no resolver behind it.
    lookup->hints.ai_flags = AI_NUMERICHOST;
    Resolve(*lookup);
    lookup->hints.ai_flags = 0;
    if (lookup->result == HostLookupResult::kFound) {
        found = lookup->found;
        return lookup->result;
    }
    if (stop && stop()) return HostLookupResult::kGaveUp;
    const DWORD began = ::GetTickCount();
    lookup->key = LookupKey(host, family, lookup->service);
    RunningLookups& running = Running();
    std::unique_lock<std::mutex> held(running.lock);
    // The name's look-up that runs already is waited for; else one starts at once.
    const auto it = running.byKey.find(lookup->key);
    if (it != running.byKey.end()) {
        lookup = it->second;
    } else {
        running.byKey[lookup->key] = lookup;
        try {
            std::thread([lookup] { RunLookup(lookup); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the look-up runs here, unbounded, as a plain one would.
            running.byKey.erase(lookup->key);
            held.unlock();
            Resolve(*lookup);
            found = lookup->found;
            return lookup->result;
        }
    }
    if (!AwaitRunning(held, [&] { return lookup->done; }, began, timeoutMs, stop)) return HostLookupResult::kGaveUp;
    found = lookup->found;
    return lookup->result;
}
