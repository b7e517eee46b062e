// The signed-in user's online playlists: asked from the service right after sign-in, shown
// under the tree group "我的播放列表" after the local playlists, and taken away at sign-out.
// They are read-only and never saved.
//
// The service is asked on the online worker, while the window waits disabled with its loading
// text and keeps painting and answering. Its answers reach the tree on the UI thread, each for
// the online group of one round: a sign-out or a new sign-in begins a new round, and answers for
// an older one are dropped. What could not be had (the playlists, or a playlist's tracks) is told
// when the window waits no more, its node says so, and a click on it asks again.
#include "vela_main_form.h"

#include <algorithm>
#include <memory>

#include "account.h"
#include "http_fetch.h"
#include "info_tips_form.h"
#include "online_playlists.h"
#include "rest_request.h"

namespace VelaUI {

namespace {

const wchar_t kOnlineGroupText[] = L"我的播放列表";
const wchar_t kLoadingUserText[] = L"用户信息加载中";
const wchar_t kPlayListsUnreadText[] = L"未能获取您的在线播放列表,请点击\"我的播放列表\"重试";
const wchar_t kGroupUnreadTip[] = L"在线播放列表未能获取,点击重试";
const wchar_t kTracksUnreadTip[] = L"歌曲未能获取,点击重试";

std::wstring TracksUnreadText(const std::vector<const PlayListInfo*>& unread) {
    if (unread.size() == 1) return L"未能获取播放列表\"" + unread[0]->meta.PlayListTitle + L"\"的歌曲,请点击该列表重试";
    return L"有" + std::to_wstring(unread.size()) + L"个播放列表的歌曲未能获取,请点击列表重试";
}

// The body of a one-parameter REST call (the value is percent-encoded in the URL and signed as
// it is); null when nothing came.
std::unique_ptr<char[]> FetchRest(const char* method, const char* paramName, const std::wstring& value) {
    HttpPost request;
    char* body = nullptr;
    if (!request.FetchToMemory(BuildRestWithParam(method, paramName, value).url, body)) body = nullptr;
    return std::unique_ptr<char[]>(body);
}

}  // namespace

bool VelaMainForm::RequestUserPlayLists(const std::wstring& userId, std::vector<PlayListMeta>& lists) {
    const std::unique_ptr<char[]> body = FetchRest(RestMethod::GetPalyList, "u_uid", userId);
    return ParseUserPlayLists(body.get(), lists);
}

bool VelaMainForm::RequestPlayListTracks(std::wstring playListId, std::vector<TrackInfo>& tracks) {
    const std::unique_ptr<char[]> body = FetchRest(RestMethod::GetPlayListTracks, "pl_id", playListId);
    return ParsePlayListTracks(body.get(), tracks);
}

// ---- UI thread -------------------------------------------------------------------------------

int VelaMainForm::LoadOnlinePlayLists() {
    if (m_closing) return 0;
    // Asked again (message 1097, another sign-in): the playlists are built anew rather than twice.
    RemoveOnlinePlayLists();
    if (m_tree != nullptr) m_nodeOnline = m_tree->AddNode(kOnlineGroupText, L"", nullptr);
    MarkShownPlayList();  // the new rows leave the tree's mark where the shown list is
    if (m_nodeOnline == nullptr) {
        if (m_textUserName != nullptr) {
            m_textUserName->SetText(Account.UserName.c_str());
            m_textUserName->Invalidate();
        }
        return 0;
    }
    // The group shows at once, empty until the playlists come (and empty when the user has none).
    m_onlineGroupUnread = true;
    OnlineJob job;
    job.userId = Account.UserID;
    QueueOnlineJob(std::move(job));
    return 0;
}

void VelaMainForm::QueueOnlineJob(OnlineJob job) {
    if (m_closing) return;
    job.round = m_onlineRound;
    job.serial = ++m_onlineJobSerial;
    const int position = job.position;
    BeginOnlineWait();
    {
        SharedGuard guard(m_sharedLock);
        m_onlineJob = std::move(job);
        m_onlineJobWaits = true;
        // A job that runs is given up for this one; the worker clears this as it takes the next.
        ::SetEvent(m_onlineCancel.Get());
    }
    const bool workerRuns =
        m_onlineWake.IsValid() && m_onlineCancel.IsValid() &&
        (m_onlineWorker.IsRunning() || m_onlineWorker.Start([this](FormWorker& worker) { return OnlineListsThread(worker); }));
    if (!workerRuns) {
        // No thread to ask the service: nothing comes, and the user is told so.
        CancelOnlineJob();
        EndOnlineJob(m_onlineRound, m_onlineJobSerial, position);
        return;
    }
    ::SetEvent(m_onlineWake.Get());
}

void VelaMainForm::CancelOnlineJob() {
    SharedGuard guard(m_sharedLock);
    m_onlineJobWaits = false;
    ::SetEvent(m_onlineCancel.Get());
}

void VelaMainForm::BeginOnlineWait() {
    if (!m_onlineWaiting) {
        m_onlineWaiting = true;
        UIToolkit::HoldDisabled(m_hWnd);
    }
    if (m_textUserName != nullptr) {
        m_textUserName->SetText(kLoadingUserText);
        m_textUserName->Invalidate();
    }
}

void VelaMainForm::EndOnlineWait() {
    if (!m_onlineWaiting) return;
    m_onlineWaiting = false;
    UIToolkit::ReleaseDisabled(m_hWnd);
}

PlayListInfo* VelaMainForm::OnlinePlayList(int position) const {
    UIToolkit::PlayListNode* node = m_nodeOnline != nullptr ? m_nodeOnline->GetChild(position) : nullptr;
    return node != nullptr ? node->GetExtra<PlayListInfo>() : nullptr;
}

void VelaMainForm::MarkOnlineNodeUnread(UIToolkit::PlayListNode* node, bool unread, const std::wstring& toolTip) {
    CControlUI* row = node != nullptr ? node->GetData().row : nullptr;
    if (row == nullptr) return;
    row->SetToolTip(unread ? (node == m_nodeOnline ? kGroupUnreadTip : kTracksUnreadTip) : toolTip.c_str());
}

void VelaMainForm::ShowOnlinePlayLists(unsigned round, const std::vector<PlayListMeta>& lists, bool accepted) {
    if (round != m_onlineRound || m_closing || m_nodeOnline == nullptr || m_tree == nullptr) return;
    m_onlineGroupUnread = !accepted;
    for (const PlayListMeta& meta : lists) {
        UIToolkit::PlayListNode* node =
            m_tree->AddNode(meta.PlayListTitle.c_str(), meta.PlayListDesc.c_str(), m_nodeOnline);
        // The worker's answers name the playlists by their position in the group: none may be
        // left out before the last.
        if (node == nullptr) break;
        auto* playlist = new PlayListInfo;
        node->SetExtra(playlist);
        playlist->currentIndex = -1;
        playlist->meta = meta;
        playlist->node = node;
        playlist->tracksUnread = true;  // until they come
        SharedGuard guard(m_sharedLock);
        playlist->index = static_cast<int>(m_playLists.size());
        m_playLists.push_back(playlist);
    }
    MarkShownPlayList();
}

void VelaMainForm::ShowOnlineTracks(unsigned round, int position, std::vector<TrackInfo>& tracks, bool accepted) {
    if (round != m_onlineRound || m_closing) return;
    PlayListInfo* playlist = OnlinePlayList(position);
    if (playlist == nullptr || !accepted) return;
    {
        SharedGuard guard(m_sharedLock);
        playlist->tracks = std::move(tracks);
    }
    playlist->tracksUnread = false;
    MarkOnlineNodeUnread(playlist->node, false, playlist->meta.PlayListDesc);
    if (playlist->index == m_shownPlayList) FillTrackRows(playlist->index);
}

void VelaMainForm::EndOnlineJob(unsigned round, unsigned serial, int position) {
    if (round != m_onlineRound || serial != m_onlineJobSerial || m_closing) return;
    EndOnlineWait();
    if (m_textUserName != nullptr) {
        m_textUserName->SetText(Account.UserName.c_str());
        m_textUserName->Invalidate();
    }
    // What this job could not have: its node says so until a click gets it, and the user is told.
    std::wstring text;
    if (position < 0 && m_onlineGroupUnread) {
        MarkOnlineNodeUnread(m_nodeOnline, true, L"");
        text = kPlayListsUnreadText;
    } else {
        if (position < 0) MarkOnlineNodeUnread(m_nodeOnline, false, L"");
        // The job asked for every playlist of the group, or for the one at its position.
        std::vector<const PlayListInfo*> unread;
        const int count = m_nodeOnline != nullptr ? m_nodeOnline->GetChildCount() : 0;
        const int first = position < 0 ? 0 : position;
        const int end = position < 0 ? count : std::min(position + 1, count);
        for (int i = first; i < end; ++i) {
            PlayListInfo* playlist = OnlinePlayList(i);
            if (playlist == nullptr || !playlist->tracksUnread) continue;
            MarkOnlineNodeUnread(playlist->node, true, playlist->meta.PlayListDesc);
            unread.push_back(playlist);
        }
        if (!unread.empty()) text = TracksUnreadText(unread);
    }
    if (!text.empty()) ShowWarningWhenFree(text);
}

bool VelaMainForm::RetryOnlineNode(UIToolkit::PlayListNode* node) {
    if (node == nullptr || m_nodeOnline == nullptr || m_onlineWaiting || m_closing) return false;
    OnlineJob job;
    job.userId = Account.UserID;
    if (node == m_nodeOnline) {
        if (!m_onlineGroupUnread || node->HasChildren()) return false;
    } else {
        PlayListInfo* playlist = node->GetParent() == m_nodeOnline ? node->GetExtra<PlayListInfo>() : nullptr;
        if (playlist == nullptr || !playlist->tracksUnread) return false;
        for (int i = 0; i < m_nodeOnline->GetChildCount(); ++i) {
            if (m_nodeOnline->GetChild(i) == node) job.position = i;
        }
        if (job.position < 0) return false;
        job.playListId = playlist->meta.PlayListID;
    }
    QueueOnlineJob(std::move(job));
    return true;
}

void VelaMainForm::RemoveOnlinePlayLists() {
    // Answers still to come are for the group that goes: dropped, and the window waits no more.
    ++m_onlineRound;
    CancelOnlineJob();
    EndOnlineWait();
    m_onlineGroupUnread = false;
    if (m_nodeOnline == nullptr) return;
    UIToolkit::PlayListNode* group = m_nodeOnline;
    m_nodeOnline = nullptr;
    if (m_tree == nullptr || !m_tree->ContainsNode(group)) return;
    // The online playlists are always the last ones of the table.
    const int count = GetPlayListCount() - group->GetChildCount();
    LeaveOnlinePlayList(count);
    {
        SharedGuard guard(m_sharedLock);
        if (count >= 0 && count < static_cast<int>(m_playLists.size())) m_playLists.resize(static_cast<size_t>(count));
    }
    // Deletes the group's nodes and with them their playlists, which no one refers to any more.
    m_tree->RemoveNode(group);
    const int shown = m_shownPlayList;
    m_shownPlayList = count - 1 < shown ? count - 1 : shown;
    SelectPlayList(0, true);
}

void VelaMainForm::LeaveOnlinePlayList(int firstOnlineIndex) {
    bool wasOnline = false;
    {
        SharedGuard guard(m_sharedLock);
        if (m_currentPlayList != nullptr && m_currentPlayList->index >= firstOnlineIndex) {
            wasOnline = true;
            m_currentPlayList = GetPlayList(0);
        }
    }
    // A waiting double-click may name a row of a playlist that goes.
    DropQueuedRowsFrom(firstOnlineIndex);
    // Its track stops (through the command thread, which alone drives the engine and reads the
    // playlists only as copies taken under the lock): what plays next comes from playlist 0.
    if (wasOnline) StopPlay();
}

// ---- The online worker -----------------------------------------------------------------------

unsigned VelaMainForm::OnlineListsThread(FormWorker& worker) {
    const HANDLE wake[2] = {m_onlineWake.Get(), worker.StopEvent()};
    for (;;) {
        if (::WaitForMultipleObjects(2, wake, FALSE, INFINITE) == WAIT_FAILED) return 0;
        if (m_closing || worker.StopRequested()) return 0;
        OnlineJob job;
        {
            SharedGuard guard(m_sharedLock);
            if (!m_onlineJobWaits) continue;
            job = m_onlineJob;
            m_onlineJobWaits = false;
            ::ResetEvent(m_onlineCancel.Get());
        }
        // A job that fails with an exception ends as one whose answers did not come: the window
        // waits no more and the user learns what could not be had. The thread stays for the next.
        try {
            RunOnlineJob(job);
        } catch (...) {
        }
        try {
            const unsigned round = job.round;
            const unsigned serial = job.serial;
            const int position = job.position;
            RunOnUiThread([this, round, serial, position] { EndOnlineJob(round, serial, position); });
        } catch (...) {
        }
    }
}

bool VelaMainForm::OnlineJobCancelled() const { return ::WaitForSingleObject(m_onlineCancel.Get(), 0) == WAIT_OBJECT_0; }

void VelaMainForm::RunOnlineJob(const OnlineJob& job) {
    // The window waits for these requests, each on its own bound: its answer must begin soon
    // and then come at a steady pace, however long. One that is given up (a newer job, a
    // sign-out, the close) ends at once, and so does every one after it.
    CHttpThreadLimits paced(m_onlineCancel.Get(), HttpExchangeBound::kPaced);
    const unsigned round = job.round;
    // One playlist's tracks, handed to the UI thread. A call that fails with an exception is one
    // whose answer did not come; the playlists after it are asked for all the same.
    const auto askTracks = [this, round](int position, const std::wstring& playListId) {
        std::vector<TrackInfo> tracks;
        bool accepted = false;
        try {
            accepted = RequestPlayListTracks(playListId, tracks);
        } catch (...) {
            tracks.clear();
        }
        if (OnlineJobCancelled()) return false;
        RunOnUiThread([this, round, position, tracks = std::move(tracks), accepted]() mutable {
            ShowOnlineTracks(round, position, tracks, accepted);
        });
        return true;
    };
    if (job.position >= 0) {
        askTracks(job.position, job.playListId);
        return;
    }
    std::vector<PlayListMeta> lists;
    bool accepted = false;
    try {
        accepted = RequestUserPlayLists(job.userId, lists);
    } catch (...) {
        lists.clear();
    }
    if (OnlineJobCancelled()) return;
    RunOnUiThread([this, round, lists, accepted] { ShowOnlinePlayLists(round, lists, accepted); });
    for (size_t i = 0; i < lists.size(); ++i) {
        if (!askTracks(static_cast<int>(i), lists[i].PlayListID)) return;
    }
}

}  // namespace VelaUI
