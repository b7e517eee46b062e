// The download manager of the main window: the download items and their rows in
// "ListDownloadManage", the roads that start a download, the row icons (pause, resume, wait,
// delete), the download monitor, and the list kept in "Dmanage" across runs.
//
// The entries (item, thread, key) live under the shared lock; row i of the list shows entry i.
// Only the UI thread adds or removes entries and rows, so the two stay aligned; the monitor
// changes the items' statuses and texts under the lock and hands the rows' refresh to the UI
// thread. Nobody holds the lock across a request to the service or a wait for a thread: a start
// marks its entry "starting" (it holds a place meanwhile), asks for the URL unlocked, and finds
// its entry again by key, which a delete in between removes.
//
// Whenever a place is free (a download completes, fails, is paused or deleted, a start ends
// without a download, the limit grows) the monitor gives it, on its next pass, to the items that
// wait for one, first first: the "readying" ones, and the "failed" ones whose pause is over.
// A start that ends without a download leaves its item "failed": its row says so and its status
// icon starts it again; the monitor tries it again after a pause that doubles with each failure
// in a row, so that a failing service is not asked over and over.
// A track is in the list once while it is being downloaded: every road that adds an item leaves
// out a track that has an item which is not complete, and starts the track's "failed" item again
// instead of adding one.
#include "vela_main_form.h"

#include <algorithm>

#include "download_row.h"
#include "list_files.h"

namespace VelaUI {

namespace {

const DWORD kMonitorPeriodMs = 2000;
const ULONGLONG kFirstRetryPauseMs = 5000;
const ULONGLONG kLongestRetryPauseMs = 10 * 60 * 1000;

UIToolkit::CListUI* AsList(CControlUI* control) { return dynamic_cast<UIToolkit::CListUI*>(control); }

bool ShowsProgress(const std::wstring& status) {
    return status == DownloadStatus::Downloading || status == DownloadStatus::Complete ||
           status == DownloadStatus::Pause || status == DownloadStatus::Failed;
}

// How long the monitor leaves an item alone after its start failed failures times in a row.
ULONGLONG RetryPauseMs(unsigned failures) {
    ULONGLONG pause = kFirstRetryPauseMs;
    for (unsigned i = 1; i < failures && pause < kLongestRetryPauseMs; ++i) pause *= 2;
    return pause < kLongestRetryPauseMs ? pause : kLongestRetryPauseMs;
}

}  // namespace

// ---- Items and rows --------------------------------------------------------------------------

VelaMainForm::DownloadEntry* VelaMainForm::FindDownload(unsigned key) {
    for (DownloadEntry& entry : m_downloads) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void VelaMainForm::ForgetEndingDownload(unsigned key) {
    SharedGuard guard(m_sharedLock);
    m_endingDownloads.erase(std::remove_if(m_endingDownloads.begin(), m_endingDownloads.end(),
                                           [key](const DownloadEntry& entry) { return entry.key == key; }),
                            m_endingDownloads.end());
}

int VelaMainForm::RunningDownloadsLocked() const {
    int running = 0;
    for (const DownloadEntry& entry : m_downloads) {
        if (entry.thread || entry.starting) ++running;
    }
    return running;
}

int VelaMainForm::GetRunningDownloads() const {
    SharedGuard guard(const_cast<std::recursive_mutex&>(m_sharedLock));
    return RunningDownloadsLocked();
}

std::vector<DownloadItem> VelaMainForm::GetDownloadItems() const { return CopyDownloadItems(false); }

std::vector<DownloadItem> VelaMainForm::CopyDownloadItems(bool progressNow) const {
    SharedGuard guard(const_cast<std::recursive_mutex&>(m_sharedLock));
    std::vector<DownloadItem> items;
    items.reserve(m_downloads.size());
    for (const DownloadEntry& entry : m_downloads) {
        items.push_back(entry.item);
        // Only the copy learns where a running download stands: the entry stays as the monitor
        // left it, which handles the download's end as ever.
        if (progressNow && entry.thread) RefreshDownloadItem(items.back(), *entry.thread);
    }
    return items;
}

unsigned VelaMainForm::AppendDownload(const DownloadItem& item) {
    unsigned key = 0;
    {
        SharedGuard guard(m_sharedLock);
        DownloadEntry entry;
        entry.item = item;
        entry.key = m_nextDownloadKey++;
        key = entry.key;
        m_downloads.push_back(std::move(entry));
    }
    UIToolkit::CListContainerElementUI* row = AddDownloadRow(item);
    UIToolkit::CListUI* list = AsList(m_listDownloadManage);
    if (row != nullptr && (list == nullptr || !list->Add(row))) delete row;
    return key;
}

void VelaMainForm::AddDownloadItem(const TrackInfo& track) { AppendDownload(MakeDownloadItem(track)); }

unsigned VelaMainForm::AppendTrackDownload(const TrackInfo& track) {
    {
        SharedGuard guard(m_sharedLock);
        if (const DownloadEntry* held = UnfinishedDownloadLocked(track.TrackID)) {
            return held->item.Status == DownloadStatus::Failed ? held->key : 0;
        }
    }
    // Only the UI thread adds items: none of the track can come in between.
    return AppendDownload(MakeDownloadItem(track));
}

UIToolkit::CListContainerElementUI* VelaMainForm::AddDownloadRow(const DownloadItem& item) {
    size_t count = 0;
    {
        SharedGuard guard(m_sharedLock);
        count = m_downloads.size();
    }
    // Coloured by the item count, the new item counted.
    return MakeDownloadRow(item, count, m_listDownloadManage);
}

// ---- Starting --------------------------------------------------------------------------------

VelaMainForm::StartResult VelaMainForm::StartDownload(unsigned key, const TrackInfo* source, TrackInfo* record) {
    DownloadItem item;
    std::wstring folder;
    std::wstring trackName;
    {
        SharedGuard guard(m_sharedLock);
        const DownloadEntry* entry = FindDownload(key);
        if (entry == nullptr) return StartResult::Skipped;
        // An item keeps to the folder it ran in while the settings still name it.
        folder = DownloadFolderFor(entry->item, m_settings.chosenDownloadFolder, m_settings.downloadFolder);
        trackName = entry->item.TrackName;
    }
    // What the folder holds already, looked at outside the lock (the folder may be slow to answer).
    const std::vector<std::wstring> filesInFolder = DownloadFilesInFolder(folder, trackName);
    {
        SharedGuard guard(m_sharedLock);
        DownloadEntry* entry = FindDownload(key);
        if (entry == nullptr || entry->thread || entry->starting) return StartResult::Skipped;
        if (RunningDownloadsLocked() >= m_settings.downloadLimit) return StartResult::NoPlace;
        entry->starting = true;
        // The item keeps its file across pauses and restarts; no other track's item gets it, nor
        // any item that may still write it (a deleted one's too), and a new item does not take
        // over a file or part that the folder already holds.
        std::vector<const DownloadItem*> others;
        std::vector<const DownloadItem*> writing;
        for (const DownloadEntry& other : m_downloads) {
            if (&other == entry) continue;
            others.push_back(&other.item);
            if (other.thread || other.starting) writing.push_back(&other.item);
        }
        for (const DownloadEntry& ending : m_endingDownloads) writing.push_back(&ending.item);
        entry->item.FileName = ChooseDownloadName(entry->item, others, folder, filesInFolder, writing);
        entry->item.FilePath = folder;
        item = entry->item;
    }
    // The request holds the reply file "download" from writing to reading, so the monitor's
    // start and the UI thread's never read each other's reply; the monitor's gives way to the
    // window's and asks again after it, so that the window never waits behind it.
    const std::wstring url = RequestDownloadUrl(item.TrackID);
    std::shared_ptr<CDownloadThread> thread;
    TrackInfo started;
    if (!url.empty()) {
        started = DownloadTrackRecord(source, item, url, folder);
        thread = std::make_shared<CDownloadThread>();
        if (!thread->Start(started)) thread.reset();
    }
    StartResult result = StartResult::Skipped;  // the item was deleted meanwhile
    {
        SharedGuard guard(m_sharedLock);
        if (DownloadEntry* entry = FindDownload(key)) {
            entry->starting = false;
            if (thread) {
                entry->thread = thread;
                entry->item.Status = DownloadStatus::Downloading;
                ShowDownloadStarted(entry->item);
                entry->failedStarts = 0;
                result = StartResult::Started;
            } else {
                // The place it held is free again, for the monitor to give on.
                entry->item.Status = DownloadStatus::Failed;
                entry->item.Speed = kDownloadSpeedStartFailed;
                ++entry->failedStarts;
                entry->retryAt = ::GetTickCount64() + RetryPauseMs(entry->failedStarts);
                result = StartResult::Failed;
            }
        }
    }
    if (result == StartResult::Skipped) {
        // Deleted meanwhile: its place is free, and its file's name once its thread has ended.
        if (thread) thread->Stop();
        ForgetEndingDownload(key);
    }
    if (result == StartResult::Started && record != nullptr) *record = started;
    return result;
}

VelaMainForm::StartResult VelaMainForm::StartForUser(unsigned key, const TrackInfo* source, TrackInfo* record) {
    const StartResult result = StartDownload(key, source, record);
    if (result == StartResult::NoPlace) {
        SharedGuard guard(m_sharedLock);
        if (DownloadEntry* entry = FindDownload(key)) {
            const std::wstring& status = entry->item.Status;
            if (status == DownloadStatus::Pause) {
                entry->item.Status = DownloadStatus::Waiting;
            } else if (status == DownloadStatus::Failed) {
                entry->item.Status = DownloadStatus::Readying;
            }
        }
    }
    ShowDownloadRow(key);
    return result;
}

void VelaMainForm::ShowDownloadRow(unsigned key) {
    int index = -1;
    DownloadItem item;
    {
        SharedGuard guard(m_sharedLock);
        for (size_t i = 0; i < m_downloads.size(); ++i) {
            if (m_downloads[i].key != key) continue;
            index = static_cast<int>(i);
            item = m_downloads[i].item;
            break;
        }
    }
    UIToolkit::CListUI* list = AsList(m_listDownloadManage);
    if (index < 0 || list == nullptr) return;
    // Only this thread adds or removes rows: row index shows the entry found there.
    CControlUI* row = list->GetItemAt(index);
    ShowDownloadProgress(row, item);
    SetDownloadRowStatusIcon(row, item.Status);
}

int VelaMainForm::DownloadCurrent() {
    TrackInfo track;
    {
        SharedGuard guard(m_sharedLock);
        const PlayListInfo* playlist = m_currentPlayList;
        if (playlist == nullptr || !playlist->HasTrack(playlist->currentIndex)) return 0;
        track = playlist->tracks[static_cast<size_t>(playlist->currentIndex)];
    }
    // A track that is in the list already, not complete, is not added again (a failed item of it
    // starts again); the button is done with it all the same.
    const unsigned key = AppendTrackDownload(track);
    if (key != 0 && StartForUser(key, &track) == StartResult::NoPlace) return 0;  // waits for a place
    // Also when no URL came back; playback enables it again for the next track.
    if (m_btnToDown != nullptr) m_btnToDown->SetEnabled(false);
    return 0;
}

int VelaMainForm::DownloadWebTracks() {
    TrackInfo track;
    {
        std::lock_guard<std::recursive_mutex> lists(WebListsLock());  // the page's bridge writes it
        if (WebDownloadList.empty()) return 0;
        track = WebDownloadList.front();
    }
    if (const unsigned key = AppendTrackDownload(track)) StartForUser(key, &track);
    return 0;
}

const VelaMainForm::DownloadEntry* VelaMainForm::UnfinishedDownloadLocked(const std::wstring& trackId) const {
    for (const DownloadEntry& entry : m_downloads) {
        if (entry.item.TrackID == trackId && entry.item.Status != DownloadStatus::Complete) return &entry;
    }
    return nullptr;
}

// Where a track record lives: its playlist's table index and row, or -1 when it is no playlist's
// own (the caller's copy). Only addresses are compared, nothing is read (shared lock held).
void VelaMainForm::LocateTrackLocked(const TrackInfo* track, int& playList, int& row) const {
    playList = -1;
    row = -1;
    std::less<const TrackInfo*> before;
    for (size_t i = 0; i < m_playLists.size(); ++i) {
        const std::vector<TrackInfo>& tracks = m_playLists[i]->tracks;
        if (tracks.empty() || before(track, tracks.data()) || !before(track, tracks.data() + tracks.size())) continue;
        playList = static_cast<int>(i);
        row = static_cast<int>(track - tracks.data());
        return;
    }
}

int VelaMainForm::DownloadTrack(TrackInfo& track) {
    int playList = -1;
    int row = -1;
    {
        SharedGuard guard(m_sharedLock);
        LocateTrackLocked(&track, playList, row);
    }
    if (playList >= 0) {
        DownloadPlayListRow(playList, row);
        return 0;
    }
    // The caller's own record.
    const TrackInfo source = track;
    TrackInfo record;
    if (StartTrackDownload(source, record)) NoteDownloadIn(track, record);
    return 0;
}

void VelaMainForm::DownloadPlayListRow(int playList, int row) {
    TrackInfo source;
    {
        SharedGuard guard(m_sharedLock);
        const PlayListInfo* playlist = GetPlayList(playList);
        if (playlist == nullptr || !playlist->HasTrack(row)) return;
        source = playlist->tracks[static_cast<size_t>(row)];
    }
    TrackInfo record;
    if (!StartTrackDownload(source, record)) return;
    // The request left the lock free: the playlist may have changed since, and with it the place
    // of its own record of the track, which playback reads. It is found again.
    SharedGuard guard(m_sharedLock);
    PlayListInfo* playlist = GetPlayList(playList);
    if (playlist == nullptr) return;
    TrackInfo* target = nullptr;
    if (playlist->HasTrack(row) && playlist->tracks[static_cast<size_t>(row)].TrackID == source.TrackID) {
        target = &playlist->tracks[static_cast<size_t>(row)];
    } else {
        for (TrackInfo& other : playlist->tracks) {
            if (other.TrackID == source.TrackID) {
                target = &other;
                break;
            }
        }
    }
    if (target != nullptr) NoteDownloadIn(*target, record);
}

bool VelaMainForm::StartTrackDownload(const TrackInfo& source, TrackInfo& record) {
    const unsigned key = AppendTrackDownload(source);
    return key != 0 && StartForUser(key, &source, &record) == StartResult::Started;
}

void VelaMainForm::NoteDownloadIn(TrackInfo& target, const TrackInfo& record) {
    target.FileURL = record.FileURL;
    target.FilePath = record.FilePath;
    target.FileName = record.FileName;
    target.IsDownloading = true;
}

bool VelaMainForm::StartWaitingDownloads() {
    std::vector<unsigned> tried;
    bool triedAny = false;
    for (;;) {
        unsigned key = 0;
        {
            SharedGuard guard(m_sharedLock);
            if (RunningDownloadsLocked() >= m_settings.downloadLimit) return triedAny;
            const ULONGLONG now = ::GetTickCount64();
            for (const DownloadEntry& entry : m_downloads) {
                if (entry.thread || entry.starting || std::find(tried.begin(), tried.end(), entry.key) != tried.end()) {
                    continue;
                }
                const std::wstring& status = entry.item.Status;
                if (status == DownloadStatus::Readying || (status == DownloadStatus::Failed && now >= entry.retryAt)) {
                    key = entry.key;
                    break;
                }
            }
        }
        if (key == 0 || m_closing) return triedAny;
        tried.push_back(key);
        const StartResult result = StartDownload(key, nullptr);
        if (result == StartResult::NoPlace) return triedAny;
        if (result != StartResult::Skipped) triedAny = true;
    }
}

// ---- Row clicks ------------------------------------------------------------------------------

int VelaMainForm::OnDownloadRowClick(UINotify& msg) {
    const int row = static_cast<int>(msg.lParam);
    if (row < 0) return 0;
    if (msg.wParam == kRowStatusIcon) {
        OnDownloadStatusClick(row);
    } else if (msg.wParam == kRowDeleteIcon) {
        DeleteDownload(row);
    }
    return 0;
}

void VelaMainForm::OnDownloadStatusClick(int row) {
    std::wstring status;
    unsigned key = 0;
    std::shared_ptr<CDownloadThread> paused;
    {
        SharedGuard guard(m_sharedLock);
        if (row >= static_cast<int>(m_downloads.size())) return;
        DownloadEntry& entry = m_downloads[static_cast<size_t>(row)];
        status = entry.item.Status;
        key = entry.key;
        if (status == DownloadStatus::Downloading) {
            if (entry.starting) return;  // its start is still asking for the URL
            paused = std::move(entry.thread);
            entry.item.Status = DownloadStatus::Pause;
            ShowDownloadStill(entry.item);
        }
    }
    if (status == DownloadStatus::Downloading) {
        if (paused) paused->Stop();  // the part file stays for the resume
        ShowDownloadRow(key);
    } else if (status == DownloadStatus::Pause || status == DownloadStatus::Waiting ||
               status == DownloadStatus::Failed) {
        StartForUser(key, nullptr);
    }
}

void VelaMainForm::DeleteDownload(int row) {
    m_downloadMonitorOn = false;
    std::shared_ptr<CDownloadThread> thread;
    unsigned key = 0;
    bool removed = false;
    {
        SharedGuard guard(m_sharedLock);
        if (row < static_cast<int>(m_downloads.size())) {
            DownloadEntry& entry = m_downloads[static_cast<size_t>(row)];
            key = entry.key;
            // Its start (which forgets it when it ends) or its thread may still write its file.
            if (entry.starting || entry.thread) {
                DownloadEntry ending;
                ending.key = key;
                ending.item = entry.item;
                m_endingDownloads.push_back(std::move(ending));
            }
            thread = std::move(entry.thread);
            m_downloads.erase(m_downloads.begin() + row);
            removed = true;
        }
    }
    if (removed) {
        if (UIToolkit::CListUI* list = AsList(m_listDownloadManage)) list->RemoveAt(row);
    }
    m_downloadMonitorOn = true;
    // The file, whole or in parts, stays on disk.
    if (thread) {
        thread->Stop();
        ForgetEndingDownload(key);
    }
}

// ---- The monitor -----------------------------------------------------------------------------

unsigned VelaMainForm::DownloadMonitorThread(FormWorker& worker) {
    while (::WaitForSingleObject(worker.StopEvent(), kMonitorPeriodMs) == WAIT_TIMEOUT) {
        if (m_closing) break;
        if (m_downloadMonitorOn) MonitorDownloads();
    }
    return 0;
}

void VelaMainForm::MonitorDownloads() {
    std::vector<std::shared_ptr<CDownloadThread>> ended;
    bool running = false;
    {
        SharedGuard guard(m_sharedLock);
        for (DownloadEntry& entry : m_downloads) {
            if (entry.item.Status != DownloadStatus::Downloading || !entry.thread) continue;
            running = true;
            // A finished download is "complete"; a failed one is "pause", resumable from its
            // part file. Either frees its place.
            if (RefreshDownloadItem(entry.item, *entry.thread) != DownloadOutcome::Running) {
                ended.push_back(std::move(entry.thread));
            }
        }
    }
    for (auto& thread : ended) thread->Stop();
    const bool tried = StartWaitingDownloads();
    if (running || tried) RunOnUiThread([this] { ShowDownloadRows(); });
}

void VelaMainForm::ShowDownloadRows() {
    const std::vector<DownloadItem> items = GetDownloadItems();
    UIToolkit::CListUI* list = AsList(m_listDownloadManage);
    if (list == nullptr) return;
    for (size_t i = 0; i < items.size(); ++i) {
        CControlUI* row = list->GetItemAt(static_cast<int>(i));
        if (row == nullptr || !ShowsProgress(items[i].Status)) continue;
        ShowDownloadProgress(row, items[i]);
        SetDownloadRowStatusIcon(row, items[i].Status);
    }
}

void VelaMainForm::StopDownloadThreads() {
    std::vector<std::shared_ptr<CDownloadThread>> threads;
    {
        SharedGuard guard(m_sharedLock);
        for (DownloadEntry& entry : m_downloads) {
            if (!entry.thread) continue;
            // The list kept for the next run tells where each download stood when it stopped
            // (a download may have gone on, or ended, since the monitor's last pass).
            RefreshDownloadItem(entry.item, *entry.thread);
            threads.push_back(std::move(entry.thread));
        }
    }
    for (auto& thread : threads) thread->Stop();
}

// ---- "Dmanage" -------------------------------------------------------------------------------

bool VelaMainForm::SaveDownloadList(const std::wstring& path) { return SaveDownloadItemsTo(path, GetDownloadItems()); }

bool VelaMainForm::SaveDownloadItemsTo(const std::wstring& path, const std::vector<DownloadItem>& items) {
    // A list that could not be read in full at the start stays as it is while the list is empty;
    // before another list takes its place, its bytes are set aside.
    if (m_downloadListUnread && items.empty()) return true;
    return KeepUnreadListFile(path, m_downloadListUnread) && SaveDownloadItems(path, items);
}

void VelaMainForm::SaveDownloadList() {
    SaveDownloadList(m_dataFolder + L"\\" + kDownloadListFileName);
    SharedGuard guard(m_sharedLock);
    m_downloads.clear();
}

bool VelaMainForm::SaveDownloadListNow() {
    return SaveDownloadItemsTo(m_dataFolder + L"\\" + kDownloadListFileName, CopyDownloadItems(true));
}

bool VelaMainForm::LoadDownloadList(const std::wstring& name) {
    std::vector<DownloadItem> items;
    const bool loaded = LoadDownloadItems(m_dataFolder + L"\\" + name, items);
    m_downloadListUnread = !loaded;
    for (DownloadItem& item : items) {
        // Read back "waiting": a whole file is shown complete, anything else as standing still.
        SettleReadBackItem(item);
        AppendDownload(item);
    }
    return loaded;
}

}  // namespace VelaUI
