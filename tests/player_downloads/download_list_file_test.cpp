// "Dmanage": the exact bytes written, reading back (also files written by hand or by an older
// player, or cut short), the temporary-file replacement, wide paths, the empty list, and the
// copy kept of a list file that was not read in full.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "download_list_file.h"
#include "list_damages.h"
#include "list_files.h"
#include "test_files.h"

using namespace VelaUI;

namespace {

// The player's three-byte form of a text, spelled out independently of the product's codec.
std::string Fixed3(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        unsigned u = static_cast<unsigned short>(c);
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

DownloadItem Item(const std::wstring& id, const std::wstring& name, const std::wstring& status) {
    DownloadItem item;
    item.TrackID = id;
    item.TrackName = name;
    item.ArtistName = L"\u5468\u6770\u4F26";
    item.Status = status;
    item.Progress = L"57%";
    item.FileSize = L"195KB";
    item.Speed = L"12KB/s";
    return item;
}

class DownloadListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder whose name the ANSI code page may not hold.
        folder_ = testfiles::FreshDir(L"dmanage-\u4E0B\u8F7D\u0416");
        path_ = folder_ + L"\\Dmanage";
    }
    void TearDown() override { testfiles::RemoveTree(folder_); }

    std::wstring folder_;
    std::wstring path_;
};

TEST_F(DownloadListFile, WritesEachItemAsATrackElementInThreeByteTextAllWaiting) {
    DownloadItem item = Item(L"A\u4E2D", L"\u6674\u5929", L"downloading");
    item.FilePath = L"D:\\";
    std::vector<DownloadItem> items = {item, Item(L"1002", L"So What", L"complete")};
    ASSERT_TRUE(SaveDownloadItems(path_, items));

    auto field = [](const char* name, const std::wstring& value) {
        return std::string("    <") + name + ">" + Fixed3(value) + "</" + name + ">\n";
    };
    auto track = [&](const DownloadItem& i) {
        return "<Track>\n" + field("TrackID", i.TrackID) + field("TrackName", i.TrackName) +
               field("ArtistName", i.ArtistName) + field("Status", L"waiting") + field("Progress", i.Progress) +
               field("FileSize", i.FileSize) + field("Speed", i.Speed) + field("FilePath", i.FilePath) +
               field("FileName", i.FileName) + field("FileURL", i.FileURL) + "</Track>\n";
    };
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + track(items[0]) + track(items[1]);
    const std::string written = testfiles::ReadAll(path_);
    EXPECT_EQ(written, expected);
    // The codec's own example, as the bytes stand in the file.
    EXPECT_NE(written.find("<TrackID>\xE0\x81\x81\xE4\xB8\xAD</TrackID>"), std::string::npos);
    EXPECT_EQ(written.find("downloading"), std::string::npos);
    EXPECT_FALSE(testfiles::Exists(path_ + L".tmp"));
}

TEST_F(DownloadListFile, ReadsBackEveryItemWaitingWithItsTexts) {
    DownloadItem item = Item(L"1001", L"\u6674\u5929 <live> & \"more\"", L"pause");
    item.FilePath = L"C:\\\u97F3\u4E50";
    item.FileName = L"x.mp3";
    item.FileURL = L"http://h/x.mp3?a=1&b=2";
    std::vector<DownloadItem> saved = {item, Item(L"1002", L"Blue in Green", L"complete"),
                                       Item(L"1003", L"", L"readying")};
    ASSERT_TRUE(SaveDownloadItems(path_, saved));

    std::vector<DownloadItem> loaded = {Item(L"old", L"old", L"old")};
    ASSERT_TRUE(LoadDownloadItems(path_, loaded));
    ASSERT_EQ(loaded.size(), 3u);
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].TrackID, saved[i].TrackID);
        EXPECT_EQ(loaded[i].TrackName, saved[i].TrackName);
        EXPECT_EQ(loaded[i].ArtistName, saved[i].ArtistName);
        EXPECT_EQ(loaded[i].Status, L"waiting");
        EXPECT_EQ(loaded[i].Progress, saved[i].Progress);
        EXPECT_EQ(loaded[i].FileSize, saved[i].FileSize);
        EXPECT_EQ(loaded[i].Speed, saved[i].Speed);
        EXPECT_EQ(loaded[i].FilePath, saved[i].FilePath);
        EXPECT_EQ(loaded[i].FileName, saved[i].FileName);
        EXPECT_EQ(loaded[i].FileURL, saved[i].FileURL);
    }
}

// The parser takes the three-byte forms of U+FEFF, U+FFFE and U+FFFF for byte-order marks and
// skips them before an element's text: written as they stand, "\uFEFFabc" read back as "abc" and
// "\uFEFF" as nothing, and the file still counted as read in full.
TEST_F(DownloadListFile, TextsThatBeginWithWhatTheParserSkipsAsAByteOrderMarkReadBackAsTheyWere) {
    const std::vector<std::wstring>& texts = listdamages::TextsWithMarkCharacters();
    std::vector<DownloadItem> saved;
    for (const std::wstring& text : texts) {
        DownloadItem item = Item(text, text, L"pause");
        item.ArtistName = item.Progress = item.FileSize = item.Speed = text;
        item.FilePath = item.FileName = item.FileURL = text;
        saved.push_back(item);
    }
    ASSERT_TRUE(SaveDownloadItems(path_, saved));
    std::vector<DownloadItem> loaded;
    EXPECT_TRUE(LoadDownloadItems(path_, loaded));
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        for (const std::wstring& read :
             {loaded[i].TrackID, loaded[i].TrackName, loaded[i].ArtistName, loaded[i].Progress, loaded[i].FileSize,
              loaded[i].Speed, loaded[i].FilePath, loaded[i].FileName, loaded[i].FileURL}) {
            EXPECT_EQ(read, texts[i]);
        }
    }
}

// Files the player did not write itself: only the elements of an item from the first "TrackID"
// on count; unknown names and empty elements are passed over; plain ASCII text reads as it stands.
TEST_F(DownloadListFile, ReadsWhatItCanOfAFileWrittenElsewhere) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<Track><TrackName>before the id</TrackName><TrackID>7</TrackID><TrackName>Plain</TrackName>"
        "<Lyrics>x</Lyrics><Speed/><Progress>" + Fixed3(L"\u5DF2\u5B8C\u6210") + "</Progress></Track>\r\n"
        "<Song><Status>pause</Status></Song>\r\n";
    ASSERT_TRUE(testfiles::WriteAll(path_, text));
    std::vector<DownloadItem> loaded;
    ASSERT_TRUE(LoadDownloadItems(path_, loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].TrackID, L"7");
    EXPECT_EQ(loaded[0].TrackName, L"Plain");
    EXPECT_EQ(loaded[0].Progress, L"\u5DF2\u5B8C\u6210");
    EXPECT_EQ(loaded[0].Speed, L"");
    // No "TrackID" in it: an item with nothing set.
    EXPECT_EQ(loaded[1].Status, L"");
}

TEST_F(DownloadListFile, AMissingFileIsAnEmptyListAndABrokenOneAFailure) {
    std::vector<DownloadItem> items = {Item(L"x", L"x", L"x")};
    EXPECT_TRUE(LoadDownloadItems(path_, items));
    EXPECT_TRUE(items.empty());

    const struct {
        const char* what;
        std::string text;
    } broken[] = {
        {"not XML", "this is not xml"},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"},
        {"empty", ""},
        {"cut inside an element", "<?xml version=\"1.0\"?>\n<Track><TrackID>\xE0\x80"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testfiles::WriteAll(path_, c.text));
        items = {Item(L"x", L"x", L"x")};
        EXPECT_FALSE(LoadDownloadItems(path_, items));
        EXPECT_TRUE(items.empty());
    }
}

TEST_F(DownloadListFile, AnEmptyListRemovesTheFile) {
    ASSERT_TRUE(SaveDownloadItems(path_, {Item(L"1", L"a", L"pause")}));
    ASSERT_TRUE(testfiles::Exists(path_));
    EXPECT_TRUE(SaveDownloadItems(path_, {}));
    EXPECT_FALSE(testfiles::Exists(path_));
    EXPECT_TRUE(SaveDownloadItems(path_, {}));  // nothing to remove
}

// The new list is written beside the old one and replaces it in one step: when it cannot be
// written, the old list stays as it was.
TEST_F(DownloadListFile, AFailedWriteKeepsTheOldList) {
    ASSERT_TRUE(SaveDownloadItems(path_, {Item(L"1", L"kept", L"pause")}));
    const std::string before = testfiles::ReadAll(path_);
    ASSERT_TRUE(CreateDirectoryW((path_ + L".tmp").c_str(), nullptr));  // the temporary file cannot be made
    EXPECT_FALSE(SaveDownloadItems(path_, {Item(L"2", L"new", L"pause")}));
    EXPECT_EQ(testfiles::ReadAll(path_), before);
    RemoveDirectoryW((path_ + L".tmp").c_str());

    EXPECT_FALSE(SaveDownloadItems(folder_ + L"\\missing folder\\Dmanage", {Item(L"1", L"a", L"pause")}));
}

// A file cut short, or broken further on, gives the items read in full before the fault; the
// load still says that the file was not read in full. The program writes nothing at the top level
// but the declaration and one "Track" element per item: anything else there is a fault too, also
// where the parser passes over it without an error (a start tag damaged in one byte turns into
// markup the parser skips, and the item's fields into items of their own).
TEST_F(DownloadListFile, AFileBrokenFurtherOnGivesTheItemsBeforeTheFault) {
    const std::string whole = DownloadListText({Item(L"1", L"one", L"pause"), Item(L"2", L"two", L"pause")});
    const size_t second = whole.find("<Track>", whole.find("</Track>"));
    ASSERT_NE(second, std::string::npos);
    const size_t secondName = whole.find("<TrackName>", second);
    std::string mismatched = whole;
    mismatched.replace(whole.find("</TrackName>", second), 12, "</TrackID>");
    // The second item's start tag with one byte changed.
    auto damaged = [&](size_t offset, char byte) {
        std::string text = whole;
        text[second + offset] = byte;
        return text;
    };
    auto beforeSecond = [&](const std::string& what) { return whole.substr(0, second) + what + whole.substr(second); };
    const struct {
        const char* what;
        std::string text;
        size_t read;  // the items read in full
    } cases[] = {
        {"cut inside the second item", whole.substr(0, secondName + 14), 1},
        {"cut just after the second item's start tag", whole.substr(0, second + 7), 1},
        {"an end tag that does not match in the second item", mismatched, 1},
        // The parser stops at these without an error; the items after them are never read.
        {"512 zero bytes between the items (a damaged block)", beforeSecond(std::string(512, '\0')), 1},
        {"text between the items", beforeSecond("stray text\n"), 1},
        // The parser reads on after these without an error.
        {"<Track> damaged to <1rack>", damaged(1, '1'), 1},
        {"<Track> damaged to < rack>", damaged(1, ' '), 1},
        {"<Track> damaged to <!rack>", damaged(1, '!'), 1},
        {"<Track> damaged to </rack>", damaged(1, '/'), 1},
        {"<Track> damaged to <Trac/>", damaged(5, '/'), 1},
        {"a field outside any item", beforeSecond("<TrackID>3</TrackID>\n"), 1},
        {"an empty element of another name", beforeSecond("<Song/>\n"), 1},
        {"a stray end tag", beforeSecond("</Track>\n"), 1},
        {"a comment left open", beforeSecond("<!--"), 1},
        {"a comment", beforeSecond("<!-- a comment -->\n"), 1},
        {"a CDATA section", beforeSecond("<![CDATA[x]]>\n"), 1},
        {"a second declaration", beforeSecond("<?xml version=\"1.0\"?>\n"), 1},
        {"a comment left open at the end", whole + "<!-- ", 2},
        {"markup left open at the end", whole + "<!x ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testfiles::WriteAll(path_, c.text));
        std::vector<DownloadItem> items;
        EXPECT_FALSE(LoadDownloadItems(path_, items));
        ASSERT_EQ(items.size(), c.read);
        EXPECT_EQ(items[0].TrackID, L"1");
        EXPECT_EQ(items[0].TrackName, L"one");
    }

    // What the player writes is read in full, also with other line ends or without the declaration.
    std::string crlf;
    for (char ch : whole) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {whole, crlf, whole.substr(whole.find("<Track>"))}) {
        ASSERT_TRUE(testfiles::WriteAll(path_, text));
        std::vector<DownloadItem> items;
        EXPECT_TRUE(LoadDownloadItems(path_, items));
        EXPECT_EQ(items.size(), 2u);
    }
}

// Every one-byte damage of a three-item list: none reads in full as another list (other items, or
// a field changed but the one whose text the damaged byte stands in).
TEST_F(DownloadListFile, NoOneByteDamageReadsInFullAsAnotherList) {
    DownloadItem third = Item(L"1003", L"So What", L"pause");
    third.FilePath = L"C:\\\u97F3\u4E50";
    third.FileName = L"x.mp3";
    third.FileURL = L"http://h/x.mp3";
    const std::string text =
        DownloadListText({Item(L"1001", L"\u6674\u5929", L"pause"), Item(L"1002", L"", L"complete"), third});
    auto read = [](const std::string& bytes) {
        listdamages::ListRead got;
        std::vector<DownloadItem> items;
        got.whole = ReadDownloadItems(bytes, items);
        for (const DownloadItem& i : items) {
            got.items.push_back({i.TrackID, i.TrackName, i.ArtistName, i.Status, i.Progress, i.FileSize, i.Speed,
                                 i.FilePath, i.FileName, i.FileURL});
        }
        return got;
    };
    const listdamages::Sweep sweep = listdamages::SweepOneByteDamages(text, read, listdamages::SweepBytes());
    EXPECT_GT(sweep.whole, 0u) << listdamages::Summary(sweep);  // the texts and the white space
    EXPECT_TRUE(sweep.changed.empty()) << listdamages::Summary(sweep);
    std::printf("%s\n", listdamages::Summary(sweep).c_str());
}

// Before a new list takes the place of one that was not read in full, its bytes are copied to the
// first free "<name>.unreadable.<n>": an earlier copy is never replaced, bytes that one of them
// holds already are not copied again, and a list that was read in full, or is gone, is not copied.
TEST_F(DownloadListFile, AListNotReadInFullIsCopiedAsideOnce) {
    const std::wstring first = path_ + L".unreadable.1";
    const std::wstring second = path_ + L".unreadable.2";
    ASSERT_TRUE(testfiles::WriteAll(path_, "cut <Tra"));
    bool unread = true;
    EXPECT_TRUE(KeepUnreadListFile(path_, unread));
    EXPECT_FALSE(unread);
    EXPECT_EQ(testfiles::ReadAll(first), "cut <Tra");
    EXPECT_TRUE(KeepUnreadListFile(path_, unread));  // kept already: no second copy
    EXPECT_FALSE(testfiles::Exists(second));

    ASSERT_TRUE(testfiles::WriteAll(path_, "another <T"));
    unread = true;
    EXPECT_TRUE(KeepUnreadListFile(path_, unread));
    EXPECT_EQ(testfiles::ReadAll(first), "cut <Tra");
    EXPECT_EQ(testfiles::ReadAll(second), "another <T");

    ::DeleteFileW(path_.c_str());
    unread = true;
    EXPECT_TRUE(KeepUnreadListFile(path_, unread));
    EXPECT_FALSE(unread);
    EXPECT_FALSE(testfiles::Exists(path_ + L".unreadable.3"));

    // A list whose replacement failed is read again, and not read in full again, at every start:
    // the copy kept of its bytes is not made again, even when earlier copies have gone meanwhile.
    ASSERT_TRUE(testfiles::WriteAll(path_, "another <T"));
    ASSERT_TRUE(::DeleteFileW(first.c_str()));
    for (int start = 0; start < 3; ++start) {
        unread = true;
        EXPECT_TRUE(KeepUnreadListFile(path_, unread));
        EXPECT_FALSE(unread);
    }
    EXPECT_FALSE(testfiles::Exists(first));
    EXPECT_FALSE(testfiles::Exists(path_ + L".unreadable.3"));
    // Other bytes are kept, in the first free place; a file named otherwise is no copy.
    ASSERT_TRUE(testfiles::WriteAll(path_ + L".unreadable.x", "cut <Tra!"));
    ASSERT_TRUE(testfiles::WriteAll(path_, "cut <Tra!"));
    unread = true;
    EXPECT_TRUE(KeepUnreadListFile(path_, unread));
    EXPECT_EQ(testfiles::ReadAll(first), "cut <Tra!");
    EXPECT_EQ(testfiles::ReadAll(second), "another <T");

    // A file that cannot be copied is not given up.
    ASSERT_TRUE(testfiles::WriteAll(path_, "held"));
    HANDLE held = ::CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    unread = true;
    EXPECT_FALSE(KeepUnreadListFile(path_, unread));
    EXPECT_TRUE(unread);
    ::CloseHandle(held);
}

}  // namespace
