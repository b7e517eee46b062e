/*
 * Runs one track's HTTP download on a worker thread and turns the downloader's counters into
 * progress text. Start creates a fresh downloader and marks the state Running before the thread
 * runs. Run ends in Completed, or in Failed with a failure kind. Stop stops the downloader, stops
 * the thread and only then deletes the downloader. The getters read the pointer under
 * m_downloadLock, so they give zeros once it is gone.
 */
#include "download_thread.h"

#include "win_files.h"

std::wstring FormatDownloadProgress(bool completed, unsigned downloaded, unsigned total) {
    if (completed) return L"\u5DF2\u5B8C\u6210";  // "已完成"
    if (total == 0) return L"0%";
    // The product is widened to 64 bits so downloaded*100 cannot wrap. The added 1 shows a started
    // download as at least 1%: 0 of 1000 bytes gives 1%, 999 of 1000 gives 100%, and 1000 of 1000
    // gives 101%, capped below.
    unsigned long long percent = static_cast<unsigned long long>(downloaded) * 100 / total + 1;
    if (percent > 100) percent = 100;
    return std::to_wstring(percent) + L"%";
}

CDownloadThread::~CDownloadThread() { Stop(); }

bool CDownloadThread::Start(TrackInfo track) {
    if (IsRunning()) return false;
    m_track = std::move(track);
    {
        CSectionGuard hold(m_downloadLock);
        m_download.reset(new CHttpDownload());
    }
    // Both are set before the thread starts, so a caller polling right after Start sees Running,
    // not the last outcome.
    m_failure.store(DownloadFailure::None);
    m_state.store(DownloadState::Running);
    if (CVelaThread::Start()) return true;
    m_failure.store(DownloadFailure::Transfer);
    m_state.store(DownloadState::Failed);
    return false;
}

unsigned CDownloadThread::Run() {
    const std::wstring& url = m_track.FileURL;
    const std::wstring& folder = m_track.FilePath;
    const std::wstring& name = m_track.FileName;
    std::wstring target = folder;
    // A backslash goes between folder and name unless the folder is empty or already ends in a
    // separator.
    if (!target.empty() && target.back() != L'\\' && target.back() != L'/') target += L'\\';
    target += name;
    bool done = false;
    bool filesFailed = false;
    bool folderRefused = false;
    if (!url.empty() && !name.empty()) {
        CHttpDownload* download;
        {
            CSectionGuard hold(m_downloadLock);
            download = m_download.get();
        }
        // Stop deletes the downloader only after this thread ended.
        int fileSize = 0;
        done = download && download->HttpDownload(url, target, fileSize, std::string(), 0, 1);
        filesFailed = !done && download && download->FilesFailed();
        folderRefused = filesFailed && download->FolderRefused();
    }
    if (!done) {
        DownloadFailure failure = DownloadFailure::Transfer;
        // Only file-side failures are told apart: a missing folder first, then a refused folder
        // against an unwritten file. A network failure, or an empty URL or name, stays Transfer.
        if (filesFailed) {
            if (!FolderExists(folder)) {
                failure = DownloadFailure::FolderMissing;
            } else {
                failure = folderRefused ? DownloadFailure::CannotWrite : DownloadFailure::FileNotWritten;
            }
        }
        m_failure.store(failure);
    }
    m_state.store(done ? DownloadState::Completed : DownloadState::Failed);
    return 0;
}

bool CDownloadThread::Stop() {
    {
        CSectionGuard hold(m_downloadLock);
        if (m_download) m_download->Stop();
    }
    // The lock is released before the thread is stopped, because Run takes the same lock as it
    // begins.
    bool stopped = CVelaThread::Stop();
    CSectionGuard hold(m_downloadLock);
    m_download.reset();
    return stopped;
}

bool CDownloadThread::GetSpeed(int& kilobytesPerSecond) const {
    CSectionGuard hold(m_downloadLock);
    kilobytesPerSecond = 0;
    if (m_download) m_download->GetSpeed(kilobytesPerSecond);
    return true;
}

bool CDownloadThread::GetDownloadedBytes(unsigned& bytes) const {
    CSectionGuard hold(m_downloadLock);
    int downloaded = 0;
    if (m_download) m_download->GetDownloadedBytes(downloaded);
    bytes = downloaded > 0 ? static_cast<unsigned>(downloaded) : 0;
    return true;
}

bool CDownloadThread::GetTotalBytes(unsigned& bytes) const {
    CSectionGuard hold(m_downloadLock);
    int total = m_download ? m_download->GetFileSize() : 0;
    bytes = total > 0 ? static_cast<unsigned>(total) : 0;
    return true;
}

bool CDownloadThread::GetProgressText(std::wstring& text) const {
    unsigned downloaded = 0;
    unsigned total = 0;
    GetTotalBytes(total);
    GetDownloadedBytes(downloaded);
    text = FormatDownloadProgress(GetState() == DownloadState::Completed, downloaded, total);
    return true;
}
