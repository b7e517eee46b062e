// One download job of the updater (server list, file list or one file) on a worker thread,
// reporting to a window by posted messages, and the locked queue of jobs.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "quill_thread.h"
#include "win_owners.h"

// Posted by a job to its notify window. wParam: low word = bytes since the last progress message,
// at most 0xFFFF (progress), or result code (done), high word = the job's kind; lParam = the job's
// Id(), never a pointer: any program can post these numbers, so the window looks the id up among
// the jobs it owns and takes what it needs from the job itself. Progress is posted only when the
// job's shown percentage changes (ProgressStepChanged); the bytes received so far are the job's
// Received().
constexpr UINT WM_JOB_PROGRESS = WM_USER + 100;
constexpr UINT WM_JOB_DONE = WM_USER + 101;

enum JobKind : int { kJobServerList = 0, kJobFileList = 1, kJobFile = 2 };

// Result codes of a run.
enum JobResult : DWORD {
    kJobOk = 0,
    kJobBadUrl = 1,
    kJobInternetFailed = 2,
    kJobRedirectFailed = 3,
    kJobRedirectUrlBad = 4,
    kJobNotHttp = 5,
    kJobHttpStatus = 6,
    kJobCreateFileFailed = 7,
    kJobCancelled = 8,
    kJobUrlWrong = 9,
    kJobWriteFailed = 10,
    kJobBodyShort = 11,
    kJobThreadFailed = 12,
};

// The text that goes with a result code.
std::wstring JobResultText(DWORD code);

// How long a server may stay silent (nothing of its reply arrives) before a job's run fails. A
// job waits for the server, not for the window, so only silence ends it: a reply that comes
// slowly, or begins late, is taken whole however long it takes.
constexpr DWORD kJobSilenceLimitMs = 30000;

class CInternetSession;

// The WinINet session of the updater's jobs ("PatchRun - MFC App", the system's access
// settings); throws CInternetException when it cannot be opened.
std::unique_ptr<CInternetSession> NewJobSession();

// Whether receiving moved a job from before to after bytes to another shown step: the first
// bytes, then the whole percentage of expectedLength, or, with no length expected, another 64 KiB.
bool ProgressStepChanged(uint64_t before, uint64_t after, DWORD expectedLength);

class CInetFile : public CQuillThread {
public:
    class CInetFileException {
    public:
        explicit CInetFileException(DWORD code) : code_(code) {}
        DWORD Code() const { return code_; }

    private:
        DWORD code_;
    };

    CInetFile();
    ~CInetFile() override;

    // Starts a run (after waiting for the previous one); false when no thread could take it.
    bool Start();
    // Asks the run to stop. It sees the request when the next bytes arrive; a run that waits
    // for a silent server sees it only when the server answers or the silence limit ends it.
    void Cancel() { cancel_ = true; }
    // Waits up to timeoutMs for the run to end; true when it has (or none was started).
    bool WaitForEnd(DWORD timeoutMs) { return WaitThread(timeoutMs); }
    // Removes what a run that was stopped before its end was acted on leaves behind: a list's
    // download (of no use unread), or the unfinished ".update" of a file that the run is still
    // writing (it may hold the file open: the file goes when it is closed).
    void RemoveStoppedOutput() const;
    std::wstring GetErrorText() const { return errorText_; }
    [[noreturn]] void ThrowError(DWORD code);

    // The local file a run writes: the target, with ".update" appended for a file job.
    std::wstring LocalFileName() const;

    // Set before Start and not changed while the job runs.
    bool statusCallback = false;
    int kind = kJobFile;
    std::wstring target;
    std::wstring displayName;
    std::wstring url;
    HWND notifyWindow = nullptr;
    std::wstring serverName;
    DWORD expectedLength = 0;
    bool Register = false;
    bool ZipFile = false;
    bool ForceOverwrite = false;
    bool Execute = false;
    std::wstring ExecutePar;
    // The session that the job's requests go through, shared by the jobs of one run (they run
    // one at a time) and outliving them; null: the job opens a session of its own.
    CInternetSession* session = nullptr;
    // How long the server may stay silent before the run fails (kJobSilenceLimitMs).
    DWORD silenceLimitMs = kJobSilenceLimitMs;

    int StartCount() const { return startCount_; }
    DWORD Received() const { return received_.load(); }
    // The job's number, unique in the process and never 0: what its messages carry.
    uint32_t Id() const { return id_; }
    // Whether the last run has ended, and its result code; set before WM_JOB_DONE is posted.
    bool HasEnded() const { return ended_.load(); }
    DWORD Result() const { return result_.load(); }

    // The session kind that the jobs open (see NewJobSession).
    class CInetFileSession;

protected:
    void Run() override;

private:
    DWORD Download();
    DWORD DownloadThrough(CInternetSession& through);
    void Post(UINT message, DWORD low);

    const uint32_t id_;
    std::wstring errorText_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> wroteFile_{false};  // the current run created its local file
    std::atomic<DWORD> result_{kJobOk};
    int startCount_ = 0;
    std::atomic<DWORD> received_{0};
};

// The job queue, in insertion order; it owns its jobs.
class CInetFiles {
public:
    CInetFiles() = default;
    ~CInetFiles();
    CInetFiles(const CInetFiles&) = delete;
    CInetFiles& operator=(const CInetFiles&) = delete;

    void Add(CInetFile* job);
    size_t GetCount();
    CInetFile* GetHead();
    // The queued job with that id, or null (a job that was never queued or is gone).
    CInetFile* Find(uint32_t id);
    // Takes every occurrence of the job out and deletes it (waiting for its run).
    void Remove(CInetFile* job);
    void Clear();
    // Stops every job and empties the queue without waiting for a silent server: each job is
    // asked to stop, those whose runs end within waitMs are deleted, and a job still waiting
    // then is given up, left to end with the process (its thread still uses it). What they
    // leave behind is removed (CInetFile::RemoveStoppedOutput). False when a job was given up:
    // the session it uses must then outlive the queue.
    bool StopAll(DWORD waitMs);

private:
    std::list<CInetFile*> jobs_;
    CSectionLock lock_;
};
