// Host-name look-ups that a caller can stop waiting for. The system's resolver cannot be told
// how long to try (Wine's GetAddrInfoExW ignores its time-out and cannot cancel), and one that
// hangs must not hold a window or a worker's stop: a name is looked up on a short-lived thread
// of its own, which owns everything it works with, so that the caller may leave it behind.
// A resolver that hangs must not pile such threads up either: the callers of a name share the
// one look-up of it that runs. Names do not wait for each other: one that hangs holds no other.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// One address of a host, as a socket of its kind is made and connected to it.
struct HostAddress {
    int family = AF_UNSPEC;
    int socketType = 0;
    int protocol = 0;
    sockaddr_storage address = {};
    int length = 0;  // of address
};

enum class HostLookupResult {
    kFound,     // at least one address
    kNotFound,  // the resolver answered: no such host (or it failed)
    kGaveUp,    // the wait ended first (its time ran out, or stop said so)
};

// The stream addresses of host (a name, or a numeric address, which needs no look-up) for the
// family (AF_INET, AF_UNSPEC) and port (0: none), in the resolver's order. A name's look-up is
// waited for at most timeoutMs (INFINITE: no limit) and until stop (may be empty), asked every
// few tens of milliseconds, returns true. Callers that ask for the same name (case aside), family
// and port while its look-up runs wait for that look-up and share its answer; a caller that gives
// up leaves it running for the others (and for itself, when it asks again).
HostLookupResult LookUpHost(const std::string& host, int family, unsigned short port, DWORD timeoutMs,
                            const std::function<bool()>& stop, std::vector<HostAddress>& found);
