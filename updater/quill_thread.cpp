#include "quill_thread.h"

CQuillThread::CQuillThread() : idleEvent_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

CQuillThread::~CQuillThread() = default;

bool CQuillThread::QueueWork(LPTHREAD_START_ROUTINE routine, void* param) {
    // A run may wait long for a server: the pool is told, so that it does not hold other work
    // back for it.
    return QueueUserWorkItem(routine, param, WT_EXECUTELONGFUNCTION) != FALSE;
}

bool CQuillThread::StartThread() {
    if (started_.load()) return true;
    // Busy before the run is queued: a run that ends at once must find the event reset already,
    // or its "idle" signal would be overwritten and a waiter would wait for ever.
    ResetEvent(idleEvent_.Get());
    if (!QueueWork(&CQuillThread::ThreadRoutine, this)) {
        SetEvent(idleEvent_.Get());
        return false;
    }
    started_ = true;
    return true;
}

bool CQuillThread::WaitThread(DWORD timeoutMs) {
    if (idleEvent_.IsValid() && WaitForSingleObject(idleEvent_.Get(), timeoutMs) == WAIT_TIMEOUT) return false;
    // The run is over, and its thread touches nothing of this object any more.
    started_ = false;
    return true;
}

bool CQuillThread::IsBusy() const {
    return idleEvent_.IsValid() && WaitForSingleObject(idleEvent_.Get(), 0) == WAIT_TIMEOUT;
}

DWORD WINAPI CQuillThread::ThreadRoutine(void* param) {
    static_cast<CQuillThread*>(param)->RunAndSignal();
    return 0;
}

void CQuillThread::RunAndSignal() {
    // An exception must not cross the thread's entry, where it would end the program, and the
    // run is over either way: a waiter for the idle event must not wait for ever. The "idle" is
    // the last use of this object: once it is set, a waiter may delete it.
    try {
        Run();
    } catch (...) {}
    SetEvent(idleEvent_.Get());
}
