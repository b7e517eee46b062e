// The local playlists: files, tree, rows, cell texts and favourites.
#include <gtest/gtest.h>

#include <cstdio>

#include "list_damages.h"
#include "main_form_fixture.h"
#include "player_forms_util.h"
#include "playlist_file.h"
#include "test_files.h"

using namespace mainform;
using namespace VelaUI;

namespace {

TrackFields Track(const std::string& id, const std::string& name, const std::string& artist,
                  const std::string& album = "", const std::string& played = "") {
    TrackFields t;
    t.texts[0] = id;
    t.texts[1] = name;
    t.texts[3] = artist;
    t.texts[5] = album;
    t.texts[6] = played;
    return t;
}

std::vector<std::wstring> TreeRows(UIToolkit::CListUI* tree) {
    std::vector<std::wstring> rows;
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
        auto* row = tree->GetItemAt(i);
        auto* node = reinterpret_cast<UIToolkit::PlayListNode*>(row->GetTag());
        rows.push_back(node != nullptr ? node->GetData().text.GetData() : L"?");
    }
    return rows;
}

DWORD RowColour(UIToolkit::CListUI* list, int row) { return list->GetItemAt(row)->GetBkColor(); }

// The fourteen texts of a track, in the order of the file.
std::vector<std::wstring*> TextFields(TrackInfo& t) {
    return {&t.TrackID,   &t.TrackName, &t.TrackUrl,        &t.ArtistNameList, &t.ArtistIDList,
            &t.AlbumName, &t.Time_Play, &t.Time_Collection, &t.FileSize,       &t.Middleimage,
            &t.AlbumID,   &t.FilePath,  &t.FileName,        &t.FileURL};
}

TEST_F(MainFormTest, FirstStartHasTwoEmptyPlayLists) {
    Open();
    EXPECT_EQ(TreeRows(List(L"ListPlayListManage")), (std::vector<std::wstring>{L"默认列表", L"我喜欢的"}));
    EXPECT_EQ(form->GetPlayList(0)->id, L"PLDefault");
    EXPECT_EQ(form->GetPlayList(1)->id, L"PLILike");
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));
    EXPECT_EQ(form->GetShownPlayListIndex(), -1);
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 0);
    CloseWith(WM_CLOSE);
    // Empty playlists write nothing.
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault")));
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLILike")));
}

TEST_F(MainFormTest, ASeededPlayListShowsItsRowsAndIsWrittenBackByteForByte) {
    const std::string file = PlayListFile({Track("1001", "晴天", "周杰伦", "叶惠美", "2012-05-01"),
                                           Track("A", "", "", "", ""),  // empty fields
                                           Track("1003", "Tom & \"Jerry\" <3>", "Band", "Best", "2012-05-03")});
    testfiles::WriteAll(DataFile(L"PLDefault"), file);
    Open();
    Click(L"BtnTabMyMusic");
    UIToolkit::CListUI* list = List(L"ListPlayList");
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(RowColour(list, 0), 0xFF636464u);
    EXPECT_EQ(RowColour(list, 1), 0xFF858687u);
    EXPECT_EQ(RowColour(list, 2), 0xFF636464u);
    EXPECT_EQ(Cell(0, 0), L"1.晴天");
    EXPECT_EQ(Cell(0, 1), L"周杰伦");
    EXPECT_EQ(Cell(0, 2), L"叶惠美");
    EXPECT_EQ(Cell(0, 3), L"2012-05-01");
    EXPECT_EQ(Cell(1, 0), L"2.");
    EXPECT_EQ(Cell(1, 1), L"");
    EXPECT_EQ(Cell(2, 0), L"3.Tom & \"Jerry\" <3>");
    // A row past the tracks has no text.
    EXPECT_EQ(std::wstring(form->GetTrackCellText(form->GetPlayList(0), list->GetItemAt(0), 3, 0)), L"");
    CloseWith(WM_CLOSE);
    const std::string written = testfiles::ReadAll(DataFile(L"PLDefault"));
    EXPECT_EQ(written, file);
    // ASCII is stored in the three-byte form too.
    EXPECT_NE(written.find("<TrackID>\xE0\x81\x81</TrackID>"), std::string::npos);
}

TEST_F(MainFormTest, ReadingSkipsWhatComesBeforeTheTrackIdAndReadsFlagsAsNotFalse) {
    const std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                             "<Track><Unknown>x</Unknown><TrackName>" + Fixed3("skipped") + "</TrackName>"
                             "<TrackID>" + Fixed3("7") + "</TrackID><TrackName>" + Fixed3("kept") +
                             "</TrackName><IsLocalFile>False</IsLocalFile><IsDownloading>false</IsDownloading>"
                             "<TrackName>" + Fixed3("later wins") + "</TrackName></Track>\n"
                             "<Other><TrackName>" + Fixed3("no id") + "</TrackName></Other>\n";
    testfiles::WriteAll(DataFile(L"PLDefault"), file);
    Open();
    PlayListInfo* playlist = form->GetPlayList(0);
    ASSERT_EQ(playlist->tracks.size(), 2u);
    EXPECT_EQ(playlist->tracks[0].TrackID, L"7");
    EXPECT_EQ(playlist->tracks[0].TrackName, L"later wins");
    EXPECT_TRUE(playlist->tracks[0].IsLocalFile);
    EXPECT_FALSE(playlist->tracks[0].IsDownloading);
    EXPECT_EQ(playlist->tracks[1].TrackID, L"");
    EXPECT_EQ(playlist->tracks[1].TrackName, L"");
}

TEST_F(MainFormTest, AnUnreadableFileLeavesThePlayListEmptyAndTheFileAsItIs) {
    const std::string broken = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Track><TrackID>";
    testfiles::WriteAll(DataFile(L"PLILike"), broken);
    Open();
    EXPECT_TRUE(form->GetPlayList(1)->tracks.empty());
    CloseWith(WM_CLOSE);
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike")), broken);
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLILike.unreadable.1")));
}

// "PLILike" cut inside its second track: the first one, read in full, shows. A favourite added
// is written after it at the close, and the cut file is kept aside, "PLILike.unreadable.1".
TEST_F(MainFormTest, APlayListFileCutShortShowsWhatWasReadAndIsKeptAside) {
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("2", "二", "乙")}));
    const std::string whole = PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1002", "Blue", "Miles")});
    const std::string cut = whole.substr(0, whole.rfind("<TrackName>") + 16);
    testfiles::WriteAll(DataFile(L"PLILike"), cut);
    Open();
    form->SelectPlayList(1, true);
    ASSERT_EQ(List(L"ListPlayList")->GetCount(), 1);
    EXPECT_EQ(Cell(0, 0), L"1.晴天");
    {
        VelaMainForm::SharedGuard guard(form->SharedLock());
        form->GetPlayList(0)->currentIndex = 0;
    }
    Control(L"BtnILike")->SetEnabled(true);
    Click(L"BtnILike");
    CloseWith(WM_CLOSE);
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike")),
              PlayListFile({Track("1001", "晴天", "周杰伦"), Track("2", "二", "乙")}));
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike.unreadable.1")), cut);
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault.unreadable.1")));  // read in full
}

// A "PLDefault" that no list of ours resembles and that the parser must not be given: markup that
// hides a hundred thousand nested elements from a careless check (parsed, it would overflow the
// stack of the window's thread at every start), or a first track carrying 50 000 attributes (the
// parser compares each with every one before it: the window stood still for seconds at every
// start). The window starts with the list empty; the file is left as it is, and kept aside once a
// list takes its place.
TEST_F(MainFormTest, ACraftedFileDoesNotHoldTheStartAndIsKeptAside) {
    std::string nested = "<?>";
    for (int i = 0; i < 100000; ++i) nested += "<a>";
    std::string many;
    for (int i = 0; i < 50000; ++i) many += " a" + std::to_string(i) + "=\"\"";
    std::string attributes = PlayListFile({Track("1", "一", "甲"), Track("2", "二", "乙")});
    attributes.insert(attributes.find("<Track>") + 6, many);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"100 000 nested elements behind '<?>'", nested},
        {"50 000 attributes on the first track", attributes},
    };
    const TrackFields added = Track("1001", "晴天", "周杰伦");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveDataFiles();
        testfiles::WriteAll(DataFile(L"PLDefault"), c.bytes);
        Open();
        EXPECT_TRUE(::IsWindowVisible(hWnd));
        EXPECT_TRUE(form->GetPlayList(0)->tracks.empty());
        CloseWith(WM_CLOSE);
        EXPECT_TRUE(testfiles::ReadAll(DataFile(L"PLDefault")) == c.bytes);
        EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault.unreadable.1")));

        Open();
        {
            VelaMainForm::SharedGuard guard(form->SharedLock());
            TrackInfo track;
            track.TrackID = L"1001";
            track.TrackName = L"晴天";
            track.ArtistNameList = L"周杰伦";
            form->GetPlayList(0)->tracks.push_back(track);
        }
        CloseWith(WM_CLOSE);
        EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLDefault")), PlayListFile({added}));
        EXPECT_TRUE(testfiles::ReadAll(DataFile(L"PLDefault.unreadable.1")) == c.bytes);
    }
}

// A file damaged after its first track shows that track, and its bytes are kept aside before the
// list is written in its place. The parser stops without an error at a zero byte and at text
// outside any element; it reads on, also without an error, over markup it does not know (what a
// start tag damaged in one byte becomes, the track's fields then standing as tracks of their own)
// and over a comment left open (the tracks after it gone into the comment).
TEST_F(MainFormTest, ADamagedFileShowsTheTracksBeforeTheDamageAndIsKeptAside) {
    const std::string whole = PlayListFile({Track("1", "一", "甲"), Track("2", "二", "乙"), Track("3", "三", "丙")});
    const size_t second = whole.find("<Track>", whole.find("</Track>"));
    ASSERT_NE(second, std::string::npos);
    auto damaged = [&](size_t offset, char byte) {
        std::string text = whole;
        text[second + offset] = byte;
        return text;
    };
    auto beforeSecond = [&](const std::string& what) { return whole.substr(0, second) + what + whole.substr(second); };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"512 zero bytes after the first track (a damaged block)", beforeSecond(std::string(512, '\0'))},
        {"text after the first track", beforeSecond("stray text\n")},
        {"<Track> damaged to <1rack>", damaged(1, '1')},
        {"<Track> damaged to < rack>", damaged(1, ' ')},
        {"<Track> damaged to <!rack>", damaged(1, '!')},
        {"<Track> damaged to <Trac/>", damaged(5, '/')},
        {"a comment left open", beforeSecond("<!--")},
        {"a field outside any track", beforeSecond("<TrackID>9</TrackID>\n")},
        {"an empty element of another name", beforeSecond("<Other/>\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveDataFiles();
        testfiles::WriteAll(DataFile(L"PLDefault"), c.bytes);
        Open();
        ASSERT_EQ(form->GetPlayList(0)->tracks.size(), 1u);
        EXPECT_EQ(form->GetPlayList(0)->tracks[0].TrackID, L"1");
        CloseWith(WM_CLOSE);
        EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLDefault")), PlayListFile({Track("1", "一", "甲")}));
        EXPECT_TRUE(testfiles::ReadAll(DataFile(L"PLDefault.unreadable.1")) == c.bytes);
    }
}

// Every one-byte damage of a three-track "PLDefault": none reads in full as another list (other
// tracks, or a field changed but the one whose text the damaged byte stands in).
TEST(PlayListFile, NoOneByteDamageReadsInFullAsAnotherList) {
    TrackFields third = Track("1003", "So What", "Miles Davis", "Kind of Blue", "2012-05-03");
    third.texts[11] = "C:\\音乐";
    third.local = true;
    const std::string text = PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1002", "", ""), third});
    auto read = [](const std::string& bytes) {
        listdamages::ListRead got;
        std::vector<TrackInfo> tracks;
        got.whole = ReadPlayListText(bytes, tracks);
        for (const TrackInfo& t : tracks) {
            got.items.push_back({t.TrackID, t.TrackName, t.TrackUrl, t.ArtistNameList, t.ArtistIDList, t.AlbumName,
                                 t.Time_Play, t.Time_Collection, t.FileSize, t.Middleimage, t.AlbumID, t.FilePath,
                                 t.FileName, t.FileURL, t.IsDownloading ? L"true" : L"false",
                                 t.IsLocalFile ? L"true" : L"false"});
        }
        return got;
    };
    const listdamages::Sweep sweep = listdamages::SweepOneByteDamages(text, read, listdamages::SweepBytes());
    EXPECT_GT(sweep.whole, 0u) << listdamages::Summary(sweep);  // the texts and the white space
    EXPECT_TRUE(sweep.changed.empty()) << listdamages::Summary(sweep);
    std::printf("%s\n", listdamages::Summary(sweep).c_str());
}

// The parser takes the three-byte forms of U+FEFF, U+FFFE and U+FFFF for byte-order marks and
// skips them before an element's text: written as they stand, "\uFEFFabc" read back as "abc" and
// "\uFEFF" as nothing, the file still counted as read in full, and a local track whose file name
// began with one was not found after a restart.
TEST(PlayListFile, TextsThatBeginWithWhatTheParserSkipsAsAByteOrderMarkReadBackAsTheyWere) {
    const std::vector<std::wstring>& texts = listdamages::TextsWithMarkCharacters();
    std::vector<TrackInfo> saved;
    for (const std::wstring& text : texts) {
        TrackInfo track;
        for (std::wstring* field : TextFields(track)) *field = text;
        track.IsDownloading = false;
        track.IsLocalFile = true;
        saved.push_back(track);
    }
    std::vector<TrackInfo> read;
    EXPECT_TRUE(ReadPlayListText(PlayListFileText(saved), read));
    ASSERT_EQ(read.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        for (std::wstring* field : TextFields(read[i])) EXPECT_EQ(*field, texts[i]);
        EXPECT_TRUE(read[i].IsLocalFile);
    }
}

// The bounds on what a text may cost to parse leave room for every list the player writes: ten
// thousand tracks, far more than any user keeps, with paths and URLs as long as a path can be and
// every other text long too, read in full.
TEST(PlayListFile, AListFarLongerThanAnyUserKeepsReadsInFull) {
    const int kTracks = 10000;
    std::vector<TrackInfo> saved(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        TrackInfo& track = saved[i];
        for (std::wstring* field : TextFields(track)) *field = std::wstring(50, L'\u97F3') + std::to_wstring(i);
        track.TrackUrl = track.Middleimage = track.FileURL = L"http://" + std::wstring(MAX_PATH, L'u');
        track.FilePath = L"C:\\" + std::wstring(MAX_PATH - 4, L'\u6587');
        track.FileName = std::wstring(200, L'\u540D') + L".mp3";
        track.IsDownloading = false;
        track.IsLocalFile = true;
    }
    std::vector<TrackInfo> read;
    ASSERT_TRUE(ReadPlayListText(PlayListFileText(saved), read));
    ASSERT_EQ(read.size(), saved.size());
    for (int i : {0, kTracks / 2, kTracks - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].TrackID, saved[i].TrackID);
        EXPECT_EQ(read[i].FilePath, saved[i].FilePath);
        EXPECT_EQ(read[i].FileName, saved[i].FileName);
    }
}

// A file not read in full that cannot be replaced (read-only, or held open by another program
// that lets others read and write it but not delete it) is read again, not in full, at every
// start: its bytes are kept aside once, not once a run.
TEST_F(MainFormTest, AFileThatCannotBeReplacedIsKeptAsideOnce) {
    const std::string whole = PlayListFile({Track("1", "一", "甲"), Track("2", "二", "乙")});
    const std::string cut = whole.substr(0, whole.rfind("<TrackName>") + 16);
    testfiles::WriteAll(DataFile(L"PLDefault"), cut);
    HANDLE held = ::CreateFileW(DataFile(L"PLDefault").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Open();
        EXPECT_EQ(form->GetPlayList(0)->tracks.size(), 1u);
        CloseWith(WM_CLOSE);
        EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLDefault")), cut);
        EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLDefault.unreadable.1")), cut);
        EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault.unreadable.2")));
    }
    ::CloseHandle(held);
}

TEST_F(MainFormTest, FavouritesTakeTheCurrentTrackOncePerTrackStart) {
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1", "一", "甲"), Track("2", "二", "乙")}));
    testfiles::WriteAll(DataFile(L"PLILike"), PlayListFile({Track("9", "九", "丙")}));
    Open();
    // Favourites shown; nothing played yet (the current index is -1): there is nothing to add.
    form->SelectPlayList(1, true);
    Click(L"BtnILike");
    ASSERT_EQ(form->GetPlayList(1)->tracks.size(), 1u);
    EXPECT_FALSE(Control(L"BtnILike")->IsEnabled());

    {
        VelaMainForm::SharedGuard guard(form->SharedLock());
        form->GetPlayList(0)->currentIndex = 1;
    }
    for (int round = 0; round < 2; ++round) {
        Control(L"BtnILike")->SetEnabled(true);  // as the start of the next track does
        Click(L"BtnILike");
    }
    PlayListInfo* favourites = form->GetPlayList(1);
    ASSERT_EQ(favourites->tracks.size(), 3u);  // the same track can be added twice
    EXPECT_EQ(favourites->tracks[1].TrackID, L"2");
    EXPECT_EQ(favourites->tracks[2].TrackID, L"2");
    UIToolkit::CListUI* list = List(L"ListPlayList");
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(RowColour(list, 1), 0xFF636464u);  // appended at count 2: even
    EXPECT_EQ(RowColour(list, 2), 0xFF858687u);  // appended at count 3: odd

    CloseWith(WM_CLOSE);
    const std::string written = testfiles::ReadAll(DataFile(L"PLILike"));
    EXPECT_EQ(written, PlayListFile({Track("9", "九", "丙"), Track("2", "二", "乙"), Track("2", "二", "乙")}));
}

TEST_F(MainFormTest, TreeClicksChooseThePlayList) {
    testfiles::WriteAll(DataFile(L"PLILike"), PlayListFile({Track("9", "九", "丙")}));
    Open();
    Click(L"BtnTabMyMusic");
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    ASSERT_EQ(tree->GetCount(), 2);
    Pump(50);
    formtest::PostClick(hWnd, tree->GetItemAt(1));
    EXPECT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 1; }));
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 1);
    EXPECT_EQ(Cell(0, 0), L"1.九");
    formtest::PostClick(hWnd, tree->GetItemAt(0));
    EXPECT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 0; }));
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 0);
}

}  // namespace
