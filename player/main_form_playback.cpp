// Playback: the player command thread's work, the producers of its command queue, the play
// modes and their random order, opening and starting tracks through the audio engine, the
// play-state display, the position and volume sliders, mute, and the track lists that the
// embedded page chooses.
//
// The audio engine is driven from the command thread alone: its waits dispatch messages and it
// is not made for two threads calling at once, so the UI thread's stop, seek and audition are
// commands too. Only the volume and the progress switch, which wait for nothing, are set from
// the UI thread. The command thread's control changes go to the UI thread (OnUi).
#include "vela_main_form.h"

#include <algorithm>

#include "audio_play.h"
#include "http_socket.h"
#include "info_tips_form.h"
#include "main_messages.h"
#include "playback_rules.h"
#include "rest_request.h"
#include "track_info.h"
#include "web_browser.h"

namespace VelaUI {

namespace {

const wchar_t kTitleLoading[] = L"加载中,请稍候...";
const wchar_t kTitleConnecting[] = L"正在连接服务器,请稍候...";
const wchar_t kTitleIdle[] = L"青岚音乐，精彩生活";
const wchar_t kTitleTryNext[] = L"失败,尝试下一首";
const wchar_t kTitleFailed[] = L"失败";
const wchar_t kTitleOpen[] = L"打开";
const wchar_t kTitleStart[] = L"播放";
const wchar_t kTitleNothingPlays[] = L"列表中的歌曲都无法播放";
const wchar_t kTitleListFailed[] = L"未能获取歌曲列表,默认列表未改变";
const wchar_t kTitlePlaybackFailed[] = L"播放失败";
const wchar_t kAddAllQuestion[] = L"确定要添加所有曲目吗?";
const int kOpenTries = 3;
const int kStartTries = 3;
const DWORD kLoadingPauseMs = 20;
const DWORD kFailureShownMs = 100;
const WmReader::QWORD kTicksPerMs = 10000;  // the engine's times are in 100-ns units

// The normal, hot and pushed images of "BtnPlay" while it offers to play and to pause.
const wchar_t* const kPlayImages[3] = {L"file='bft_03_bf.png' source='60,0,90,30'",
                                       L"file='bft_03_bf.png' source='30,0,60,30'",
                                       L"file='bft_03_bf.png' source='0,0,30,30'"};
const wchar_t* const kPauseImages[3] = {L"file='bft_03_zt.png' source='60,0,90,30'",
                                        L"file='bft_03_zt.png' source='30,0,60,30'",
                                        L"file='bft_03_zt.png' source='0,0,30,30'"};

UIToolkit::CSliderUI* AsSlider(CControlUI* control) { return dynamic_cast<UIToolkit::CSliderUI*>(control); }
UIToolkit::CButtonUI* AsButton(CControlUI* control) { return dynamic_cast<UIToolkit::CButtonUI*>(control); }

void SwapImages(CControlUI* control) {
    if (UIToolkit::CButtonUI* button = AsButton(control)) button->SwapStateImages();
}

void SetButtonImages(CControlUI* control, const wchar_t* const images[3]) {
    UIToolkit::CButtonUI* button = AsButton(control);
    if (button == nullptr) return;
    button->SetNormalImage(images[0]);
    button->SetHotImage(images[1]);
    button->SetPushedImage(images[2]);
}

void SetSliderValue(CControlUI* control, int value) {
    if (UIToolkit::CSliderUI* slider = AsSlider(control)) slider->SetValue(value);
}

void SetText(CControlUI* control, const std::wstring& text) {
    if (control != nullptr) control->SetText(text.c_str());
}

std::wstring TitleOf(const TrackInfo& track) { return track.ArtistNameList + L"---" + track.TrackName; }

std::vector<std::wstring> TrackIdsOf(const PlayListInfo& playlist) {
    std::vector<std::wstring> ids;
    ids.reserve(playlist.tracks.size());
    for (const TrackInfo& track : playlist.tracks) ids.push_back(track.TrackID);
    return ids;
}

bool IsRandomMode(int mode) { return mode == kModeRandom || mode == kModeRandomCircular; }

// The file of a track kept on this computer: its folder and its name.
std::wstring LocalFileOf(const TrackInfo& track) {
    if (track.FilePath.empty()) return track.FileName;
    const wchar_t last = track.FilePath.back();
    return track.FilePath + (last == L'\\' || last == L'/' ? L"" : L"\\") + track.FileName;
}

}  // namespace

// ---- Hand-over between the threads --------------------------------------------------------------

bool VelaMainForm::IsUiThread() const {
    return m_hWnd != nullptr && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void VelaMainForm::OnUi(std::function<void()> change) {
    if (IsUiThread()) {
        change();
    } else {
        RunOnUiThread(std::move(change));
    }
}

void VelaMainForm::SetTitle(const std::wstring& text) {
    {
        SharedGuard guard(m_sharedLock);
        m_titleText = text;
    }
    OnUi([this, text] { SetText(m_textTitle, text); });
}

void VelaMainForm::QueuePlayback(int code, bool trackEnded) {
    PlayerCommand command;
    command.code = code;
    command.trackEnded = trackEnded;
    QueueCommand(command);
}

// ---- UI thread: the producers ---------------------------------------------------------------

void VelaMainForm::RequestPrevious() {
    {
        SharedGuard guard(m_sharedLock);
        if (m_currentPlayList == nullptr || m_currentPlayList->tracks.empty()) return;
    }
    QueuePlayback(kCommandPrevious, m_playState == 12);
}

void VelaMainForm::RequestNext() {
    {
        SharedGuard guard(m_sharedLock);
        if (m_currentPlayList == nullptr || m_currentPlayList->tracks.empty()) return;
    }
    QueuePlayback(kCommandNext, m_playState == 12);
}

void VelaMainForm::RequestPlayOrPause() {
    // The press asks for what the button showed; presses that wait behind each other ask for
    // the opposite of the one before, as the picture would have changed between them.
    bool wantSound = !m_playButtonOffersPause;
    if (m_nextPressMeans == PressMeans::kSound) wantSound = true;
    if (m_nextPressMeans == PressMeans::kPause) wantSound = false;
    PlayerCommand command;
    command.code = kCommandPlayOrPause;
    command.wantSound = wantSound;
    if (QueueCommand(command)) m_nextPressMeans = wantSound ? PressMeans::kPause : PressMeans::kSound;
}

void VelaMainForm::StopPlay() {
    // Stops also what no playlist holds (an audition), and gives up an item still opening. The
    // stop always finds a place in the queue, and its run (or a double-click's that takes its
    // place) ends the abort again.
    if (m_audio) m_audio->SetAbort(TRUE);
    QueuePlayback(kCommandStop);
}

void VelaMainForm::OnPlayListDoubleClick(UINotify& msg) {
    auto* item = msg.sender != nullptr ? static_cast<UIToolkit::IListItemUI*>(msg.sender->GetInterface(L"ListItem"))
                                       : nullptr;
    if (item == nullptr || item->GetIndex() < 0) return;
    PlayerCommand command;
    command.code = kCommandPlayRow;
    command.clickedList = m_shownPlayList;
    command.clickedRow = item->GetIndex();
    QueueCommand(command);
}

void VelaMainForm::PlayShownRow(int row) {
    {
        SharedGuard guard(m_sharedLock);
        const PlayListInfo* playlist = GetPlayList(m_shownPlayList);
        if (playlist == nullptr || !playlist->HasTrack(row)) return;
    }
    // As a double-click: the shown playlist becomes the current one.
    PlayerCommand command;
    command.code = kCommandPlayRow;
    command.clickedList = m_shownPlayList;
    command.clickedRow = row;
    QueueCommand(command);
}

void VelaMainForm::SetPlayMode(int button) {
    const PlayModeChange change = ChangePlayMode(m_playMode, button);
    if (change.toggleCircular) SwapImages(m_btnPlayCircular);
    if (change.toggleSingle) SwapImages(m_btnPlayCircularSingle);
    if (change.toggleRandom) SwapImages(m_btnPlayRandom);
    m_playMode = change.mode;
}

void VelaMainForm::OnModeRandom() {
    SetPlayMode(kModeRandom);
    SharedGuard guard(m_sharedLock);
    // The next step draws a round that begins with the track that plays then.
    m_randomRound.Reset();
}

void VelaMainForm::ToggleMute() {
    if (!m_audio) return;
    UIToolkit::CSliderUI* slider = AsSlider(m_sliderVol);
    if (m_muted == 0) {
        m_savedSliderVolume = slider != nullptr ? slider->GetValue() : 0;
        SetSliderValue(m_sliderVol, 0);
        // Without an open device the engine has no volume to tell: the chosen one is kept.
        DWORD volume = m_deviceVolume;
        m_audio->GetVolume(&volume);
        m_savedVolume = volume;
        m_deviceVolume = 0;
        m_audio->SetVolume(0);
        m_muted = 1;
    } else {
        m_deviceVolume = m_savedVolume;
        m_audio->SetVolume(m_savedVolume);
        SetSliderValue(m_sliderVol, m_savedSliderVolume);
        m_muted = 0;
    }
    SwapImages(m_btnSound);
}

void VelaMainForm::SetVolumeFromSlider() {
    UIToolkit::CSliderUI* slider = AsSlider(m_sliderVol);
    if (slider == nullptr || !m_audio) return;
    const DWORD volume = VolumeForSlider(slider->GetValue());
    m_deviceVolume = volume;
    m_audio->SetVolume(volume);
}

void VelaMainForm::OnProgressSliderChanging() {
    if (m_audio) m_audio->SuspendProgress(TRUE);
    m_seeking = 1;
    ShowSeekTime();
}

void VelaMainForm::ShowSeekTime() {
    UIToolkit::CSliderUI* slider = AsSlider(m_sliderProgress);
    if (!m_audio || slider == nullptr || !m_audio->IsSeekable()) return;
    SetText(m_labelPlayTime, SeekTimeText(m_audio->GetDuration(), slider->GetValue(), slider->GetMaxValue()));
    m_seeking = 0;
}

void VelaMainForm::SeekToSlider() {
    UIToolkit::CSliderUI* slider = AsSlider(m_sliderProgress);
    if (!m_audio || slider == nullptr) return;
    if (!m_audio->IsSeekable()) {
        GiveUpSeek();  // nothing to seek
        return;
    }
    // The slider shows where the user put it: reports of the position before the seek no longer
    // move it (SeekEngine lets them in again once the engine plays from there).
    m_seeking = 1;
    PlayerCommand command;
    command.code = kCommandSeek;
    command.seekMs = static_cast<unsigned>(slider->GetValue() > 0 ? slider->GetValue() : 0);
    {
        SharedGuard guard(m_sharedLock);
        command.itemSerial = m_playingItem;
    }
    QueueCommand(command);
}

LRESULT VelaMainForm::OnPlayerProgress(WPARAM what, LPARAM value) {
    if (m_seeking != 0) return 0;
    if (what == 0) {
        m_progressMs = static_cast<DWORD>(value);
        SetSliderValue(m_sliderProgress, static_cast<int>(value));
    } else if (what == 1) {
        // The engine's text comes with a pointer that any program could post: the form writes the
        // same text itself, from the position just reported and the duration the engine reports
        // with it (none for a broadcast).
        const WmReader::QWORD duration = m_audio ? m_audio->ReportedDuration() : 0;
        const std::wstring text = CAudioPlay::FormatProgressText(m_progressMs * kTicksPerMs, duration);
        SetText(m_labelPlayTime, text.c_str());
    }
    return 0;
}

bool VelaMainForm::NothingWaitsOrRuns() const { return m_commands.empty() && m_doneRun == m_runningRun; }

bool VelaMainForm::ReportsHeld() const {
    return AnyEndsThePlayingItem(m_commands) || (EndsThePlayingItem(m_runningCode) && m_reportingRun < m_runningRun);
}

void VelaMainForm::OnEngineState(int state) {
    bool held = false;
    {
        SharedGuard guard(m_sharedLock);
        held = ReportsHeld();
    }
    if (held) {
        // A report of an item that a command ends (or ended already: the report was on its way).
        // Its end or stop must not move on a second time: kept for a command that leaves the
        // item playing after all. Nothing else of it shows.
        if (state == 12 || state == 1) m_heldState = state;
        return;
    }
    // With no item open the engine has nothing to tell of: the report is of an item ended before.
    if (m_noItemOpen) return;
    // The engine tells of its start once its device plays; a pause that the command thread made
    // meanwhile stands.
    if ((state == 3 || state == 9) && m_audio && m_audio->IsPaused()) return;
    ShowPlayState(state);
}

void VelaMainForm::OnPlayerItem(unsigned serial, int marker) {
    if (marker != kItemBegins && marker != kItemPlaysOn && marker != kItemEnded) return;
    bool idle = false;
    {
        SharedGuard guard(m_sharedLock);
        // Only the command thread's markers count, in order: any program may post the message
        // number.
        if (serial > m_commandSerial || serial < m_reportingRun) return;
        m_reportingRun = serial;
        if (marker == kItemBegins) m_playingItem = serial;
        m_noItemOpen = marker == kItemEnded;
        if (marker != kItemBegins) m_doneRun = serial;
        idle = NothingWaitsOrRuns();
    }
    // Nothing waits or runs: the button's picture tells again what a press asks for.
    if (idle) m_nextPressMeans = PressMeans::kWhatTheButtonShows;
    if (idle && marker == kItemEnded) ShowNothingOpen();
    // A report held back belonged to an item that this run ended (or replaced): it is dropped;
    // one of an item that plays on counts now, unless a newer command ends that item too.
    if (marker == kItemPlaysOn) {
        ReleaseHeldReport(true);
    } else {
        m_heldState = 0;
    }
}

void VelaMainForm::ReleaseHeldReport(bool itemPlaysOn) {
    {
        SharedGuard guard(m_sharedLock);
        if (ReportsHeld()) return;
    }
    const int held = m_heldState;
    m_heldState = 0;
    if (itemPlaysOn && held != 0) ShowPlayState(held);
}

void VelaMainForm::CloseEngine() {
    m_audio->Stop();
    m_audio->Close();
    m_itemOpen = false;
}

void VelaMainForm::MarkItemBegins() {
    m_itemOpen = true;
    m_itemSerial = m_runningRun;  // written by this thread alone
    if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_PLAYER_ITEM, m_runningRun, kItemBegins);
}

void VelaMainForm::MarkCommandDone(const PlayerCommand& command) {
    const int marker = m_itemOpen ? kItemPlaysOn : kItemEnded;
    if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_PLAYER_ITEM, command.serial, marker);
}

void VelaMainForm::DropQueuedRowsFrom(int first) {
    {
        SharedGuard guard(m_sharedLock);
        m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                        [first](const PlayerCommand& command) {
                                            return command.code == kCommandPlayRow && command.clickedList >= first;
                                        }),
                         m_commands.end());
    }
    // A double-click that never runs ends nothing: an end held back for it counts now.
    ReleaseHeldReport(true);
    // An opening that gave way to it is over: if nothing else waits or runs, nothing plays.
    bool idle = false;
    {
        SharedGuard guard(m_sharedLock);
        idle = NothingWaitsOrRuns();
    }
    if (idle && m_noItemOpen) ShowNothingOpen();
}

void VelaMainForm::ShowNothingOpen() {
    // An opening given up for a command that then never ran leaves no "loading" and no pause
    // picture behind; a failure's own words stay.
    const int state = m_playState;
    std::wstring title;
    {
        SharedGuard guard(m_sharedLock);
        title = m_titleText;
    }
    const bool claimsSound = state == 2 || state == 3 || state == 4 || state == 9;
    if (!claimsSound && title != kTitleLoading && title != kTitleConnecting) return;
    m_seeking = 0;
    SetText(m_labelPlayTime, L"");
    SetSliderValue(m_sliderProgress, 0);
    SetTitle(kTitleIdle);
    ShowPlayState(1);
}

void VelaMainForm::GiveUpSeek() {
    m_seeking = 0;
    if (m_audio) m_audio->SuspendProgress(FALSE);
    // The slider and the time go back to the position that the playing item reported last.
    OnPlayerProgress(0, static_cast<LPARAM>(m_progressMs));
    OnPlayerProgress(1, 0);
}

void VelaMainForm::ShowPlayState(int state) {
    m_playState = state;
    OnUi([this, state] { ApplyPlayState(state); });
}

void VelaMainForm::ApplyPlayState(int state) {
    switch (state) {
    case 0:
        SetSliderValue(m_sliderProgress, 0);
        SetText(m_labelPlayTime, L"");
        break;
    case 1:
        SetButtonImages(m_btnPlay, kPlayImages);
        m_playButtonOffersPause = false;
        SetText(m_labelPlayTime, L"");
        SetSliderValue(m_sliderProgress, 0);
        m_seeking = 0;
        break;
    case 2:
        SetButtonImages(m_btnPlay, kPlayImages);
        m_playButtonOffersPause = false;
        break;
    case 3:
        SetButtonImages(m_btnPlay, kPauseImages);
        m_playButtonOffersPause = true;
        break;
    case 12:
        SetText(m_labelPlayTime, L"");
        SetSliderValue(m_sliderProgress, 0);
        m_seeking = 0;
        RequestNext();
        break;
    default:
        break;
    }
}

LRESULT VelaMainForm::OnWebAddAll(const std::wstring& id, int kind) {
    if (kind < 1 || kind > 4) return 0;  // no list of that kind: nothing to add
    auto* tip = new (std::nothrow) VelaInfoTipsForm(true);
    if (tip == nullptr) return 0;
    tip->SetPicture(kPictureQuestion);
    tip->SetText(kAddAllQuestion, nullptr, nullptr, nullptr);
    // Only a yes adds: a question that was not asked (another dialog runs) counts as no.
    if (VelaDialogForm::ShowDialog(tip, m_hWnd) != kInfoTipOK) return 0;
    {
        SharedGuard guard(m_sharedLock);
        if (PlayListInfo* favourites = GetPlayList(1)) favourites->currentIndex = -1;
    }
    SetTitle(kTitleConnecting);
    PlayerCommand command;
    command.code = kCommandLoadWebList;
    command.webId = id;
    command.webKind = kind;
    QueueCommand(command);
    return 0;
}

void VelaMainForm::AppendWebTracks(PlayListInfo* playlist) {
    if (playlist == nullptr) return;
    {
        SharedGuard guard(m_sharedLock);
        std::lock_guard<std::recursive_mutex> lists(WebListsLock());  // the page's bridge writes it
        for (TrackInfo& track : WebTrackList) {
            track.IsDownloading = false;
            playlist->tracks.push_back(track);
        }
    }
    // The shown playlist gets its rows again, the new tracks' among them.
    const int index = playlist->index;
    OnUi([this, index] {
        if (index != m_shownPlayList) return;
        m_shownPlayList = -1;
        SelectPlayList(index, true);
    });
}

void VelaMainForm::PlayAudition() {
    // The page asked for the track's URL, and kept it with the track, before it posted the
    // message: the reply file may hold another track's URL by now.
    const WebAudition audition = LastWebAudition();
    if (audition.track.TrackID.empty()) return;
    PlayerCommand command;
    command.code = kCommandAudition;
    command.title = TitleOf(audition.track);
    command.trackName = audition.track.TrackName;
    if (IsStreamAddress(audition.url)) command.url = audition.url;
    QueueCommand(command);
}

// ---- Command thread -------------------------------------------------------------------------

unsigned VelaMainForm::PlayerCommandThread(FormWorker& worker) {
    // This thread is the engine's one caller. A command that ends the playing item does not
    // wait behind an opening whose server has gone silent, nor behind a request to the service
    // (a play URL, a web list) that the newer command makes useless: it runs next.
    const std::function<bool()> newerCommandWaits = [this] { return ItemEndingCommandWaits(); };
    if (m_audio) m_audio->SetGiveUpStalledOpening(newerCommandWaits);
    const CHttpThreadLimits requestsGiveWay(nullptr, HttpExchangeBound::kProgress, newerCommandWaits);
    const HANDLE wake[2] = {m_commandEvent, worker.StopEvent()};
    for (;;) {
        ::WaitForMultipleObjects(2, wake, FALSE, INFINITE);
        if (m_closing || worker.StopRequested()) return 0;
        const PlayerCommand command = TakeCommand();
        if (command.code == 0) continue;
        // One command that fails ends as failed; the thread stays for the next one.
        try {
            RunPlayerCommand(command);
        } catch (...) {
            EndFailedCommand();
        }
        // However the run ended, its marker ends the hold that it began.
        MarkCommandDone(command);
    }
}

bool VelaMainForm::ItemEndingCommandWaits() {
    SharedGuard guard(m_sharedLock);
    return AnyEndsThePlayingItem(m_commands);
}

void VelaMainForm::EndFailedCommand() {
    try {
        m_failedInRow.clear();
        if (!m_audio || IsClosing()) return;
        InterruptEngine();
        ShowStopped(kTitlePlaybackFailed);
    } catch (...) {
        // Nothing more can be shown; the thread goes on all the same.
    }
}

void VelaMainForm::RunPlayerCommand(const PlayerCommand& command) {
    if (!m_audio || IsClosing()) return;
    // The user's command begins a new count of tracks that fail one after the other.
    if (!command.afterFailure) m_failedInRow.clear();
    switch (command.code) {
    case kCommandPrevious:
        InterruptEngine();
        PlayPrevious(command.trackEnded);
        break;
    case kCommandPlayOrPause:
        PlayOrPause(command.wantSound);
        break;
    case kCommandNext:
        InterruptEngine();
        PlayNext(command.trackEnded);
        break;
    case kCommandPlayCurrent:
        InterruptEngine();
        if (CurrentPlayListHasTracks()) {
            PlayCurrent();
        } else {
            ShowStopped();  // the list that played has no track left: nothing plays now
        }
        break;
    case kCommandLoadWebList:
        // What plays goes on until the service has given the list (LoadWebList).
        LoadWebList(command.webId, command.webKind);
        break;
    case kCommandPlayRow:
        InterruptEngine();
        PlayClickedRow(command.clickedList, command.clickedRow);
        break;
    case kCommandAudition:
        InterruptEngine();
        PlayAuditionNow(command);
        break;
    case kCommandStop:
        InterruptEngine();
        StopEngine();
        break;
    case kCommandSeek:
        SeekEngine(command);
        break;
    default:
        break;
    }
}

bool VelaMainForm::CurrentPlayListHasTracks() {
    SharedGuard guard(m_sharedLock);
    return m_currentPlayList != nullptr && !m_currentPlayList->tracks.empty();
}

void VelaMainForm::InterruptEngine() {
    // The abort keeps the stop and close from waiting for the reader's status.
    m_audio->SetAbort(TRUE);
    CloseEngine();
    m_audio->SetAbort(FALSE);
}

void VelaMainForm::PlayCurrent() {
    if (IsClosing()) return;
    if (ItemEndingCommandWaits()) {
        // A newer command ends what this one would begin: it runs next, and nothing plays
        // meanwhile (its service request is not made).
        ShowPlayState(1);
        return;
    }
    TrackInfo track;
    bool local = false;
    int index = -1;
    {
        SharedGuard guard(m_sharedLock);
        PlayListInfo* playlist = m_currentPlayList;
        if (playlist == nullptr || playlist->tracks.empty()) return;
        track = *playlist->CurrentTrack();
        index = playlist->currentIndex;
        local = track.IsLocalFile && !playlist->id.empty();
        if (IsRandomMode(m_playMode)) m_randomRound.Take(TrackIdsOf(*playlist), index);
    }
    std::wstring path;
    if (local) {
        path = LocalFileOf(track);
    } else {
        // The request gives way to the page's audition, which the window waits for, and is made
        // again after it (the audition's command then ends this item).
        path = RequestTrackUrl(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, track.TrackID);
        // The service names a stream; a file or a share that a reply names is never opened.
        if (!IsStreamAddress(path)) path.clear();
    }
    // The service call may have taken long: a closing window's engine is not to be used.
    if (IsClosing()) return;
    if (path.empty() && ItemEndingCommandWaits()) {
        // The request gave way to a newer command that ends this item (or failed as one came):
        // the track did not fail, and that command runs next. Nothing plays meanwhile.
        ShowPlayState(1);
        return;
    }
    CloseEngine();
    const int played = OpenAndPlay(path, track);
    if (played == 1) {
        m_failedInRow.clear();
    } else if (played == 0) {
        MoveOnAfterFailure(index);
    }
}

void VelaMainForm::MoveOnAfterFailure(int failedIndex) {
    size_t count = 0;
    {
        SharedGuard guard(m_sharedLock);
        if (m_currentPlayList == nullptr || m_currentPlayList->tracks.empty()) return;
        count = m_currentPlayList->tracks.size();
    }
    if (std::find(m_failedInRow.begin(), m_failedInRow.end(), failedIndex) == m_failedInRow.end()) {
        m_failedInRow.push_back(failedIndex);
    }
    if (m_failedInRow.size() < count) {
        QueueNextAfterFailure();
        return;
    }
    // Every track of the list failed, one after the other: another round would only ask the
    // service for the same URLs again.
    m_failedInRow.clear();
    ShowStopped(kTitleNothingPlays);
}

int VelaMainForm::OpenAndPlay(const std::wstring& path, const TrackInfo& track) {
    SetTitle(kTitleLoading);
    ::Sleep(kLoadingPauseMs);
    HRESULT result = E_FAIL;
    for (int i = 0; i < kOpenTries && !path.empty() && !IsClosing(); ++i) {
        result = m_audio->Open(path.c_str());
        // A stream whose server went silent was asked again by the stream itself: another
        // opening would only wait as long once more.
        if (result >= 0 || result == CAudioPlay::kStreamStalled) break;
    }
    // 1: a stop or the closing gave the item up while it opened.
    if (result == 1 || IsClosing()) return -1;
    if (SUCCEEDED(result)) MarkItemBegins();
    if (FAILED(result)) {
        CloseEngine();
        ShowPlayState(0);
        ShowPlayState(8);
        SetTitle(kTitleOpen + track.TrackName + kTitleTryNext);
        ::Sleep(kFailureShownMs);
        return 0;
    }
    result = E_FAIL;
    for (int i = 0; i < kStartTries && !IsClosing(); ++i) {
        result = m_audio->Start(0);
        if (result >= 0) break;
    }
    if (FAILED(result)) {
        CloseEngine();
        ShowPlayState(0);
        ShowPlayState(8);
        SetTitle(kTitleStart + track.TrackName + kTitleTryNext);
        ::Sleep(kFailureShownMs);
        return 0;
    }
    ShowPlaying(TitleOf(track));
    OnUi([this] {
        if (m_btnILike != nullptr) m_btnILike->SetEnabled(true);
        if (m_btnToDown != nullptr) m_btnToDown->SetEnabled(true);
    });
    return 1;
}

void VelaMainForm::ShowPlaying(const std::wstring& title) {
    // Each item opens its own device: it gets the volume the user chose (or the mute).
    m_audio->SetVolume(m_deviceVolume);
    const int maximum = SliderMaximumFor(m_audio->GetDuration());
    OnUi([this, maximum] {
        if (UIToolkit::CSliderUI* slider = AsSlider(m_sliderProgress)) slider->SetMaxValue(maximum);
    });
    if (!m_audio->IsBroadcast()) m_seeking = 0;
    SetTitle(title);
    ShowPlayState(3);
}

void VelaMainForm::ShowStopped(const wchar_t* title) {
    m_seeking = 1;
    OnUi([this] {
        SetSliderValue(m_sliderProgress, 0);
        // No track is current now (the index only says where Play begins): "收藏" has nothing to
        // add until a track starts again.
        if (m_btnILike != nullptr) m_btnILike->SetEnabled(false);
    });
    {
        SharedGuard guard(m_sharedLock);
        if (m_currentPlayList != nullptr && !m_currentPlayList->tracks.empty()) m_currentPlayList->currentIndex = 0;
    }
    SetTitle(title != nullptr ? title : kTitleIdle);
    ShowPlayState(1);
}

void VelaMainForm::StopEngine() {
    CloseEngine();
    ShowStopped();
}

void VelaMainForm::SeekEngine(const PlayerCommand& command) {
    // A seek given for an item that has ended since (a Next ran before it) is not this one's.
    if (command.itemSerial == m_itemSerial && m_audio->IsSeekable()) m_audio->Start(SeekStartTime(command.seekMs));
    m_seeking = 0;
    m_audio->SuspendProgress(FALSE);
}

void VelaMainForm::PlayOrPause(bool wantSound) {
    const int state = m_playState;
    if (!wantSound) {
        // Only what plays pauses; a press for no sound when none is heard has nothing to do.
        if ((state == 3 || state == 9) && SUCCEEDED(m_audio->Pause())) ShowPlayState(2);
        return;
    }
    if (state == 8 || state == 1 || state == 0) {
        SharedGuard guard(m_sharedLock);
        // Nothing to play: nothing happens, and the title stays as it is.
        if (m_currentPlayList == nullptr || m_currentPlayList->tracks.empty()) return;
    }
    switch (state) {
    case 8:
    case 1:
        SetTitle(kTitleConnecting);
        PlayCurrent();
        break;
    case 0:
        SetTitle(kTitleConnecting);
        ShowPlayState(4);
        PlayCurrent();
        break;
    case 2: {
        std::wstring kept;
        {
            SharedGuard guard(m_sharedLock);
            kept = m_titleText;
        }
        SetTitle(kTitleConnecting);
        if (SUCCEEDED(m_audio->Resume())) {
            m_seeking = 0;
            ShowPlayState(3);
            SetTitle(kept);
        }
        break;
    }
    default:
        break;  // it plays already, or its opening goes on
    }
}

void VelaMainForm::PlayNext(bool trackEnded) { PlayStep(+1, trackEnded); }

void VelaMainForm::PlayPrevious(bool trackEnded) { PlayStep(-1, trackEnded); }

void VelaMainForm::PlayStep(int direction, bool trackEnded) {
    const int mode = m_playMode;
    if (IsRandomMode(mode)) {
        if (StepRandom(direction, mode == kModeRandomCircular, trackEnded)) PlayCurrent();
        return;
    }
    if (mode != kModeSerial && mode != kModeCircular && mode != kModeSingleRepeat) return;
    if (mode == kModeSingleRepeat && trackEnded) {
        // The finished track again from its start: the engine was closed, so it opens again.
        PlayCurrent();
        return;
    }
    bool play = false;
    {
        SharedGuard guard(m_sharedLock);
        PlayListInfo* playlist = m_currentPlayList;
        if (playlist == nullptr || playlist->tracks.empty()) return;
        const int step = StepTrackIndex(playlist->currentIndex, static_cast<int>(playlist->tracks.size()), direction,
                                        mode != kModeSerial);
        playlist->currentIndex = step < 0 ? 0 : step;
        play = step >= 0;
    }
    if (play) {
        PlayCurrent();
    } else {
        StopEngine();
    }
}

bool VelaMainForm::StepRandom(int direction, bool wrap, bool trackEnded) {
    {
        SharedGuard guard(m_sharedLock);
        PlayListInfo* playlist = m_currentPlayList;
        if (playlist == nullptr || playlist->tracks.empty()) return false;
        // The track that plays (or just ended) begins a new round; after a stop none does.
        const int state = m_playState;
        const bool playing = trackEnded || state == 2 || state == 3 || state == 9;
        const int index = m_randomRound.Step(TrackIdsOf(*playlist), playing ? playlist->currentIndex : -1, direction, wrap);
        if (index >= 0) {
            playlist->currentIndex = index;
            return true;
        }
    }
    StopEngine();
    return false;
}

void VelaMainForm::PlayClickedRow(int list, int row) {
    {
        SharedGuard guard(m_sharedLock);
        PlayListInfo* playlist = GetPlayList(list);
        if (playlist == nullptr || !playlist->HasTrack(row)) return;
        m_currentPlayList = playlist;
        // Also the current track's own row: the interruption stopped it, so it starts again.
        playlist->currentIndex = row;
    }
    PlayCurrent();
}

void VelaMainForm::LoadWebList(const std::wstring& id, int kind) {
    bool brought = false;
    switch (kind) {
    case 1: {
        // One track, which the page left in the web track list: it plays when it has a URL.
        const std::wstring url = RequestTrackUrl(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, id);
        std::lock_guard<std::recursive_mutex> lists(WebListsLock());
        brought = !url.empty() && !WebTrackList.empty();
        break;
    }
    case 2:
    case 3:
    case 4: {
        // The list kinds: an artist's tracks, a topic's, a genre's hot tracks.
        struct ListRequest {
            const wchar_t* reply;
            const char* method;
            int (*request)(const std::wstring&, const std::string&, const std::wstring&);
        };
        const ListRequest requests[] = {
            {RestReply::TrackByArtist, RestMethod::GetByArtistID, RestGetByArtistId},
            {RestReply::Topic, RestMethod::GetByTopicID, RestGetByProductId},
            {RestReply::Genre, RestMethod::GetHotTrackForGenre, RestGetByProductId},
        };
        const ListRequest& list = requests[kind - 2];
        RestReplyLock hold(list.reply);
        list.request(list.reply, list.method, id);
        SharedGuard guard(m_sharedLock);
        brought = ParseTrackListReply(list.reply);
        break;
    }
    default:
        return;  // no list of that kind: the default playlist stays as it is
    }
    if (IsClosing()) return;
    if (!brought) {
        // Nothing came: the default list and what plays stay as they are. A request that gave
        // way to a newer command says nothing of it: that command's texts follow.
        if (!ItemEndingCommandWaits()) SetTitle(kTitleListFailed);
        return;
    }
    InterruptEngine();
    PlayListInfo* defaultList = nullptr;
    {
        SharedGuard guard(m_sharedLock);
        defaultList = GetPlayList(0);
        if (defaultList == nullptr) return;
        defaultList->tracks.clear();
        defaultList->currentIndex = 0;
        m_currentPlayList = defaultList;
    }
    AppendWebTracks(defaultList);
    PlayCurrent();
}

void VelaMainForm::PlayAuditionNow(const PlayerCommand& command) {
    if (IsClosing()) return;
    SetTitle(kTitleLoading);
    ::Sleep(kLoadingPauseMs);
    const HRESULT opened = command.url.empty() ? E_FAIL : m_audio->Open(command.url.c_str());
    if (opened == 1 || IsClosing()) return;
    if (SUCCEEDED(opened)) MarkItemBegins();
    if (FAILED(opened)) {
        CloseEngine();
        ShowPlayState(0);
        ShowPlayState(8);
        SetTitle(kTitleOpen + command.trackName + kTitleFailed);
        return;
    }
    if (FAILED(m_audio->Start(0))) {
        CloseEngine();
        ShowPlayState(0);
        ShowPlayState(8);
        SetTitle(kTitleStart + command.trackName + kTitleFailed);
        return;
    }
    ShowPlaying(command.title);
}

void VelaMainForm::QueueNextAfterFailure() {
    {
        SharedGuard guard(m_sharedLock);
        // Unless the user asked for something meanwhile: that runs instead.
        if (m_closing || !EnqueueNextAfterFailure(m_commands, m_commandSerial + 1)) return;
        ++m_commandSerial;
    }
    if (m_commandEvent != nullptr) ::SetEvent(m_commandEvent);
}

// ---- Start-up -----------------------------------------------------------------------------

void VelaMainForm::StartAutoPlay() {
    // Once the playlists exist: before, there would be no track to play.
    if (m_autoPlayStarted || m_settings.autoPlay == 0) return;
    m_autoPlayStarted = true;
    RequestPlayOrPause();
}

}  // namespace VelaUI
