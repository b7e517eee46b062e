// The player's main window: a borderless window of 900 by 600 built from layout resource 205.
// One class, one source file per concern:
//   main_form_create.cpp     construction, creation, binding, workers, dispatch, closing
//   main_form_frame.cpp      tray icon, tabs, search, non-client, outside pages, dialogs, updater
//   main_form_settings.cpp   "Set.ini"
//   main_form_playlists.cpp  the local playlists, their rows, cells and files
//   main_form_menus.cpp      the list context menus' handlers
//   main_form_downloads.cpp  the download list, its rows, starts, the monitor and "Dmanage"
//   main_form_web.cpp        the embedded client page: its host, placing, showing, searching
//   main_form_account.cpp    signing in and out, the automatic login
//   main_form_online.cpp     the signed-in user's online playlists
//   main_form_share.cpp      the share and push buttons
//   main_form_playback.cpp   the command thread, playback, play modes, sliders, web track lists
// Message numbers: main_messages.h.
//
// Threads and shared state
// ------------------------
// The UI thread owns every window and control. The player command thread, the download monitor,
// the statistics heartbeat and, once a user has signed in, the online-playlist worker run beside
// it. (The window waits for the online worker disabled, held so as a modal dialog holds it, but
// painting and answering; a close ends that wait.) The rules, which every concern keeps:
//  1. Data that a worker reads or writes lives under ONE lock, SharedLock(): the playlist table
//     and the playlists' tracks and current indexes, the current playlist, the command queue, the
//     online worker's job slot, and (with the download manager) the download items and the
//     download-thread table. Hold it briefly, around the data only: never across a wait, a modal
//     loop, a SendMessage, a REST call or a call into the audio engine, so that no thread waits
//     for another while holding it.
//  2. Workers never touch controls. They hand control changes to the UI thread with
//     RunOnUiThread (a queued task and a posted private message), and they never SendMessage to
//     the main window: the closing sequence waits for them on the UI thread.
//  3. No worker outlives the window it works for: the closing sequence tells each one to end as
//     it begins (which also ends a request to the service that one waits for), then ends them
//     with a bounded wait that keeps dispatching messages (the audio engine's threads send
//     WM_PLAYER_PROGRESS to this window meanwhile). A worker that does not end in time keeps the
//     form object alive until the process ends; a command thread that does not end keeps the
//     audio engine too, which nothing else then touches (the thread leaves it alone once the
//     window closes).
//  4. Any program on the desktop can post the window's message numbers: no message carries a
//     pointer the window follows. A payload waits in a queue its owner keeps (RunOnUiThread's
//     tasks, the page bridge's "add all" requests) and the message only says that one waits.
//  5. The reply files of the service that a worker and the UI thread both use ("playurl": the
//     command thread and the page's audition; "download": the monitor's starts and the user's)
//     are held with RestReplyLock, which never has the window wait behind a worker's call: the
//     worker's call gives way and is made again after the window's.
//  6. The player's commands run in the order they were given (playback_rules.h EnqueueCommand);
//     a command that a newer one makes moot leaves the queue, and one the full queue cannot take
//     is refused with a word to the user, never dropped unseen. Each command runs as a numbered
//     run; the command thread posts WM_PLAYER_ITEM markers in order: when a run has opened an item
//     (the engine's reports from then on are about it), when a run leaves the playing item as it
//     was, and once every run is over, however it ended (an exception too). The audio engine's
//     reports (WM_PLAYER_STATE) that come before a run's marker belong to the earlier item.
//     While a command that ends the playing item waits, or runs and has posted no marker yet,
//     the UI thread holds that item's end and stop reports back and lets its other reports pass
//     unseen. The hold is worked out from what waits and what runs, never kept as a number: it
//     ends when such a command's marker comes and when such commands leave the queue unrun. A
//     held report is dropped when its item was ended, and shown when the item plays on.
//  7. A press of the play button means what the button showed when it was pressed (or, after
//     presses not yet run, the opposite of the last one): a play/pause command carries the
//     wanted sound, never a toggle decided when it runs. The button and the play state show
//     what the engine does: a report of playing that comes after the command thread paused is
//     not shown.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download_list_file.h"
#include "form_worker.h"
#include "playback_rules.h"
#include "playlist_info.h"
#include "ui_controls.h"
#include "win_owners.h"

class CAudioPlay;
class CPushClient;

namespace VelaUI {

class CClientThread;
class CWebBrowserBase;

using UIToolkit::CControlUI;
using UIToolkit::CUIString;
using UIToolkit::CWindowManagerUI;
using UIToolkit::CWindowWnd;
using UIToolkit::IListCallbackUI;
using UIToolkit::INotifyUI;
using UIToolkit::UINotify;

// Creates the player's own controls for the dialog builder: "PlayList" is the play-list tree;
// every other tag is unknown to the player.
class CDialogBuilderCallbackEx : public UIToolkit::IDialogBuilderCallback {
public:
    CControlUI* CreateControl(const wchar_t* tag) override;
};

// The values of "Set.ini" that the main window keeps.
struct MainSettings {
    int runAtLogon = 0;
    int autoPlay = 0;
    std::wstring downloadFolder;        // where new downloads go
    std::wstring chosenDownloadFolder;  // the folder the file names: downloadFolder unless it was missing
    int downloadLimit = 1;
    int closeAction = 0;    // 1: hide to the tray; other: exit
    int doNotAsk = 0;       // non-zero: the close button does not ask
};

class VelaMainForm : public CWindowWnd, public INotifyUI, public IListCallbackUI {
public:
    // The main window's own window class: what a new start looks for beside the title.
    static const wchar_t kWindowClass[];

    explicit VelaMainForm(const wchar_t* layoutFile);
    VelaMainForm(const VelaMainForm&) = delete;
    VelaMainForm& operator=(const VelaMainForm&) = delete;

    // ---- Creation and dispatch (main_form_create.cpp) ----
    void Notify(UINotify& msg) override;
    void Close(UINT result = IDOK) { CWindowWnd::Close(result); }
    CWindowManagerUI& GetManager() { return m_pm; }

    // ---- Threads and shared state (main_form_create.cpp) ----
    using SharedGuard = std::lock_guard<std::recursive_mutex>;
    std::recursive_mutex& SharedLock() { return m_sharedLock; }
    // Queues a control change for the UI thread (any thread). Tasks queued after the window is
    // gone are dropped.
    void RunOnUiThread(std::function<void()> task);
    // Queues a command behind those that wait and wakes the command thread (UI thread). False when
    // it was not queued: moot (a seek of an item that a waiting command ends) or refused (the
    // queue is full: the title says so).
    bool QueueCommand(const PlayerCommand& command);
    // The oldest waiting command, which becomes the running one (command thread); code 0 when
    // there is none.
    PlayerCommand TakeCommand();
    bool IsClosing() const { return m_closing; }

    // ---- Frame: tray icon, tabs, search, pages, dialogs (main_form_frame.cpp) ----
    void AddTrayIcon();
    void RemoveTrayIcon();
    void HideToTray();
    LRESULT OnTrayIcon(LPARAM mouseMessage);
    void SetListTab(int tab);
    void ShowPlayListTab();
    void ShowDownloadTab();
    void SetMusicTab(int tab);
    void ShowMyMusicTab();
    void ShowRecommendTab();
    void ShowAuditionList();
    void Search();
    void ShowOptionForm();
    void ShowAboutForm();
    void OnCloseButton();
    void ShowSystemMenu();
    void OpenRegisterPage();
    void OpenFeedbackPage();
    void OpenHomePage();
    void RunUpdater();
    void ApplyTopmost();

    // ---- Settings (main_form_settings.cpp) ----
    void LoadSettings(bool optionGroup, bool closeGroup, bool loginGroup);
    const MainSettings& GetSettings() const { return m_settings; }
    const std::wstring& GetPageUrl() const { return m_pageUrl; }

    // ---- Playlists (main_form_playlists.cpp) ----
    void InitLocalPlayLists();
    int SelectPlayList(int index, bool fill);
    // The tree's mark goes to the row of the list whose tracks show.
    void MarkShownPlayList();
    void AddTrackRow(PlayListInfo* playlist);
    const wchar_t* GetItemText(CControlUI* row, int index, int column) override;
    const wchar_t* GetTrackCellText(PlayListInfo* playlist, CControlUI* row, int index, int column);
    int OnPlayListTreeClick(UINotify& msg);
    int AddCurrentToFavourites();
    bool SavePlayList(PlayListInfo* playlist);
    // Writes every local playlist to its file and keeps them (the end of the session).
    void SavePlayLists();
    bool LoadPlayList(PlayListInfo* playlist, const std::wstring& id, bool fill);
    // The playlist at a table index, or null (UI thread, or under the shared lock).
    PlayListInfo* GetPlayList(int index) const;
    int GetPlayListCount() const { return static_cast<int>(m_playLists.size()); }
    int GetShownPlayListIndex() const { return m_shownPlayList; }
    PlayListInfo* GetCurrentPlayList() const { return m_currentPlayList; }

    // ---- Right-click menus (main_form_menus.cpp) ----
    void OnListMenu(UINotify& msg);
    void OnPlayListMenu(UINotify& msg);
    void OnPlayListManageMenu(UINotify& msg);
    // Removes a track and its row from the shown playlist (menu item "删除"); when it was the
    // current track of the playlist that plays, the track that followed plays in its place.
    void RemoveShownTrack(int row);

    // ---- Playback (main_form_playback.cpp) ----
    // The audio engine is driven from the command thread only; the UI thread queues commands.
    void RequestPrevious();
    void RequestNext();
    void RequestPlayOrPause();
    void StopPlay();
    void ToggleMute();
    void SetVolumeFromSlider();
    void OnProgressSliderChanging();
    void ShowSeekTime();
    void SeekToSlider();
    LRESULT OnPlayerProgress(WPARAM what, LPARAM value);
    // A state that the audio engine posted (WM_PLAYER_STATE).
    void OnEngineState(int state);
    // The command thread's marker (WM_PLAYER_ITEM) of the run serial: what (PlayerItemMarker) the
    // run did to the playing item.
    void OnPlayerItem(unsigned serial, int marker);
    // Stores the state at once (any thread); the display follows on the UI thread.
    void ShowPlayState(int state);
    void SetPlayMode(int button);
    void OnModeRandom();
    void OnPlayListDoubleClick(UINotify& msg);
    // Plays the row of the shown playlist from its start, which becomes the current playlist (the
    // list menu's "播放").
    void PlayShownRow(int row);
    LRESULT OnWebAddAll(const std::wstring& id, int kind);
    void AppendWebTracks(PlayListInfo* playlist);
    void PlayAudition();
    int GetPlayMode() const { return m_playMode; }
    int GetPlayState() const { return m_playState; }
    // ---- Account (main_form_account.cpp) ----
    // The login dialog, modal over this window (the login button, message 1081 while signed out).
    void ShowLoginForm();
    // Message 1081: signs out while signed in, else shows the login dialog.
    void OnLoginMenu();
    // Message 1089: the account state holds a signed-in user; show it and its online playlists.
    void OnLoggedIn();
    // Signs out at the service; 0 when it confirmed (the online playlists are gone and the next
    // start does not sign in by itself), -1 after a tip that tells why not. The button and
    // message 1081 both come here.
    int Logout();
    // Whether a user is signed in: the logout button shows.
    bool IsSignedIn() const;
    // ---- Online playlists (main_form_online.cpp) ----
    // Builds the group "我的播放列表" anew and has the online worker ask the service for the
    // user's playlists and their tracks, one playlist under the group each; the window waits,
    // disabled and with its loading text, until they are in, then shows the user's name and says
    // what could not be had. 0.
    int LoadOnlinePlayLists();
    // The user's playlists, appended to lists; true when the service's reply was accepted. Any thread.
    static bool RequestUserPlayLists(const std::wstring& userId, std::vector<PlayListMeta>& lists);
    // The tracks of an online playlist, appended to tracks; true when the reply was accepted. Any thread.
    static bool RequestPlayListTracks(std::wstring playListId, std::vector<TrackInfo>& tracks);
    // ---- Downloads (main_form_downloads.cpp) ----
    // Appends a "readying" item for the track, and its row.
    void AddDownloadItem(const TrackInfo& track);
    // Builds the row of the item just appended (named by its position); the caller adds it.
    UIToolkit::CListContainerElementUI* AddDownloadRow(const DownloadItem& item);
    // The roads that start a download: "BtnToDown" (the current track), the web page's request
    // (WM_WEB_DOWNLOAD), a track of a playlist (the list menu's "下载"). Each adds nothing for a
    // track that has an item in the list which is not complete, and starts that item again when
    // its last start failed. DownloadTrack writes the download's URL, folder and file into the
    // given record: a playlist's own record is found again after the service call (the playlist
    // may have changed meanwhile), any other is the caller's.
    int DownloadCurrent();
    int DownloadWebTracks();
    int DownloadTrack(TrackInfo& track);
    // "itemclick" of a download row: wParam the clicked child (6 status icon, 7 delete icon),
    // lParam the row.
    int OnDownloadRowClick(UINotify& msg);
    bool SaveDownloadList(const std::wstring& path);
    // Writes "Dmanage" as the list stands now, the running downloads' progress asked of their
    // threads, and changes nothing: the downloads run on (the end of the session).
    bool SaveDownloadListNow();
    bool LoadDownloadList(const std::wstring& name = kDownloadListFileName);
    // A copy of the download items, in row order (any thread).
    std::vector<DownloadItem> GetDownloadItems() const;
    // The downloads that hold a place: started and neither finished, failed, paused nor deleted.
    int GetRunningDownloads() const;

    // ---- Web page (main_form_web.cpp) ----
    CWebBrowserBase* GetWebBrowser() const { return m_browser.get(); }
    // ---- Sharing and push (main_form_share.cpp) ----
    // The share button: the share dialog for the track that plays; 0 when it ran, else -1 after
    // a tip that says why not.
    int ShowMusicShareForm();
    // The push button (hidden: the window has no push client): the tip that the service is not
    // ready. 0, or -1 when there is nothing to push.
    int ShowPushForm();

protected:
    ~VelaMainForm() override;

    const wchar_t* GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

private:
    // ---- Creation and dispatch ----
    struct MessageRoute;
    struct ClickRoute;
    struct Binding;
    static const MessageRoute kMessageRoutes[];
    static const ClickRoute kClickRoutes[];
    static const Binding kBindings[];

    LRESULT OnCreate();
    void InitWindow();
    void BindControls();
    void StartWorkers();
    bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnClick(UINotify& msg);
    void RunUiTasks();
    LRESULT OnClose(bool& handled);
    void OnDestroy();
    // Tells every worker to end, and the engine to give up an opening.
    void RequestWorkersStop();
    void EndWorkers();
    void SaveAndEmptyPlayLists();
    // The end of the session: what the closing sequence would save, saved as it stands, nothing
    // stopped, emptied or changed, so that a session that goes on finds the player as it was.
    void SaveForSessionEnd();
    // A modal dialog of this window runs (the window is disabled, and not only by its own wait).
    bool DialogRuns() const;
    // Shows a warning tip, or, while a dialog runs (which lets no second one show), once the
    // window is enabled again (OnEnabledAgain).
    void ShowWarningWhenFree(const std::wstring& text);
    void OnEnabledAgain();
    bool CloseWhenEnabled();
    void EmptyDownloadViews();

    // ---- Frame ----
    LRESULT OnNcHitTest(LPARAM lParam);
    void OnSize();
    void OnGetMinMaxInfo(LPARAM lParam);
    bool OnSysCommand(WPARAM command, LPARAM lParam, LRESULT& result);
    void ToggleTabButton(int tab, CControlUI* const* buttons);

    // ---- Downloads ----
    // One download item with its thread (empty unless it runs). The key names the entry across
    // a start that asks the service for the URL without holding the shared lock.
    struct DownloadEntry {
        DownloadItem item;
        std::shared_ptr<CDownloadThread> thread;
        unsigned key = 0;
        bool starting = false;      // its start waits for the service's reply: it holds a place
        unsigned failedStarts = 0;  // starts in a row that ended without a download
        ULONGLONG retryAt = 0;      // a "failed" item: when the monitor may try it again (GetTickCount64)
    };
    // Started: its download runs. NoPlace: the limit was reached, nothing changed. Failed: it was
    // tried and ended without a download, the item is "failed" now. Skipped: it is gone, runs or
    // is being started already.
    enum class StartResult { Started, NoPlace, Failed, Skipped };
    unsigned AppendDownload(const DownloadItem& item);
    // The item a road downloads the track with: a new "readying" item with its row, or the
    // track's own "failed" item, which is started again; 0 (nothing to start) when the track has
    // another item that is not complete.
    unsigned AppendTrackDownload(const TrackInfo& track);
    // Starts the item (it holds a place while the service is asked for the URL).
    StartResult StartDownload(unsigned key, const TrackInfo* source, TrackInfo* record = nullptr);
    // A start the user asked for (a road or the status icon; UI thread), its row shown after it.
    // Without a free place an item the user had stopped waits for the user ("waiting"); any
    // other waits for the monitor ("readying").
    StartResult StartForUser(unsigned key, const TrackInfo* source, TrackInfo* record = nullptr);
    // The track's download started by a road: true when it runs, its thread's record in record.
    bool StartTrackDownload(const TrackInfo& source, TrackInfo& record);
    // Downloads the track at a row of a playlist (the list menu's "下载"), read under the lock and
    // its record found again after the service call.
    void DownloadPlayListRow(int playList, int row);
    // Writes where a started download goes into a track record and marks it downloading.
    static void NoteDownloadIn(TrackInfo& target, const TrackInfo& record);
    DownloadEntry* FindDownload(unsigned key);
    // A deleted entry's start or thread has ended: its file's name is free again.
    void ForgetEndingDownload(unsigned key);
    int RunningDownloadsLocked() const;
    // The track's item that is not complete, or null.
    const DownloadEntry* UnfinishedDownloadLocked(const std::wstring& trackId) const;
    void LocateTrackLocked(const TrackInfo* track, int& playList, int& row) const;
    unsigned DownloadMonitorThread(FormWorker& worker);
    // Gives free places to the items that wait for one (monitor thread); true when it tried any.
    bool StartWaitingDownloads();
    // Shows an item's texts and status icon in its row (UI thread).
    void ShowDownloadRow(unsigned key);
    void ShowDownloadRows();
    void OnDownloadStatusClick(int row);
    void DeleteDownload(int row);
    void SaveDownloadList();
    bool SaveDownloadItemsTo(const std::wstring& path, const std::vector<DownloadItem>& items);
    // A copy of the items; with progressNow the running downloads' texts as their threads tell now.
    std::vector<DownloadItem> CopyDownloadItems(bool progressNow) const;

    // ---- Playback: the command thread's side ----
    // The command thread: runs the waiting commands, oldest first, until the window closes.
    unsigned PlayerCommandThread(FormWorker& worker);
    void InterruptEngine();
    void PlayPrevious(bool trackEnded);
    // Sound or no sound, as the press asked: resumes, starts the current track, or pauses.
    void PlayOrPause(bool wantSound);
    void PlayNext(bool trackEnded);
    // The next (+1) or previous (-1) track of the current playlist in the play mode.
    void PlayStep(int direction, bool trackEnded);
    bool StepRandom(int direction, bool wrap, bool trackEnded);
    void LoadWebList(const std::wstring& id, int kind);
    void PlayClickedRow(int list, int row);
    void PlayCurrent();
    void PlayAuditionNow(const PlayerCommand& command);
    void StopEngine();
    // A seek of the item whose position the slider showed; another item's plays on.
    void SeekEngine(const PlayerCommand& command);
    // 1 played, 0 failed (the next track is due), -1 given up (aborted or closing).
    int OpenAndPlay(const std::wstring& path, const TrackInfo& track);
    // After a track failed: the next one, unless every track of the list failed in a row.
    void MoveOnAfterFailure(int failedIndex);
    void ShowPlaying(const std::wstring& title);
    // The stopped state at the list's first track; the title says so (by default the idle text).
    void ShowStopped(const wchar_t* title = nullptr);
    void SetTitle(const std::wstring& text);
    // Runs a control change now on the UI thread, else hands it to the UI thread.
    void OnUi(std::function<void()> change);
    bool IsUiThread() const;
    void ApplyPlayState(int state);
    // The command running has opened an item: the engine's reports are about it from now on
    // (command thread).
    void MarkItemBegins();
    // Stops and closes the engine's item (command thread).
    void CloseEngine();
    // The command running is over (command thread): its marker says whether an item is open.
    void MarkCommandDone(const PlayerCommand& command);
    // UI thread, under m_sharedLock: a command that ends the playing item waits, or runs and has
    // posted no marker yet, so the engine's end and stop reports are held back.
    bool ReportsHeld() const;
    // UI thread, under m_sharedLock: no command waits, and the one taken last has ended.
    bool NothingWaitsOrRuns() const;
    // UI thread: the hold may have ended (a marker came, commands left the queue unrun): a held
    // report is dropped (itemPlaysOn false) or shown.
    void ReleaseHeldReport(bool itemPlaysOn);
    // UI thread: a seek that will not run: the slider and time show the playing item again.
    void GiveUpSeek();
    // UI thread: no item is open and nothing waits or runs: the player shows that it is stopped.
    void ShowNothingOpen();
    // A command that ends the playing item waits (any thread).
    bool ItemEndingCommandWaits();
    // The rows of the playlists from index first on are going: commands to play one are dropped.
    void DropQueuedRowsFrom(int first);
    // After a command failed with an exception: the engine stopped, the player shows so.
    void EndFailedCommand();
    bool CurrentPlayListHasTracks();
    void QueuePlayback(int code, bool trackEnded = false);
    // The command thread's own next after a track failed: dropped when the user asked for
    // something meanwhile.
    void QueueNextAfterFailure();
    // Auto-play ([Option] b): the current track, once the playlists are built.
    void StartAutoPlay();

    // ---- Playlists ----
    PlayListInfo* AddLocalPlayList(const wchar_t* text, const wchar_t* toolTip, const wchar_t* id);
    // Fills "ListPlayList" with one row for each track of the playlist at the index.
    void FillTrackRows(int index);
    std::wstring PlayListPath(const std::wstring& id) const;

    // ---- Account and online playlists ----
    // What the online worker is asked to fetch, for the online group of one round: the user's
    // playlists and then each one's tracks (position -1), or again the tracks of the playlist at
    // a position of the group.
    struct OnlineJob {
        unsigned round = 0;
        unsigned serial = 0;  // the newest job ends the window's wait
        std::wstring userId;
        int position = -1;
        std::wstring playListId;
    };
    // Takes the online group and its playlists away (sign-out, or before they are built anew);
    // playback of one of them stops and playlist 0 becomes current first. Answers still to come
    // for them are dropped and the window waits no more.
    void RemoveOnlinePlayLists();
    // Hands the job to the online worker (started when it does not run), in place of one that
    // waits or runs, and has the window wait for it.
    void QueueOnlineJob(OnlineJob job);
    // Gives up the job that waits or runs (its requests end at once).
    void CancelOnlineJob();
    // The online worker: runs the newest job each time it is woken, until the window closes.
    unsigned OnlineListsThread(FormWorker& worker);
    void RunOnlineJob(const OnlineJob& job);
    // Whether the running job has been given up (a newer one, a sign-out, the close).
    bool OnlineJobCancelled() const;
    // The worker's answers, on the UI thread; each is dropped unless its round is the current one.
    void ShowOnlinePlayLists(unsigned round, const std::vector<PlayListMeta>& lists, bool accepted);
    void ShowOnlineTracks(unsigned round, int position, std::vector<TrackInfo>& tracks, bool accepted);
    void EndOnlineJob(unsigned round, unsigned serial, int position);
    // The window waits, disabled with its loading text, or no longer.
    void BeginOnlineWait();
    void EndOnlineWait();
    // The online playlist at a position of the group, or null.
    PlayListInfo* OnlinePlayList(int position) const;
    // A click on the online group or one of its playlists: asks again for what could not be had.
    bool RetryOnlineNode(UIToolkit::PlayListNode* node);
    // What the node says while its content could not be had, or again what the service gave.
    void MarkOnlineNodeUnread(UIToolkit::PlayListNode* node, bool unread, const std::wstring& toolTip);
    // Stops playback that takes its tracks from an online playlist and makes playlist 0 current.
    void LeaveOnlinePlayList(int firstOnlineIndex);
    // A copy of the track that sharing and pushing act on; false when there is none.
    bool CopyTrackToShare(TrackInfo& track);

    // ---- Steps of start-up, closing and the workers, each in its concern's file ----
    void CreateWebPage();                               // web page: make the host and its thread
    void ShowWebPage(bool show);                        // web page: show or hide it in the tab
    void PlaceWebPage();                                // web page: into its inset of the client area
    void CallPageSearch(const std::wstring& text);      // web page: the page's "searchlist"
    void LoadLoginSettings();                           // account: [Login] c, and b's automatic login
    void RunPlayerCommand(const PlayerCommand& command);  // playback: the command thread's work
    void MonitorDownloads();                            // downloads: one round of the monitor
    void StopDownloadThreads();                         // downloads: end every download thread, items refreshed
    void StopWebPage();                                 // web page: end its thread

    CWindowManagerUI m_pm;

    // Controls bound by InitWindow (non-owning; null when the layout lacks the name).
    CControlUI* m_textUserName = nullptr;
    CControlUI* m_btnLogin = nullptr;
    CControlUI* m_btnRegAccount = nullptr;
    CControlUI* m_btnLogout = nullptr;
    CControlUI* m_btnFeedback = nullptr;
    CControlUI* m_btnSystemSet = nullptr;
    CControlUI* m_btnMin = nullptr;
    CControlUI* m_btnClose = nullptr;
    CControlUI* m_textTitle = nullptr;
    CControlUI* m_btnLrc = nullptr;
    CControlUI* m_textShareInfo = nullptr;
    CControlUI* m_btnILike = nullptr;
    CControlUI* m_btnToDown = nullptr;
    CControlUI* m_btnWantShare = nullptr;
    CControlUI* m_btnPush = nullptr;
    CControlUI* m_btnPlayStop = nullptr;
    CControlUI* m_btnPlayPre = nullptr;
    CControlUI* m_btnPlay = nullptr;
    CControlUI* m_btnPlayNext = nullptr;
    CControlUI* m_btnSound = nullptr;
    CControlUI* m_sliderVol = nullptr;
    CControlUI* m_sliderProgress = nullptr;
    CControlUI* m_btnPlaySerial = nullptr;
    CControlUI* m_btnPlayCircular = nullptr;
    CControlUI* m_btnPlayCircularSingle = nullptr;
    CControlUI* m_btnPlayRandom = nullptr;
    CControlUI* m_labelPlayTime = nullptr;
    CControlUI* m_btnAudition = nullptr;
    CControlUI* m_containerPlayList = nullptr;
    CControlUI* m_containerDownManage = nullptr;
    CControlUI* m_btnTabPlayList = nullptr;
    CControlUI* m_btnTabDownManage = nullptr;
    CControlUI* m_listDownloadManage = nullptr;
    CControlUI* m_listPlayList = nullptr;
    UIToolkit::CPlayListUI* m_tree = nullptr;
    UIToolkit::PlayListNode* m_nodeDefault = nullptr;
    UIToolkit::PlayListNode* m_nodeILike = nullptr;
    UIToolkit::PlayListNode* m_nodeOnline = nullptr;
    // Kept for controls that layout 205 does not have; they stay null.
    CControlUI* m_editPlayListName = nullptr;
    CControlUI* m_btnPlayLists[11] = {};
    CControlUI* m_btnNewPlayList = nullptr;
    int m_listTab = -1;             // -1 none, 0 play list, 1 download manage
    CControlUI* m_btnTabMyMusic = nullptr;
    CControlUI* m_btnTabRecommend = nullptr;
    int m_musicTab = -1;            // -1 none, 0 my music, 1 recommend
    CControlUI* m_btnSearch = nullptr;
    CControlUI* m_editSearch = nullptr;
    CControlUI* m_myMusic = nullptr;

    std::wstring m_layoutFile;      // stored only: the layout is always resource 205
    std::wstring m_browserPath;
    std::shared_ptr<CAudioPlay> m_audio;
    std::shared_ptr<CPushClient> m_pushClient;  // never made: the window offers no push
    std::atomic<int> m_playMode{0};     // read by the command thread
    std::atomic<int> m_playState{0};    // written by both threads
    std::atomic<bool> m_downloadMonitorOn{false};
    UINT_PTR m_timer = 0;
    std::atomic<int> m_seeking{0};      // 1: progress reports do not move the position slider
    DWORD m_progressMs = 0;             // the position the engine reported last (UI thread)

    // Shared with the workers: under m_sharedLock.
    PlayListInfo* m_currentPlayList = nullptr;
    int m_shownPlayList = -1;
    std::vector<PlayListInfo*> m_playLists;   // not owning: each playlist belongs to its tree node
    std::deque<PlayerCommand> m_commands;  // waiting for the command thread, oldest first
    unsigned m_commandSerial = 0;       // the run of the command queued last
    unsigned m_runningRun = 0;          // the run the command thread took last (written by it alone)
    int m_runningCode = 0;              // ... and its command code
    std::vector<std::function<void()>> m_uiTasks;

    RandomRound m_randomRound{static_cast<unsigned>(std::time(nullptr)) ^ ::GetTickCount()};  // under m_sharedLock
    // The tracks of the current playlist that failed one after the other since a track last
    // started or the user last asked for something (command thread).
    std::vector<int> m_failedInRow;
    // Written by the UI thread under m_sharedLock: the run whose marker came last (WM_PLAYER_ITEM),
    // and the one that opened the item the engine's reports are about.
    unsigned m_reportingRun = 0;
    unsigned m_doneRun = 0;             // the run whose closing marker came last
    unsigned m_playingItem = 0;
    int m_heldState = 0;                // UI thread: the end or stop (12 or 1) held back meanwhile, or 0
    // UI thread: what the next press of the play button asks for (rule 7), and whether the button
    // shows the pause picture.
    enum class PressMeans { kWhatTheButtonShows, kSound, kPause };
    PressMeans m_nextPressMeans = PressMeans::kWhatTheButtonShows;
    bool m_playButtonOffersPause = false;
    unsigned m_itemSerial = 0;          // command thread: the run that opened the playing item
    bool m_itemOpen = false;            // command thread: the engine holds an item (opened, not closed)
    bool m_noItemOpen = true;           // UI thread: the last run's marker said no item is open
    bool m_autoPlayStarted = false;
    std::wstring m_titleText;           // what "TextArtist_Sing" shows or is about to; under m_sharedLock
    int m_muted = 0;
    DWORD m_savedVolume = 0;
    int m_savedSliderVolume = 0;
    // The device volume the user chose (0 while muted): each new item's device gets it again.
    std::atomic<DWORD> m_deviceVolume{0xFFFFFFFF};
    NOTIFYICONDATAW m_trayIcon = {};
    bool m_trayIconAdded = false;
    MainSettings m_settings;
    // The download list (under m_sharedLock); row i of "ListDownloadManage" shows entry i.
    std::vector<DownloadEntry> m_downloads;
    unsigned m_nextDownloadKey = 1;
    // Entries deleted while their start asked for the URL or their thread ran: until nothing of
    // theirs can write any more, no other item is given their file's name (under m_sharedLock).
    std::vector<DownloadEntry> m_endingDownloads;
    bool m_downloadListUnread = false;  // "Dmanage" not read in full: set aside before replaced
    std::shared_ptr<CWebBrowserBase> m_browser;
    std::shared_ptr<CClientThread> m_clientThread;
    std::string m_macAddress;
    std::wstring m_dataFolder;
    std::wstring m_pageUrl;
    std::atomic<bool> m_closing{false};  // read by the workers
    bool m_closed = false;          // the closing sequence has run
    HANDLE m_commandEvent = nullptr;  // auto reset

    std::recursive_mutex m_sharedLock;
    FormWorker m_statWorker;
    FormWorker m_commandWorker;
    FormWorker m_monitorWorker;
    FormWorker m_trayIconWorker;  // removes the tray icon (RemoveTrayIcon)
    // The online playlists (main_form_online.cpp). The worker is started by the first sign-in.
    FormWorker m_onlineWorker;
    CScopedHandle m_onlineWake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};   // auto reset: a job waits
    CScopedHandle m_onlineCancel{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // manual reset: give the job up
    OnlineJob m_onlineJob;              // under m_sharedLock: the job that waits
    bool m_onlineJobWaits = false;      // under m_sharedLock
    unsigned m_onlineRound = 0;         // UI thread: the online group's round; a new one drops older answers
    unsigned m_onlineJobSerial = 0;     // UI thread: the job queued last
    bool m_onlineWaiting = false;       // UI thread: the window waits (disabled) for the worker
    bool m_onlineGroupUnread = false;   // UI thread: the user's playlists could not be had
    std::wstring m_heldBackWarning;     // UI thread: ShowWarningWhenFree's, until no dialog runs
    bool m_workersEnded = true;
    // RunUpdater's wait for the updater (one at a time): a close ends it and goes on after it.
    bool m_waitingForUpdater = false;
    CScopedHandle m_endUpdaterWait;
};

}  // namespace VelaUI
