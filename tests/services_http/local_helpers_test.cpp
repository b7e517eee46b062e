// Local helpers: the three-byte text form, UTF-8, folders, app.xml, the browser path and
// starting a command line.
#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "browser_key.h"
#include "local_helpers.h"
#include "test_files.h"

namespace {

// Pairs a wide text with its expected byte form; the round-trip test uses a pair in both
// directions, the decoding test only from bytes to text.
struct CodecCase {
    const wchar_t* text;
    const char* bytes;
};

// Each UTF-16 unit, plain ASCII and each half of a surrogate pair included, must map to exactly
// one three-byte group, so the byte length is always three times the unit count and empty maps to
// empty.
TEST(ThreeByteText, EveryUnitIsThreeBytesBothWays) {
    const CodecCase cases[] = {
        {L"", ""},
        {L"A\x4E2D", "\xE0\x81\x81\xE4\xB8\xAD"},
        {L"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},  // a surrogate pair: two groups
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {L"<\x6B4C>", "\xE0\x80\xBC\xE6\xAD\x8C\xE0\x80\xBE"},
    };
    for (const CodecCase& c : cases) {
        std::string encoded;
        EXPECT_TRUE(WideToUtf8Fixed3(encoded, c.text));
        // Streaming the narrowed text into the failure message shows which case failed.
        EXPECT_EQ(encoded, c.bytes) << testfiles::Narrow(c.text);
        // Starting from "old" shows that decoding replaces the output instead of appending to it.
        std::wstring decoded = L"old";
        EXPECT_TRUE(Utf8Fixed3ToWide(decoded, c.bytes));
        EXPECT_EQ(decoded, c.text) << testfiles::Narrow(c.text);
    }
    // The NUL is built with an explicit length because a literal would end at it; it must still
    // become a full three-byte group, and the expected bytes also need the explicit length 3 to
    // keep their own zero bytes.
    std::wstring nul(1, L'\0');
    std::string encoded;
    EXPECT_TRUE(WideToUtf8Fixed3(encoded, nul));
    EXPECT_EQ(encoded, std::string("\xE0\x80\x80", 3));
    std::wstring back;
    EXPECT_TRUE(Utf8Fixed3ToWide(back, encoded));
    EXPECT_EQ(back, nul);
}

// Decoding accepts input that is not all groups: plain ASCII bytes each decode to one unit, and a
// group cut short by the end of input stops decoding without failing, keeping what came before, so
// "A\xE4\xB8" gives L"A".
TEST(ThreeByteText, PlainBytesReadAsThemselvesAndCutGroupsEndTheText) {
    const CodecCase cases[] = {
        {L"AB", "AB"},
        {L"x\x4E2Dy", "x\xE4\xB8\xADy"},
        {L"A", "A\xE4\xB8"},      // a group cut short by the end
        {L"A", "A\xE4"},
        {L"\x4E2D", "\xE4\xB8\xAD\xE4"},
    };
    for (const CodecCase& c : cases) {
        std::wstring decoded;
        EXPECT_TRUE(Utf8Fixed3ToWide(decoded, c.bytes));
        EXPECT_EQ(decoded, c.text) << c.bytes;
    }
    // EncodeUnit3Bytes fills a caller-supplied three-byte buffer with no terminator, so the
    // comparison string is built with an explicit length.
    unsigned char group[3];
    EncodeUnit3Bytes(group, L'A');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(group), 3), "\xE0\x81\x81");
}

// Unlike the three-byte form, ASCII stays one byte and a surrogate pair joins into one four-byte
// sequence: 1 + 3 + 4 gives the 8 expected bytes.
TEST(Utf8, StandardUtf8IncludingPairs) {
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(WideToUtf8(L"A\x4E2D\xD83D\xDE00"), "A\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

// The test expects true when the tree is created and false when it already exists, with or without
// a trailing backslash; names with spaces or non-ASCII letters must also work.
TEST(Folders, CreateDirectoryTreeMakesEveryLevelOnce) {
    std::wstring dir = testfiles::FreshDir(L"tree");
    EXPECT_TRUE(CreateDirectoryTree(dir + L"\\a\\b"));
    EXPECT_TRUE(testfiles::Exists(dir + L"\\a\\b"));
    EXPECT_FALSE(CreateDirectoryTree(dir + L"\\a\\b"));  // already there
    EXPECT_TRUE(CreateDirectoryTree(dir + L"\\a\\d e\\c\\"));
    EXPECT_TRUE(testfiles::Exists(dir + L"\\a\\d e\\c"));
    const std::wstring music = dir + L"\\\x97F3\x4E50\\\x6B4C\x66F2";  // not ASCII
    EXPECT_TRUE(CreateDirectoryTree(music));
    EXPECT_TRUE(testfiles::Exists(music));
    EXPECT_FALSE(CreateDirectoryTree(music + L"\\"));
    testfiles::WriteAll(dir + L"\\file", "x");
    // A plain file named like an intermediate folder blocks the deeper level, so the call must
    // report failure.
    EXPECT_FALSE(CreateDirectoryTree(dir + L"\\file\\sub"));  // a file in the way
    testfiles::RemoveTree(dir);
}

// Reading a missing file fails, each replacement must leave exactly the new content, empty content
// gives an empty file rather than a failure, and no ".tmp" file may remain afterwards.
TEST(WholeFiles, ReplaceKeepsTheOldFileUntilTheNewOneIsComplete) {
    const std::wstring dir = testfiles::FreshDir(L"whole \x6587\x4EF6");
    const std::wstring path = dir + L"\\list";
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(path, bytes));
    ASSERT_TRUE(ReplaceWholeFile(path, "first"));
    ASSERT_TRUE(ReplaceWholeFile(path, "second, longer"));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "second, longer");
    ASSERT_TRUE(ReplaceWholeFile(path, ""));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(testfiles::Exists(path + L".tmp"));
    // The place is taken by a folder: nothing replaced, no temporary file left behind.
    CreateDirectoryW((dir + L"\\taken").c_str(), nullptr);
    // A folder sits at the target, so the replacement cannot take its place; the folder must
    // survive and the temporary file must not be left behind.
    EXPECT_FALSE(ReplaceWholeFile(dir + L"\\taken", "x"));
    EXPECT_TRUE(testfiles::Exists(dir + L"\\taken"));
    EXPECT_FALSE(testfiles::Exists(dir + L"\\taken.tmp"));
    // A missing parent folder is not created for the caller; the write fails instead.
    EXPECT_FALSE(ReplaceWholeFile(dir + L"\\missing\\list", "x"));
    testfiles::RemoveTree(dir);
}

TEST(Folders, UserDataFolderIsRoamingAppDataVelaMusic) {
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));
    EXPECT_EQ(folder, testfiles::PlayerDataFolder());
    // substr(size - 10) takes exactly the backslash and the nine-letter leaf name being compared.
    EXPECT_EQ(folder.substr(folder.size() - 10), L"\\VelaMusic");
}

// Runs this test program again from another path, limited to one test, and waits for it.
DWORD RunCopyOfThisProgram(const std::wstring& exe, const std::wstring& filter) {
    // Quoting the program path keeps folders with spaces or '&' as one argument; CreateProcessW
    // may modify its command-line buffer, so it gets a writable, NUL-terminated copy instead of
    // line.c_str().
    std::wstring line = L"\"" + exe + L"\" --gtest_filter=" + filter;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The child inherits this environment because no environment block is passed; clearing the
    // variable right after the start keeps this process from running the child-only test itself.
    SetEnvironmentVariableW(L"VELA_APPXML_CHILD", L"1");
    BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process);
    SetEnvironmentVariableW(L"VELA_APPXML_CHILD", nullptr);
    // 0xFFFFFFFF marks a failed start; after the 60-second wait times out, GetExitCodeProcess
    // yields STILL_ACTIVE (259), which also fails the caller's check for 0.
    if (!started) return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring ThisProgram() {
    // Twice MAX_PATH leaves room for long module paths, and zero-filling makes a failed call
    // return an empty string.
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

// Reads the AppPath text of app.xml in the data folder (UTF-8, marked and declared).
std::wstring ReadAppXmlPath(const std::wstring& name) {
    std::string bytes = testfiles::ReadAll(testfiles::PlayerDataFolder() + name);
    // Sentinel strings instead of assertions let the caller's EXPECT_EQ show what went wrong;
    // compare on a string shorter than three bytes, or an empty one, simply compares unequal and
    // gives "<unmarked>".
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return L"<unmarked>";
    TiXmlDocument document;
    ParseXmlText(document, bytes);
    const TiXmlElement* root = document.RootElement();
    // Parse problems are detected through document.Error(), not through ParseXmlText's return
    // value; a root other than AppPath, or one without text, counts as unreadable.
    if (document.Error() || !root || root->ValueStr() != "AppPath" || !root->GetText()) return L"<unreadable>";
    return testfiles::Widen(root->GetText());
}

TEST(AppXml, ChildWritesItsOwnPath) {
    // Only the child started by PathWithMarkupRoundTrips has the variable set; there the running
    // executable is the copied program, so app-child.xml records the copy's path.
    if (testfiles::Env(L"VELA_APPXML_CHILD").empty()) GTEST_SKIP() << "run by AppXml.PathWithMarkupRoundTrips";
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));
    // The result is ignored because false also means the folder already exists.
    CreateDirectoryTree(folder);
    ASSERT_TRUE(WriteAppXml(L"\\app-child.xml"));
}

TEST(AppXml, WritesDeclaredUtf8WithThisProgramsPath) {
    std::wstring folder;
    ASSERT_TRUE(GetUserDataFolder(folder));
    CreateDirectoryTree(folder);
    // Deleting first ensures the checks below read a file written by this call, not one left by an
    // earlier run.
    DeleteFileW((folder + L"\\app.xml").c_str());
    ASSERT_TRUE(WriteAppXml(L"\\app.xml"));
    std::string bytes = testfiles::ReadAll(folder + L"\\app.xml");
    // The byte-order mark tells the updater that the path is UTF-8 and not the ANSI code page.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0), 0u) << bytes;
    // The declaration must carry version and encoding only.
    EXPECT_EQ(bytes.find("standalone"), std::string::npos);
    EXPECT_EQ(ReadAppXmlPath(L"\\app.xml"), ThisProgram());
}

TEST(AppXml, PathWithMarkupRoundTrips) {
    // A program folder whose name holds markup characters and Chinese letters.
    std::wstring dir = testfiles::FreshDir(L"appxml") + L"\\\x64AD\x653E\x5668 Vela & Music's";
    // The copy's folder holds '&', an apostrophe and non-ASCII letters, so the child's own path
    // exercises both XML escaping and UTF-8.
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    std::wstring copy = dir + L"\\VelaMusic.exe";
    ASSERT_TRUE(CopyFileW(ThisProgram().c_str(), copy.c_str(), FALSE));
    // Removing a stale app-child.xml first keeps a child that failed from passing on an old file.
    DeleteFileW((testfiles::PlayerDataFolder() + L"\\app-child.xml").c_str());
    EXPECT_EQ(RunCopyOfThisProgram(copy, L"AppXml.ChildWritesItsOwnPath"), 0u);
    EXPECT_EQ(ReadAppXmlPath(L"\\app-child.xml"), copy);
    std::string bytes = testfiles::ReadAll(testfiles::PlayerDataFolder() + L"\\app-child.xml");
    // The raw bytes must hold the escaped '&'; the apostrophe is not checked because element text
    // does not require escaping it.
    EXPECT_NE(bytes.find("&amp;"), std::string::npos) << bytes;
    DeleteFileW((testfiles::PlayerDataFolder() + L"\\app-child.xml").c_str());
    testfiles::RemoveTree(dir);
}

TEST(AppXml, TextIsUtf8WithEscapedMarkup) {
    const std::wstring path = L"C:\\\x64AD\x653E\x5668 & <Vela>\\VelaMusic.exe";
    std::string text = AppXmlText(path);
    // Byte-for-byte layout: byte-order mark, declaration, newline, the AppPath element with &, <
    // and > escaped and the non-ASCII letters as UTF-8, then a closing newline.
    EXPECT_EQ(text,
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<AppPath>C:\\\xE6\x92\xAD\xE6\x94\xBE\xE5\x99\xA8"
              " &amp; &lt;Vela&gt;\\VelaMusic.exe</AppPath>\n");
    TiXmlDocument document;
    ASSERT_TRUE(ParseXmlText(document, text));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_EQ(testfiles::Widen(document.RootElement()->GetText()), path);
}

// Sets or removes the default value of the browser's App Paths key for one test, and restores
// what was there before.
class BrowserKeyTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE inside this void helper returns only from the helper; the calling test
    // keeps running.
    void SetValue(const std::wstring& value, DWORD type = REG_SZ) { ASSERT_TRUE(browser_.Set(value, type)); }
    void RemoveValue() { browser_.Remove(); }

    // Its lifetime matches the fixture's, so the registry change is bounded by one test.
    testfiles::ScopedBrowserPath browser_;
};

TEST_F(BrowserKeyTest, PathComesFromTheRegistryQuoted) {
    // 300 characters take the path past MAX_PATH, so a truncated result would fail the comparison.
    const std::wstring longPath = L"D:\\" + std::wstring(300, L'd') + L"\\b.exe";
    const std::wstring systemRoot = testfiles::Env(L"SystemRoot");
    ASSERT_FALSE(systemRoot.empty());
    struct {
        std::wstring stored;
        std::wstring expected;
        DWORD type;
    } cases[] = {
        {L"D:\\Some Browser\\b.exe", L"\"D:\\Some Browser\\b.exe\"", REG_SZ},
        {L"\"D:\\Quoted Already\\b.exe\"", L"\"D:\\Quoted Already\\b.exe\"", REG_SZ},
        {longPath, L"\"" + longPath + L"\"", REG_SZ},
        {L"%SystemRoot%\\b.exe", L"\"" + systemRoot + L"\\b.exe\"", REG_EXPAND_SZ},
    };
    // Each case must return 0 and a quoted path: a bare path gains quotes, a quoted one is not
    // quoted twice, a long one is kept whole, and REG_EXPAND_SZ has %SystemRoot% expanded from
    // this process's environment.
    for (const auto& c : cases) {
        SetValue(c.stored, c.type);
        std::wstring path;
        EXPECT_EQ(GetBrowserPath(path), 0);
        EXPECT_EQ(path, c.expected);
    }
}

TEST_F(BrowserKeyTest, DefaultWhenTheValueIsMissing) {
    RemoveValue();
    std::wstring path = L"old";
    // With no value the call still returns 0 and replaces the caller's "old" text with a fixed
    // quoted default.
    EXPECT_EQ(GetBrowserPath(path), 0);
    EXPECT_EQ(path, L"\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\"");
}

TEST(RunCommand, StartsTheWholeCommandLine) {
    std::wstring dir = testfiles::FreshDir(L"run");
    std::wstring made = dir + L"\\made by cmd";
    // RunCommandLine does not wait for the started program, so the folder is polled for up to 200
    // × 50 ms = 10 s.
    EXPECT_EQ(RunCommandLine(L"cmd.exe /c mkdir \"" + made + L"\""), 0);
    for (int i = 0; i < 200 && !testfiles::Exists(made); ++i) Sleep(50);
    EXPECT_TRUE(testfiles::Exists(made));
    // A program that cannot be started still returns 0.
    EXPECT_EQ(RunCommandLine(L"\"C:\\no such\\program.exe\" x"), 0);  // not reported
    testfiles::RemoveTree(dir);
}

}  // namespace
