/*
 * Window searches take a std::function condition, which reaches the system's enumeration callback
 * through LPARAM. ProcessThreadCount counts the threads of this process from a Toolhelp thread
 * snapshot.
 */
#include "test_windows.h"

#include <tlhelp32.h>

namespace testwindows {

namespace {

// Carries the condition and the result through the LPARAM of the enumeration.
struct Search {
    const std::function<bool(HWND)>* accept;
    HWND found;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    if (!(*search->accept)(hwnd)) return TRUE;
    search->found = hwnd;
    // Returning FALSE stops the enumeration at the first accepted window.
    return FALSE;
}

}  // namespace

HWND FindTopLevel(const std::function<bool(HWND)>& accept, DWORD threadId) {
    Search search{&accept, nullptr};
    if (threadId != 0)
        ::EnumThreadWindows(threadId, Visit, reinterpret_cast<LPARAM>(&search));
    else
        ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int ProcessThreadCount() {
    // A thread snapshot lists the threads of every process, so they are filtered by owner below.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    // dwSize must be set before Thread32First, or the call fails.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

}  // namespace testwindows
