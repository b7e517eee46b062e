#include "host_lookup.h"

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "win_owners.h"

namespace {

// How often a wait for a look-up asks whether to stop.
const DWORD kStopCheckMs = 50;

// One look-up and its outcome. Shared by the caller and the look-up's thread: whichever lets go
// of it last frees it, so a caller that stops waiting leaves nothing the thread still uses.
struct Lookup {
    std::string host;
    std::string service;
    addrinfo hints = {};
    HostLookupResult result = HostLookupResult::kNotFound;
    std::vector<HostAddress> found;
    CScopedHandle done;
};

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

// Whether the look-up ended before the time or the stop.
bool AwaitLookup(HANDLE done, DWORD timeoutMs, const std::function<bool()>& stop) {
    const DWORD began = ::GetTickCount();
    for (;;) {
        if (stop && stop()) return false;
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD spent = ::GetTickCount() - began;
            if (spent >= timeoutMs) return false;
            wait = timeoutMs - spent;
        }
        if (stop && wait > kStopCheckMs) wait = kStopCheckMs;
        const DWORD woke = ::WaitForSingleObject(done, wait);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_TIMEOUT) return false;
    }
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
    if (lookup->result != HostLookupResult::kFound) {
        if (stop && stop()) return HostLookupResult::kGaveUp;
        lookup->done.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        bool detached = false;
        if (lookup->done.IsValid()) {
            try {
                std::thread([lookup] {
                    Resolve(*lookup);
                    ::SetEvent(lookup->done.Get());
                }).detach();
                detached = true;
            } catch (const std::system_error&) {
                // No thread to spare: the look-up runs here, unbounded, as a plain one would.
            }
        }
        if (!detached) {
            Resolve(*lookup);
        } else if (!AwaitLookup(lookup->done.Get(), timeoutMs, stop)) {
            return HostLookupResult::kGaveUp;
        }
    }
    found = lookup->found;
    return lookup->result;
}
