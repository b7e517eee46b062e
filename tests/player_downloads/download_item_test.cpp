// The download list's records: new items, the texts of the size and speed columns, the status
// icons, the downloaded file's name and the record a download thread starts with.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "download_item.h"
#include "test_files.h"

using namespace VelaUI;

namespace {

// The three icon descriptors a row can show. They differ only in the image file and share the same
// source rectangle.
const std::wstring kRunningIcon = L"file='xz_zt.png' source='0,0,18,25'";
const std::wstring kPausedIcon = L"file='xz_ks.png' source='0,0,18,25'";
const std::wstring kWaitingIcon = L"file='xz_dd.png' source='0,0,18,25'";

// A new item copies the track's ID, name, artists and size text exactly as given. It is readying,
// with the waiting texts for progress and speed, and has no folder, name or address until one is
// chosen. The album and the track's FileURL are dropped.
TEST(DownloadItem, ANewItemWaitsForAPlaceWithTheTrackAsTheServiceDescribesIt) {
    TrackInfo track;
    track.TrackID = L"1001";
    track.TrackName = L"\u6674\u5929";
    track.ArtistNameList = L"\u5468\u6770\u4F26";
    track.AlbumName = L"ignored";
    track.FileSize = L"4000KB";
    track.FileURL = L"http://elsewhere/x.mp3";
    DownloadItem item = MakeDownloadItem(track);
    EXPECT_EQ(item.TrackID, L"1001");
    EXPECT_EQ(item.TrackName, L"\u6674\u5929");
    EXPECT_EQ(item.ArtistName, L"\u5468\u6770\u4F26");
    EXPECT_EQ(item.Status, L"readying");
    EXPECT_EQ(item.Progress, L"\u51C6\u5907\u4E2D");  // 准备中
    // The same text is kept as the shown speed when an item that never ran is read back (see
    // SettleReadBackItem).
    EXPECT_EQ(item.Speed, L"\u672A\u5F00\u59CB");     // 未开始
    EXPECT_EQ(item.FileSize, L"4000KB");
    // The track's FileURL is not carried over, so the item's address stays empty here.
    EXPECT_TRUE(item.FilePath.empty() && item.FileName.empty() && item.FileURL.empty());
}

// A size is its byte count divided by 1024 with the remainder dropped: 2047 gives 1KB, and
// 0xFFFFFFFF (4 294 967 295) gives 4194303KB. Speeds already arrive in kilobytes and only get the
// suffix.
TEST(DownloadItem, SizesAreWholeKilobytesAndSpeedsKilobytesASecond) {
    const struct {
        unsigned bytes;
        const wchar_t* text;
    } sizes[] = {
        {1048576u, L"1024KB"}, {1023u, L"0KB"}, {0u, L"0KB"}, {1024u, L"1KB"}, {2047u, L"1KB"},
        {0xFFFFFFFFu, L"4194303KB"},  // the largest size the downloader reports
    };
    for (const auto& c : sizes) EXPECT_EQ(DownloadSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(DownloadSpeedText(0), L"0KB/s");
    EXPECT_EQ(DownloadSpeedText(356), L"356KB/s");
}

// Readying and downloading share the running icon, and failed shares the paused one. Statuses are
// matched with their exact case, so Waiting and the empty word get no icon, like complete.
TEST(DownloadItem, EachStatusHasItsIconAndACompleteRowNone) {
    EXPECT_EQ(DownloadStatusIcon(L"readying"), kRunningIcon);
    EXPECT_EQ(DownloadStatusIcon(L"downloading"), kRunningIcon);
    EXPECT_EQ(DownloadStatusIcon(L"pause"), kPausedIcon);
    EXPECT_EQ(DownloadStatusIcon(L"waiting"), kWaitingIcon);
    EXPECT_EQ(DownloadStatusIcon(L"failed"), kPausedIcon);  // a start that failed: start it again
    EXPECT_EQ(DownloadStatusIcon(L"complete"), std::wstring());
    EXPECT_EQ(DownloadStatusIcon(L"Waiting"), std::wstring());  // words are compared exactly
    EXPECT_EQ(DownloadStatusIcon(L""), std::wstring());
}

TEST(DownloadFileName, CharactersAFileNameCannotHoldAreReplaced) {
    const struct {
        const wchar_t* track;
        const wchar_t* file;
    } cases[] = {
        {L"\u6674\u5929", L"\u6674\u5929.mp3"},
        {L"Mr. Big", L"Mr. Big.mp3"},
        {L"AC/DC", L"AC_DC.mp3"},
        {L"a\\b:c", L"a_b_c.mp3"},
        {L"What? *Now* \"Live\" <1> | 2", L"What_ _Now_ _Live_ _1_ _ 2.mp3"},
        {L"tab\there\r\n", L"tab_here__.mp3"},
        {L"..\\..\\Windows\\evil", L"____Windows_evil.mp3"},
        {L"Wait...", L"Wait_.mp3"},
        {L"..", L"_.mp3"},
        {L"", L"_.mp3"},
        {L"CON", L"_CON.mp3"},
        {L"con", L"_con.mp3"},
        {L"nul.txt", L"_nul.txt.mp3"},
        {L"LPT9", L"_LPT9.mp3"},
        {L"COM10", L"COM10.mp3"},
        {L"CONSOLE", L"CONSOLE.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadFileName(c.track), c.file) << testfiles::Narrow(c.track);
}

TEST(DownloadFileName, LongNamesAreCutWithoutSplittingACharacter) {
    // Names are cut to 200 units before .mp3 is added, so 300 a's keep 200.
    EXPECT_EQ(DownloadFileName(std::wstring(300, L'a')), std::wstring(200, L'a') + L".mp3");
    // A character outside the basic plane takes two units; the cut never keeps half of it.
    std::wstring name = std::wstring(199, L'a') + L"\U0001F600" + L"tail";
    // Keeping the emoji after 199 a's would need 201 units, so both of its units go, and the tail
    // after it too.
    EXPECT_EQ(DownloadFileName(name), std::wstring(199, L'a') + L".mp3");
    // With a limit of 1 not even the emoji's two units fit. The cut name is empty and becomes the
    // underscore.
    EXPECT_EQ(DownloadFileName(L"\U0001F600abc", 1), L"_.mp3");
}

// Whatever the track is called, its file is created in the download folder itself.
TEST(DownloadFileName, EveryNameMakesAFileInsideTheFolder) {
    const std::wstring folder = testfiles::FreshDir(L"dlnames");
    const std::wstring outside = folder + L"\\sub";
    // The sub folder exists so that a name still reaching into it would be created there, and then
    // caught by the folder comparison, instead of just failing.
    CreateDirectoryW(outside.c_str(), nullptr);
    const wchar_t* names[] = {
        L"..\\escape", L"../escape", L"sub\\inside", L"C:\\Windows\\win", L"a:stream", L"AUX", L"prn.mp3",
        L"quote\"d", L"...", L"trailing dots..", L"  ", L"\u6674\u5929 (live)", L"x\x01y",
    };
    for (const wchar_t* name : names) {
        const std::wstring path = folder + L"\\" + DownloadFileName(name);
        // CREATE_ALWAYS overwrites, so names that come out the same do not fail each other. A name
        // the system will not create, such as a device name or one with a forbidden character,
        // would fail here.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << testfiles::Narrow(name);
        CloseHandle(file);
        wchar_t full[MAX_PATH] = {};
        wchar_t* part = nullptr;
        // part points at the file name inside full. The text before it, less the one separator, is
        // the folder the file really landed in once .. and separators are resolved.
        GetFullPathNameW(path.c_str(), MAX_PATH, full, &part);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::wstring(full, part - full - 1), folder) << testfiles::Narrow(name);
    }
    testfiles::RemoveTree(folder);
}

// The record is the source track plus the download's address, folder and file name. The name comes
// from the item's track name through DownloadFileName unless the item already holds a FileName.
TEST(DownloadTrackRecord, CarriesTheSourceTrackWithTheDownloadsPlaceAndAddress) {
    TrackInfo source;
    source.TrackID = L"1002";
    source.TrackName = L"Blue in Green";
    source.AlbumName = L"Kind of Blue";
    source.IsLocalFile = false;
    DownloadItem item;
    item.TrackName = L"Blue in Green";
    TrackInfo record = DownloadTrackRecord(&source, item, L"http://127.0.0.1/trackfile/1002.mp3", L"D:\\Music");
    EXPECT_EQ(record.TrackID, L"1002");
    EXPECT_EQ(record.AlbumName, L"Kind of Blue");
    EXPECT_EQ(record.FileURL, L"http://127.0.0.1/trackfile/1002.mp3");
    EXPECT_EQ(record.FilePath, L"D:\\Music");
    EXPECT_EQ(record.FileName, L"Blue in Green.mp3");

    // Without a source track (a resumed item) only the three fields are set.
    item.TrackName = L"a/b";
    TrackInfo bare = DownloadTrackRecord(nullptr, item, L"u", L"f");
    EXPECT_TRUE(bare.TrackID.empty() && bare.TrackName.empty());
    // With no source track the name still comes from the item's track name, so a/b becomes
    // a_b.mp3.
    EXPECT_EQ(bare.FileName, L"a_b.mp3");

    // The name chosen for the item.
    item.FileName = L"a_b (2).mp3";
    EXPECT_EQ(DownloadTrackRecord(nullptr, item, L"u", L"f").FileName, L"a_b (2).mp3");
}

// Builds an item with an ID, a track name and a status. Folder and file default to empty, which
// the tables use for an item with no kept place or name.
DownloadItem Named(const wchar_t* id, const wchar_t* track, const wchar_t* status, const wchar_t* folder = L"",
                   const wchar_t* file = L"") {
    DownloadItem item;
    item.TrackID = id;
    item.TrackName = track;
    item.Status = status;
    item.FilePath = folder;
    item.FileName = file;
    return item;
}

// ChooseDownloadName for a table case: the other items are handed over as the window does.
std::wstring ChooseAmong(const DownloadItem& item, const std::vector<DownloadItem>& items, const wchar_t* folder,
                         const std::vector<std::wstring>& files = {}) {
    // These are pointers into items, which outlives the call because it is the caller's vector.
    std::vector<const DownloadItem*> others;
    for (const DownloadItem& other : items) others.push_back(&other);
    return ChooseDownloadName(item, others, folder, files);
}

// Items of different tracks never share a file; an item keeps the name it ran under.
TEST(ChooseDownloadName, EachTrackGetsATargetOfItsOwn) {
    const wchar_t* const folder = L"D:\\Music";
    const struct {
        const char* what;
        DownloadItem item;
        std::vector<DownloadItem> others;
        const wchar_t* name;
    } cases[] = {
        {"no clash: the track's name", Named(L"1", L"A", L"readying"), {Named(L"2", L"B", L"complete", folder, L"B.mp3")},
         L"A.mp3"},
        {"another track's item holds it", Named(L"2", L"A", L"readying"),
         {Named(L"1", L"A", L"complete", folder, L"A.mp3")}, L"A (2).mp3"},
        {"names that are the same once made safe", Named(L"2", L"AC:DC", L"readying"),
         {Named(L"1", L"AC/DC", L"pause", folder, L"AC_DC.mp3")}, L"AC_DC (2).mp3"},
        {"the case does not tell files apart", Named(L"2", L"intro", L"readying"),
         {Named(L"1", L"Intro", L"downloading", L"d:\\music\\", L"INTRO.mp3")}, L"intro (2).mp3"},
        {"the next free number", Named(L"3", L"A", L"readying"),
         {Named(L"1", L"A", L"complete", folder, L"A.mp3"), Named(L"2", L"A", L"pause", folder, L"A (2).mp3")},
         L"A (3).mp3"},
        {"the same track may share", Named(L"1", L"A", L"readying"), {Named(L"1", L"A", L"complete", folder, L"A.mp3")},
         L"A.mp3"},
        {"a name in another folder is free here", Named(L"2", L"A", L"readying"),
         {Named(L"1", L"A", L"complete", L"E:\\Other", L"A.mp3")}, L"A.mp3"},
        {"an older list's item may have run under its track's name", Named(L"2", L"A", L"readying"),
         {Named(L"1", L"A", L"waiting")}, L"A (2).mp3"},
        {"two items of an older list: the first started takes the name", Named(L"2", L"A", L"waiting"),
         {Named(L"1", L"A", L"waiting")}, L"A.mp3"},
        {"an item that never started holds nothing", Named(L"2", L"A", L"readying"), {Named(L"1", L"A", L"readying")},
         L"A.mp3"},
        {"an item keeps its own name", Named(L"2", L"A", L"pause", folder, L"A (2).mp3"),
         {Named(L"1", L"A", L"complete", folder, L"A.mp3")}, L"A (2).mp3"},
        {"a kept name of another folder is chosen afresh", Named(L"2", L"A", L"pause", L"E:\\Other", L"A (2).mp3"), {},
         L"A.mp3"},
        {"a kept name that is not a plain file name is not used", Named(L"2", L"A", L"waiting", folder, L"..\\x.mp3"),
         {}, L"A.mp3"},
        {"a kept name that clashes is replaced", Named(L"2", L"A", L"pause", folder, L"A.mp3"),
         {Named(L"1", L"A", L"complete", folder, L"A.mp3")}, L"A (2).mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseAmong(c.item, c.others, folder), c.name) << c.what;
}

// A name given afresh is not one whose file or part the folder holds already, unless an item of
// its own track holds it: not for a new item, nor for a kept item whose folder changed or whose
// kept name clashes, nor for an item of an older list, which cannot tell a part of that name for
// its own. Only an item that ran under a name in this folder goes on with what it left there.
TEST(ChooseDownloadName, WhatTheFolderHoldsIsNotTakenOver) {
    // The files list stands for the folder's contents. The exact name, or the name followed by _0
    // or _join, holds it regardless of case, while A.mp3x, A.mp3_ and A.mp3_0b do not. Files are
    // passed over unless an item of the same track holds the name or the item's own kept name and
    // folder match, so a waiting item with no kept name, or one whose folder changed, skips them.
    const wchar_t* const folder = L"D:\\Music";
    const struct {
        const char* what;
        DownloadItem item;
        std::vector<DownloadItem> others;
        std::vector<std::wstring> files;
        const wchar_t* name;
    } cases[] = {
        {"a file of the name", Named(L"2", L"A", L"readying"), {}, {L"A.mp3"}, L"A (2).mp3"},
        {"a deleted download's part", Named(L"2", L"A", L"readying"), {}, {L"a.MP3_0"}, L"A (2).mp3"},
        {"the next name is held too", Named(L"2", L"A", L"readying"), {}, {L"A.mp3_0", L"A (2).mp3"}, L"A (3).mp3"},
        {"a downloader's work file", Named(L"2", L"A", L"readying"), {}, {L"A.mp3_join"}, L"A (2).mp3"},
        {"other files that begin alike", Named(L"2", L"A", L"readying"), {}, {L"A.mp3x", L"A.mp3_", L"A.mp3_0b"},
         L"A.mp3"},
        {"an item of the same track holds it", Named(L"2", L"A", L"readying"),
         {Named(L"2", L"A", L"complete", folder, L"A.mp3")}, {L"A.mp3"}, L"A.mp3"},
        {"an item resumes its own part", Named(L"2", L"A", L"pause", folder, L"A.mp3"), {}, {L"A.mp3_0"}, L"A.mp3"},
        {"the folder changed: the user's file there stays", Named(L"2", L"A", L"pause", L"E:\\Old", L"A.mp3"), {},
         {L"A.mp3"}, L"A (2).mp3"},
        {"the folder changed: a stranger's part there stays", Named(L"2", L"A", L"waiting", L"E:\\Old", L"A.mp3"),
         {}, {L"A.mp3_0"}, L"A (2).mp3"},
        {"a kept name that clashes: the next name the folder holds is passed over",
         Named(L"2", L"A", L"pause", folder, L"A.mp3"), {Named(L"1", L"A", L"complete", folder, L"A.mp3")},
         {L"A.mp3", L"A (2).mp3"}, L"A (3).mp3"},
        {"an older list's item cannot tell a part for its own", Named(L"2", L"A", L"waiting"), {}, {L"A.mp3_0"},
         L"A (2).mp3"},
        {"an older list's item leaves a file alone", Named(L"2", L"A", L"waiting"), {}, {L"A.mp3"}, L"A (2).mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseAmong(c.item, c.others, folder, c.files), c.name) << c.what;
}

TEST(DownloadFilesInFolder, TheFilesThatBeginAsTheTracksNameDoes) {
    const std::wstring folder = testfiles::FreshDir(L"dlnames");
    for (const wchar_t* file : {L"AC_DC.mp3", L"AC_DC.mp3_0", L"AC_DC (2).mp3", L"B.mp3"})
        ASSERT_TRUE(testfiles::WriteAll(folder + L"\\" + file, "x"));
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\\AC_DC folder").c_str(), nullptr));
    // The folder is given with a trailing separator here and without one further down. Names come
    // back bare and in no set order, hence the sort. The directory named AC_DC folder does not
    // count, and the track name is made safe first, so AC/DC finds the AC_DC files.
    std::vector<std::wstring> found = DownloadFilesInFolder(folder + L"\\", L"AC/DC");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{L"AC_DC (2).mp3", L"AC_DC.mp3", L"AC_DC.mp3_0"}));
    // A folder that does not exist yields an empty list rather than a failure.
    EXPECT_TRUE(DownloadFilesInFolder(folder + L"\\missing", L"A").empty());
    testfiles::RemoveTree(folder);
}

// A numbered name of a long title is cut shorter than its plain name, so it does not begin as the
// plain name does: the folder's files under the numbered names are found all the same, and a new
// download of that title passes them over.
TEST(DownloadFilesInFolder, FindsTheNumberedNamesOfALongTitle) {
    const std::wstring folder = testfiles::FreshDir(L"dllongnames");
    // 230 units plus one character is over the 200-unit cut, so every name of this title is cut.
    const std::wstring title = std::wstring(230, L'n') + L"\u6674";
    // The first name is chosen with no other items and no files, so it is the plain cut name.
    const DownloadItem first = Named(L"1", title.c_str(), L"complete", folder.c_str(),
                                     ChooseDownloadName(Named(L"1", title.c_str(), L"readying"), {}, folder).c_str());
    const std::wstring second = ChooseDownloadName(Named(L"2", title.c_str(), L"readying"), {&first}, folder);
    ASSERT_EQ(second.substr(second.size() - 8), L" (2).mp3");
    // The plain name without .mp3. The numbered name must not begin with it, or the test could not
    // show that matching only the plain name's prefix would miss it.
    const std::wstring plainStart = first.FileName.substr(0, first.FileName.size() - 4);
    ASSERT_NE(second.compare(0, plainStart.size(), plainStart), 0) << "the numbered name is not cut shorter";
    for (const std::wstring& name : {first.FileName, second})
        ASSERT_TRUE(testfiles::WriteAll(folder + L"\\" + name, "x"));

    std::vector<std::wstring> found = DownloadFilesInFolder(folder, title);
    EXPECT_NE(std::find(found.begin(), found.end(), second), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), first.FileName), found.end());
    // No other items are given, so only the found files keep the third download off both earlier
    // names.
    const std::wstring third = ChooseDownloadName(Named(L"3", title.c_str(), L"readying"), {}, folder, found);
    EXPECT_EQ(third.substr(third.size() - 8), L" (3).mp3");
    testfiles::RemoveTree(folder);
}

TEST(ChooseDownloadName, ANumberedNameStillFitsInAPath) {
    // The folder is 183 units long, so folder, separator, name and _join must stay under 260. That
    // leaves the name at most 70 units, with .mp3 and any (2) included.
    const std::wstring folder = L"C:\\" + std::wstring(180, L'f');
    const std::wstring track(250, L'n');
    DownloadItem first = Named(L"1", track.c_str(), L"complete", folder.c_str());
    first.FileName = ChooseDownloadName(first, {}, folder);
    DownloadItem second = Named(L"2", track.c_str(), L"readying");
    const std::wstring name = ChooseDownloadName(second, {&first}, folder);
    // The numbered name must still differ from the plain one when both are cut to the short
    // budget.
    EXPECT_NE(name, first.FileName);
    EXPECT_EQ(name.substr(name.size() - 8), L" (2).mp3");
    EXPECT_LT((folder + L"\\" + name + L"_join").size(), static_cast<size_t>(MAX_PATH));
}

TEST(DownloadTrackRecord, TheTargetAndTheDownloadersWorkFilesFitInAPath) {
    DownloadItem item;
    item.TrackName = std::wstring(250, L'n');
    const std::wstring folder = L"C:\\" + std::wstring(180, L'f');
    // With no source track only the address, folder and name are set, and the name is cut to what
    // this folder leaves.
    TrackInfo record = DownloadTrackRecord(nullptr, item, L"u", folder);
    const std::wstring longest = record.FilePath + L"\\" + record.FileName + L"_join";
    EXPECT_LT(longest.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(record.FileName.substr(record.FileName.size() - 4), L".mp3");
    // More than 40 units shows the name is cut to fit the path, not shortened far below what the
    // path allows.
    EXPECT_GT(record.FileName.size(), 40u);
}

// A file read back from the list is whole only when nothing says otherwise: it is where the
// item keeps it, of more than no bytes, no part or work file of it is left beside it, and its
// size is the one the list kept, when the list kept one.
TEST(IsDownloadedFileWhole, OnlyAFinishedFileInItsKeptPlace) {
    const std::wstring folder = testfiles::FreshDir(L"dlwhole");
    // 2148 bytes is 2KB in whole kilobytes, so a kept size of 2KB matches and 3KB does not.
    const std::string twoKilobytes(2048 + 100, 'x');
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\Whole.mp3", twoKilobytes));
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\Empty.mp3", ""));
    // Parted.mp3_1 and Joining.mp3_join sit beside their files, so those two files count as
    // unfinished.
    for (const wchar_t* name : {L"Parted.mp3", L"Parted.mp3_1", L"Joining.mp3", L"Joining.mp3_join"})
        ASSERT_TRUE(testfiles::WriteAll(folder + L"\\" + name, twoKilobytes));
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\\Folder.mp3").c_str(), nullptr));
    // Builds a waiting item with the given kept name, size text and folder.
    auto item = [&](const wchar_t* file, const wchar_t* size, const std::wstring& path) {
        DownloadItem i = Named(L"1", L"t", L"waiting", path.c_str(), file);
        i.FileSize = size;
        return i;
    };
    // A kept size that is not written in whole kilobytes, such as 4.1M, is not compared. A KB size
    // of 20 digits, larger than any file, counts as a mismatch. The folder may end in a separator,
    // but the kept name must be a bare file name and must name a non-empty file, not a directory.
    const struct {
        const char* what;
        DownloadItem item;
        bool whole;
    } cases[] = {
        {"its size as kept", item(L"Whole.mp3", L"2KB", folder), true},
        {"the folder written with a separator at its end", item(L"Whole.mp3", L"2KB", folder + L"\\"), true},
        {"no size kept", item(L"Whole.mp3", L"", folder), true},
        {"a size text of the service's own", item(L"Whole.mp3", L"4.1M", folder), true},
        {"another size kept", item(L"Whole.mp3", L"3KB", folder), false},
        {"a size no file has", item(L"Whole.mp3", L"99999999999999999999KB", folder), false},
        {"no kept name", item(L"", L"2KB", folder), false},
        {"no kept folder", item(L"Whole.mp3", L"2KB", L""), false},
        {"a kept name that is no plain file name", item(L"..\\dlwhole\\Whole.mp3", L"2KB", folder), false},
        {"no file", item(L"Missing.mp3", L"", folder), false},
        {"no bytes", item(L"Empty.mp3", L"0KB", folder), false},
        {"a part left beside it", item(L"Parted.mp3", L"2KB", folder), false},
        {"a work file left beside it", item(L"Joining.mp3", L"2KB", folder), false},
        {"a folder of that name", item(L"Folder.mp3", L"", folder), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDownloadedFileWhole(c.item), c.whole) << c.what;
    testfiles::RemoveTree(folder);
}

// Read back "waiting", an item whose file is whole is complete and shows so; any other shows
// that nothing moves, unless it never ran or its last start or download failed, which it keeps
// saying.
TEST(SettleReadBackItem, WholeFilesAreCompleteTheRestStandsStill) {
    const std::wstring folder = testfiles::FreshDir(L"dlsettle");
    // 4096 bytes is the 4KB each item keeps, so A.mp3 counts as whole. B.mp3 is never written.
    ASSERT_TRUE(testfiles::WriteAll(folder + L"\\A.mp3", std::string(4096, 'a')));
    const std::wstring done = L"\u5DF2\u5B8C\u6210";
    const std::wstring notStarted = L"\u672A\u5F00\u59CB";
    const std::wstring startFailed = L"\u542F\u52A8\u5931\u8D25";  // "启动失败"
    const std::wstring downloadFailed = L"\u4E0B\u8F7D\u5931\u8D25";  // "下载失败"
    // A whole file makes the item complete, with the done text as its progress and an empty speed.
    // Otherwise it stays waiting and keeps its 41% progress. A speed such as 35KB/s then shows
    // 0KB/s, while the not-started, start-failed and download-failed texts stay as they are.
    const struct {
        const char* what;
        const wchar_t* file;
        std::wstring speed;
        std::wstring status, progress, shownSpeed;
    } cases[] = {
        {"its file is whole", L"A.mp3", L"35KB/s", L"complete", done, L""},
        {"its file is not", L"B.mp3", L"35KB/s", L"waiting", L"41%", L"0KB/s"},
        {"it never ran", L"", notStarted, L"waiting", L"41%", notStarted},
        {"its last start failed", L"", startFailed, L"waiting", L"41%", startFailed},
        {"its last download failed", L"B.mp3", downloadFailed, L"waiting", L"41%", downloadFailed},
    };
    for (const auto& c : cases) {
        DownloadItem item = Named(L"1", L"A", L"waiting", folder.c_str(), c.file);
        item.Progress = L"41%";
        item.FileSize = L"4KB";
        item.Speed = c.speed;
        // Settles the item in place, changing only its status, progress and speed.
        SettleReadBackItem(item);
        EXPECT_EQ(item.Status, c.status) << c.what;
        EXPECT_EQ(item.Progress, c.progress) << c.what;
        EXPECT_EQ(item.Speed, c.shownSpeed) << c.what;
    }
    testfiles::RemoveTree(folder);
}

}  // namespace
