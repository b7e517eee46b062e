// Base class of the updater's workers: one run of Run() at a time, on a thread of the process's
// pool; an idle event reads "busy" from the moment a start is asked for until Run() has returned
// or thrown (an exception ends only the run, never the program).
#pragma once

#include <windows.h>

#include <atomic>

#include "win_owners.h"

class CQuillThread {
public:
    CQuillThread();
    virtual ~CQuillThread();
    CQuillThread(const CQuillThread&) = delete;
    CQuillThread& operator=(const CQuillThread&) = delete;

    // True when a run is under way or waiting for its WaitThread afterwards.
    bool StartThread();
    // Waits for the current run to end; true then. False when the run had not ended within
    // timeoutMs (it is left as it was).
    bool WaitThread(DWORD timeoutMs = INFINITE);
    // True while a run is under way (the idle event is reset).
    bool IsBusy() const;

protected:
    virtual void Run() = 0;
    // Hands the run to a thread of the pool; a separate step so that a failed start can be
    // exercised. A pooled thread that has ended a run takes the next at once, where creating a
    // thread for each costs milliseconds.
    virtual bool QueueWork(LPTHREAD_START_ROUTINE routine, void* param);

private:
    static DWORD WINAPI ThreadRoutine(void* param);
    void RunAndSignal();

    std::atomic<bool> started_{false};
    CScopedHandle idleEvent_;
};
