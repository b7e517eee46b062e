// The download list's records: one DownloadItem per track in the downloads view, its status
// words, the texts its row shows, the safe name of its file, the record a download thread is
// started with, and one look of the monitor at a running download.
#pragma once

#include <string>
#include <vector>

#include "download_thread.h"
#include "track_info.h"

namespace VelaUI {

// Status words (stored in "Dmanage", compared exactly).
namespace DownloadStatus {
constexpr wchar_t Readying[] = L"readying";        // added, waits for a free place
constexpr wchar_t Downloading[] = L"downloading";  // its download thread runs
constexpr wchar_t Pause[] = L"pause";              // stopped by the user, or failed once it ran: resumable
constexpr wchar_t Waiting[] = L"waiting";          // asked to start without a free place; read back
constexpr wchar_t Complete[] = L"complete";        // finished
// Its last start ended without a download (the service gave no address, or the download could
// not begin): its status icon starts it again, and the monitor tries it again by itself after a
// pause, whenever a place is free.
constexpr wchar_t Failed[] = L"failed";
}  // namespace DownloadStatus

// Texts of the progress and speed columns.
constexpr wchar_t kDownloadProgressReady[] = L"\u51C6\u5907\u4E2D";  // "准备中"
constexpr wchar_t kDownloadSpeedNotStarted[] = L"\u672A\u5F00\u59CB";  // "未开始"
constexpr wchar_t kDownloadProgressDone[] = L"\u5DF2\u5B8C\u6210";   // "已完成"
constexpr wchar_t kDownloadSpeedStartFailed[] = L"\u542F\u52A8\u5931\u8D25";  // "启动失败"
// A download that failed once it ran says so in the speed column, and, where its file is not
// there to hold a percentage, why in the progress column.
constexpr wchar_t kDownloadSpeedFailed[] = L"\u4E0B\u8F7D\u5931\u8D25";                      // "下载失败"
constexpr wchar_t kDownloadProgressFolderMissing[] = L"\u76EE\u5F55\u4E0D\u5B58\u5728";      // "目录不存在"
constexpr wchar_t kDownloadProgressCannotWrite[] = L"\u76EE\u5F55\u65E0\u6CD5\u5199\u5165";  // "目录无法写入"

struct DownloadItem {
    std::wstring TrackID;     // the ProductID of the download-URL request
    std::wstring TrackName;   // also the base of the file's name
    std::wstring ArtistName;  // the track's ArtistNameList
    std::wstring Status;      // a DownloadStatus word
    std::wstring Progress;
    std::wstring FileSize;
    std::wstring Speed;
    // Where the item downloads to: the folder and the file's name it was given when it last
    // started (empty until then), kept in "Dmanage" so that a later start goes on with the same
    // file (ChooseDownloadName).
    std::wstring FilePath;
    std::wstring FileName;
    std::wstring FileURL;  // carried from and back to "Dmanage"; not used for downloading
};

// A new "readying" item for the track: "准备中", "未开始" and the track's size text.
DownloadItem MakeDownloadItem(const TrackInfo& track);

// Size column: whole kilobytes, the remainder dropped ("1024KB" for 1,048,576 bytes).
std::wstring DownloadSizeText(unsigned bytes);
// Speed column: "<n>KB/s".
std::wstring DownloadSpeedText(int kilobytesPerSecond);

// The status icon's image string for a status; empty for "complete" and unknown words. A failed
// item shows the icon that starts it again, as a paused one does.
const wchar_t* DownloadStatusIcon(const std::wstring& status);

// The downloaded file's name for a track name: the name with every character that a file name
// may not hold (path separators, ':', '*', '?', '"', '<', '>', '|', control characters) and
// every ".." (a run of two or more dots) replaced by '_', a reserved device name (CON, NUL,
// COM1, ...) prefixed with '_', "_" for an empty name, cut to at most maxBaseLength units (a
// character is never split), followed by ".mp3". The file always lands in the download folder
// itself.
const size_t kDownloadNameMaxLength = 200;
std::wstring DownloadFileName(const std::wstring& trackName, size_t maxBaseLength = kDownloadNameMaxLength);

// Asks the service for the track's download URL (reply file "download"); empty when none came
// back. The reply file is held from the request to its reading, so that the monitor's start
// and the UI thread's never read each other's reply.
std::wstring RequestDownloadUrl(const std::wstring& trackId);

// The name of the file that item downloads to in folder. The name it was given when it last
// started there (its FilePath and FileName) is kept, as long as no item of another track holds
// it: the file and its parts there are the item's own. Any other name is given afresh: its
// track's name (DownloadFileName, cut so that the target's path and the downloader's work files
// beside it stay within MAX_PATH), or, when that is taken, "<name> (2).mp3", "<name> (3).mp3",
// ..., the first that is free. A name is taken when another item of another TrackID holds it in
// that folder (two items of different tracks never share a target and so a part file), when an
// item that may still write its file holds it there, whatever its track (writing: the items
// whose start or download runs, also those deleted meanwhile, which others need not hold), when
// what the folder holds has it (filesInFolder: names found there, see DownloadFilesInFolder: a
// file of that name, or a part of an unfinished one) unless an item of the same track holds the
// name, and, for a new ("readying") item, when an item of an older list, which may have run
// before names were kept, would take it as its track's name. So a download given a name afresh
// never continues from bytes it cannot tell for its own nor replaces a file it did not make, and
// no two downloads write one file.
std::wstring ChooseDownloadName(const DownloadItem& item, const std::vector<const DownloadItem*>& others,
                                const std::wstring& folder, const std::vector<std::wstring>& filesInFolder = {},
                                const std::vector<const DownloadItem*>& writing = {});

// The folder a start of item downloads to. An item that ran in the folder that "Set.ini" names
// (chosenFolder) keeps to it, also while that folder is missing and the player puts new downloads
// in the data folder (folderInUse): its part is there, and once the folder is back it goes on
// from it; until then its download fails for want of the folder, as before the new start. Any
// other item goes to the folder in use.
std::wstring DownloadFolderFor(const DownloadItem& item, const std::wstring& chosenFolder,
                               const std::wstring& folderInUse);

// The names of the files in folder that begin as every name ChooseDownloadName may give the
// track there does (a numbered name of a long title is cut shorter than its plain name): those
// names, their part files and the downloader's work files among them.
std::vector<std::wstring> DownloadFilesInFolder(const std::wstring& folder, const std::wstring& trackName);

// The record a download thread starts with: a copy of the source track (or an empty record),
// with FileURL = url, FilePath = folder and FileName = the item's FileName, or when it has none
// DownloadFileName of its track's name cut to fit MAX_PATH as ChooseDownloadName does.
TrackInfo DownloadTrackRecord(const TrackInfo* source, const DownloadItem& item, const std::wstring& url,
                              const std::wstring& folder);

// Whether the file of an item read back from "Dmanage" is whole: it has a kept place (FilePath
// and FileName, a plain file name), a file of more than no bytes is there, none of the
// downloader's part or work files of it remain beside it (a download in progress has not put its
// target in place yet), and its size in whole KB is what the kept FileSize text ("<n>KB") says
// when that says a size.
bool IsDownloadedFileWhole(const DownloadItem& item);

// An item read back from "Dmanage", where every item is "waiting": complete ("已完成", no speed)
// when its file is whole; otherwise, as nothing moves, shown as still (ShowDownloadStill).
void SettleReadBackItem(DownloadItem& item);

// A download that does not run shows that nothing moves: the speed "0KB/s" once it has run; one
// that never ran keeps "未开始", and one whose last start or download failed keeps saying so.
void ShowDownloadStill(DownloadItem& item);

// A download that starts says no more that its last start or download failed: the speed
// "0KB/s", and a progress that told why the file was not there "0%". Other texts stay until
// the monitor's first look.
void ShowDownloadStarted(DownloadItem& item);

// What one look of the monitor found a running download doing.
enum class DownloadOutcome {
    Running,    // still at work: the item's texts were refreshed
    Completed,  // the file is whole: Status "complete", Progress "已完成"
    Failed      // the thread ended without the whole file: Status "pause" (resumable from its part file)
};

// Takes the thread's progress, speed and size into the item's Progress, Speed and FileSize and
// tells whether the download still runs. A failed download shows "下载失败" for its speed and,
// when its folder is gone or is known to refuse new files, that cause instead of a percentage;
// any other failure keeps the percentage its part holds. The caller
// stops and releases the thread of a finished or failed item and frees its place.
DownloadOutcome RefreshDownloadItem(DownloadItem& item, const CDownloadThread& thread);

}  // namespace VelaUI
