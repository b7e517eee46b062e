// A resolver that hangs, for the tests of what waits for a host name's look-up: while an object
// of this class lives, this program's look-ups (getaddrinfo, through the program's import
// table) of the name kHangingHost and of the names under it ("a.hang.invalid") do not answer until
// the object is destroyed (or the cap passes), and every other look-up (numeric ones too) goes to
// the system's resolver as before.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace testnet {

// The host name whose look-up hangs, it and the names under it (matched without regard to case).
extern const char kHangingHost[];

class HangingResolver {
public:
    // capMs: the longest that one look-up hangs (after it, the host is not found).
    explicit HangingResolver(DWORD capMs = 20000);
    // Lets every hanging look-up go (the host is not found) and puts the resolver back.
    ~HangingResolver();
    HangingResolver(const HangingResolver&) = delete;
    HangingResolver& operator=(const HangingResolver&) = delete;

    // Lets every hanging look-up go (the host is not found); later look-ups of the hanging names
    // are answered so at once, and still counted.
    void Release();
    // Whether the program's import of getaddrinfo could be replaced.
    bool Installed() const { return m_slot != nullptr; }
    // Look-ups of kHangingHost and the names under it that began so far.
    long Hung() const;

private:
    void** m_slot;    // the import table's entry
    void* m_original;
};

}  // namespace testnet
