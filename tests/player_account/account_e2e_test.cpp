// The real VelaMusic.exe against the stand-in, driven from outside: signing in through the
// login dialog (a refused password, then Return and the OK button), the remembered account and
// password, the next start signing in by itself with the user's online playlists (also from a
// slow service), signing out, and what the share button does while nothing can be shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "login_credentials.h"
#include "main_messages.h"
#include "player_driver.h"
#include "standin_catalogue.h"
#include "standin_client.h"
#include "test_files.h"

using namespace e2e;

namespace {

const WORD kLoginLayout = 204;
const WORD kMainLayout = 205;
const wchar_t kLoginClass[] = L"VelaUI::VelaLoginForm";
const wchar_t kTipClass[] = L"VelaUI::VelaCloseSetForm";
const DWORD kExitMs = 30000;
const DWORD kRequestMs = 15000;

std::wstring DataFile(const wchar_t* name) { return testfiles::PlayerDataFolder() + L"\\" + name; }

std::wstring ResultFile(const wchar_t* name) { return testfiles::FromUnixPath(VELA_RESULTS_DIR) + L"\\" + name; }

std::wstring Setting(const wchar_t* key) {
    wchar_t value[300] = {};
    ::GetPrivateProfileStringW(L"Login", key, L"<missing>", value, 300, DataFile(L"Set.ini").c_str());
    return value;
}

size_t Calls(const std::string& method) { return standin::RequestsMatching("method=" + method + "&").size(); }

// The window has asked for the tracks of that many online playlists and waits for them no more.
bool OnlineListsIn(HWND main, size_t lists) {
    return Calls("Sylk42.User.GetPlayListTracks") == lists && ::IsWindowEnabled(main);
}

std::string FirstCall(const std::string& method) {
    const std::vector<std::string> calls = standin::RequestsMatching("method=" + method + "&");
    return calls.empty() ? std::string() : calls[0].substr(0, calls[0].find("\r\n"));
}

// While signed in, the window shows the user's name and the logout button in place of the
// login and register buttons.
// What the window hides when it binds its controls.
const std::vector<LayoutChange> kSignedOut = {
    {L"TextUserName", L"visible", L"false"}, {L"BtnLogout", L"visible", L"false"},
    {L"BtnPush", L"visible", L"false"},      {L"BtnPlaySerial", L"visible", L"false"},
    {L"BtnAudition", L"visible", L"false"},
};
const std::vector<LayoutChange> kSignedIn = {
    {L"BtnPush", L"visible", L"false"},
    {L"BtnPlaySerial", L"visible", L"false"},
    {L"BtnAudition", L"visible", L"false"},
    {L"BtnLogin", L"visible", L"false"},
    {L"BtnRegAccount", L"visible", L"false"},
    {L"TextUserName", L"visible", L"true"},
    {L"BtnLogout", L"visible", L"true"},
};

class AccountE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::Reset();
        ::CreateDirectoryW(testfiles::PlayerDataFolder().c_str(), nullptr);
        for (const wchar_t* name : {L"Set.ini", L"PLDefault", L"PLILike", L"data", L"login", L"logout", L"app.xml"}) {
            ::DeleteFileW(DataFile(name).c_str());
        }
        folder = PrepareProgramFolder(L"account");
        program = folder + L"VelaMusic.exe";
    }

    HWND StartPlayer(PlayerProcess& player) {
        EXPECT_TRUE(player.Start(program, L"", testfiles::FreshDir(L"cwd")));
        HWND main = player.WaitForMainWindow();
        EXPECT_NE(main, nullptr);
        if (main != nullptr) {
            EXPECT_TRUE(WaitUntilPainted(main));
        }
        return main;
    }

    // Shows the signed-in user's "my music" view, once the screen shows its tree with the two
    // local playlists and the closed online group: where the tree is, and its track list below
    // the list's header.
    void ShowMyMusic(HWND main, RECT& tree, RECT* list = nullptr) {
        ASSERT_TRUE(e2e::ShowMyMusic(program, main, 3, &tree, kSignedIn))
            << "the tree shows " << Describe(DrawnRows(main, tree, 8, 120, TreeText));
        if (list == nullptr) return;
        std::vector<LayoutChange> shown = kSignedIn;
        shown.push_back({L"VLMyMusic", L"visible", L"true"});
        ASSERT_TRUE(ControlRect(program, kMainLayout, main, L"ListPlayList", *list, shown));
        list->top += 24;
    }

    // Clicks a row of the tree and waits until the tree shows that many rows.
    static void OpenInTree(HWND main, const RECT& tree, int x, int y, size_t rowsThen, std::vector<int>& rows) {
        ClickAt(main, x, y);
        ASSERT_TRUE(WaitForDrawnRows(main, tree, 8, 120, TreeText,
                                     [&](const std::vector<int>& now) { return now.size() == rowsThen; }, rows))
            << "the tree shows " << Describe(rows);
    }

    void EndPlayer(PlayerProcess& player) {
        ::PostMessageW(player.MainWindow(), VelaUI::WM_TRAYMENU_EXIT, 0, 0);
        DWORD code = 1;
        EXPECT_TRUE(player.WaitForExit(kExitMs, &code));
        EXPECT_EQ(code, 0u);
    }

    // Clicks an edit of the login dialog and types the text into the native edit that shows over it.
    void Type(HWND dialog, const wchar_t* edit, const wchar_t* text) {
        RECT box = {};
        ASSERT_TRUE(ControlRect(program, kLoginLayout, dialog, edit, box));
        ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, edit));
        HWND field = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND c = ::FindWindowExW(dialog, nullptr, L"EditWnd", nullptr); c != nullptr;
                     c = ::FindWindowExW(dialog, c, L"EditWnd", nullptr)) {
                    RECT r = {};
                    ::GetWindowRect(c, &r);
                    POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    ::ScreenToClient(dialog, &centre);
                    if (::IsWindowVisible(c) && ::PtInRect(&box, centre)) {
                        field = c;
                        return true;
                    }
                }
                return false;
            },
            5000))
            << "no edit opened over " << testfiles::Narrow(edit) << "; the dialog painted: " << WaitUntilPainted(dialog, 0);
        DWORD_PTR result = 0;
        // Sent: the edit holds the text once this returns.
        ASSERT_NE(::SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                                        &result),
                  0);
    }

    // Presses a key in the window that has the dialog's keyboard focus (its open edit, if any).
    void PressInDialog(HWND dialog, WPARAM key) {
        HWND target = dialog;
        for (HWND child = ::FindWindowExW(dialog, nullptr, L"EditWnd", nullptr); child != nullptr;
             child = ::FindWindowExW(dialog, child, L"EditWnd", nullptr)) {
            if (::IsWindowVisible(child)) target = child;
        }
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    }

    // What a dialog that stayed open shows of why: whether the sign-in was asked for (a lost click
    // asks nothing), whether the dialog answers, and what the player shows besides.
    static std::string DialogState(PlayerProcess& player, HWND dialog) {
        DWORD_PTR answer = 0;
        const bool answers = ::SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
        std::string text = "sign-in requests: " + std::to_string(Calls("Sylk42.User.Login")) +
                           "; the dialog answers: " + (answers ? "yes" : "no") +
                           "; a tip shown: " + (player.WaitForWindow(kTipClass, 0) != nullptr ? "yes" : "no");
        for (HWND c = ::FindWindowExW(dialog, nullptr, L"EditWnd", nullptr); c != nullptr;
             c = ::FindWindowExW(dialog, c, L"EditWnd", nullptr)) {
            if (::IsWindowVisible(c)) text += "; an edit is open";
        }
        return text;
    }

    HWND OpenLoginDialog(PlayerProcess& player) {
        if (!ClickControl(program, kMainLayout, player.MainWindow(), L"BtnLogin", kSignedOut)) return nullptr;
        HWND dialog = player.WaitForWindow(kLoginClass);
        if (dialog != nullptr) {
            EXPECT_TRUE(WaitUntilPainted(dialog));
        }
        return dialog;
    }

    std::wstring folder;
    std::wstring program;
};

TEST_F(AccountE2ETest, SignsInThroughTheDialogRemembersAndTheNextStartSignsInByItself) {
    testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=0\r\nb=0\r\nc=\r\n");
    {
        PlayerProcess player;
        HWND main = StartPlayer(player);
        ASSERT_NE(main, nullptr);
        HWND dialog = OpenLoginDialog(player);
        ASSERT_NE(dialog, nullptr);

        // A wrong password typed, and Return in the password box: the service's reason in a tip,
        // one request.
        Type(dialog, L"EditAccount", L"demo");
        Type(dialog, L"EditPWD", L"wrong");
        PressInDialog(dialog, VK_RETURN);
        HWND tip = player.WaitForWindow(kTipClass);
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(WaitUntilPainted(tip));
        SaveScreenshot(ResultFile(L"account-refused.bmp"));
        EXPECT_EQ(Calls("Sylk42.User.Login"), 1u);
        EXPECT_NE(testfiles::ReadAll(DataFile(L"login")).find("\xE7\x94\xA8\xE6\x88\xB7\xE5\x90\x8D\xE6\x88\x96"),
                  std::string::npos);  // "用户名或…", the text the tip shows
        ::PostMessageW(tip, WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(tip); }, 5000));
        ASSERT_TRUE(::IsWindowVisible(dialog));
        // Return went no further than the dialog: one request so far, and the next sign-in below
        // makes two (a late second request of this Return would show there).
        EXPECT_EQ(Calls("Sylk42.User.Login"), 1u);
        ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 5000));

        // Again with the right password, the automatic box (which takes the other along) and OK.
        dialog = OpenLoginDialog(player);
        ASSERT_NE(dialog, nullptr);
        Type(dialog, L"EditAccount", L"demo");
        Type(dialog, L"EditPWD", L"demo123");
        // Posted clicks are taken in order: the box is ticked before OK is pressed.
        ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, L"CheckBoxAuto"));
        ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, L"BtnOK"));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, kRequestMs)) << DialogState(player, dialog);
        EXPECT_TRUE(WaitFor([&] { return OnlineListsIn(main, 1); }, kRequestMs));
        EXPECT_EQ(Calls("Sylk42.User.Login"), 2u);
        EXPECT_NE(FirstCall("Sylk42.User.GetPalyList").find("&u_uid=90001&"), std::string::npos);
        EXPECT_NE(FirstCall("Sylk42.User.GetPlayListTracks").find("&pl_id=301&"), std::string::npos);
        EXPECT_EQ(Setting(L"a"), L"1");
        EXPECT_EQ(Setting(L"b"), L"1");
        EXPECT_EQ(Setting(L"c"), L"demo");
        EXPECT_EQ(Setting(L"d"), L"demo");
        EXPECT_EQ(VelaUI::DecipherPassword(testfiles::ReadAll(DataFile(L"data"))), L"demo123");
        EXPECT_TRUE(WaitUntilPainted(main));
        SaveScreenshot(ResultFile(L"account-signed-in.bmp"));
        EndPlayer(player);
    }
    standin::Reset();
    {
        // The next start signs in by itself and asks for the user's playlists and their tracks.
        PlayerProcess player;
        HWND main = StartPlayer(player);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitFor([&] { return OnlineListsIn(main, 1); }, kRequestMs));
        EXPECT_NE(FirstCall("Sylk42.User.Login").find("&u_name=demo&u_pwd=demo123&"), std::string::npos);
        EXPECT_EQ(Calls("Sylk42.User.GetPalyList"), 1u);
        EXPECT_EQ(FindProcessWindow(player.Id(), kTipClass), nullptr);
        // The online group, opened, under the local playlists.
        RECT tree = {}, list = {};
        ASSERT_NO_FATAL_FAILURE(ShowMyMusic(main, tree, &list));
        std::vector<int> rows = DrawnRows(main, tree, 8, 120, TreeText);
        ASSERT_EQ(rows.size(), 3u);  // the two local playlists and the closed group
        ASSERT_NO_FATAL_FAILURE(OpenInTree(main, tree, tree.left + 60, rows[2], 4, rows));  // "Jazz" under the group
        ClickAt(main, tree.left + 80, rows[3]);
        std::vector<int> tracks;
        EXPECT_TRUE(WaitForDrawnRows(main, list, 0, 3, TrackRow,
                                     [](const std::vector<int>& now) { return now.size() == 2; }, tracks))
            << "its two tracks; the list shows " << Describe(tracks);
        SaveScreenshot(ResultFile(L"account-auto-signed-in.bmp"));

        // Signing out: the logout request, and the login button is there again.
        ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnLogout", kSignedIn));
        ASSERT_TRUE(WaitFor([] { return Calls("Sylk42.User.Logout") == 1; }, kRequestMs));
        EXPECT_NE(FirstCall("Sylk42.User.Logout").find("&tk=tok90001&"), std::string::npos);
        // The window shows the signed-out buttons in the handler that asked (its answer awaited).
        EXPECT_TRUE(WaitUntilPainted(main));
        SaveScreenshot(ResultFile(L"account-signed-out.bmp"));
        HWND dialog = OpenLoginDialog(player);
        ASSERT_NE(dialog, nullptr);
        ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 5000));
        EndPlayer(player);
    }
    // The online playlists are never saved in place of the local ones.
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault")));
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLILike")));
}

// Signed out means signed out: after "注销" the next start does not sign the account in by
// itself; the login dialog still offers the remembered account and password.
TEST_F(AccountE2ETest, ASignOutEndsTheAutomaticSignIn) {
    testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
    ASSERT_TRUE(VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
    {
        PlayerProcess player;
        HWND main = StartPlayer(player);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitFor([&] { return OnlineListsIn(main, 1); }, kRequestMs));
        EXPECT_EQ(Calls("Sylk42.User.Login"), 1u);
        ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnLogout", kSignedIn));
        ASSERT_TRUE(WaitFor([] { return Calls("Sylk42.User.Logout") == 1; }, kRequestMs))
            << "the logout request never reached the stand-in";
        ASSERT_TRUE(WaitFor([] { return Setting(L"b") == L"0"; }, kRequestMs)) << "[Login] b = " << testfiles::Narrow(Setting(L"b"));
        EndPlayer(player);
    }
    EXPECT_EQ(Setting(L"a"), L"1");
    EXPECT_EQ(Setting(L"c"), L"demo");
    EXPECT_EQ(VelaUI::DecipherPassword(testfiles::ReadAll(DataFile(L"data"))), L"demo123");
    standin::Reset();
    {
        PlayerProcess player;
        HWND main = StartPlayer(player);
        ASSERT_NE(main, nullptr);
        // The login button is there: nobody is signed in.
        HWND dialog = OpenLoginDialog(player);
        ASSERT_NE(dialog, nullptr) << "no login dialog: the player signed in by itself";
        EXPECT_EQ(Calls("Sylk42.User.Login"), 0u);
        ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 5000));
        EndPlayer(player);
    }
    EXPECT_EQ(Calls("Sylk42.User.Login"), 0u);
}

// Ticking "自动登录" ticks "记住密码" too; unticking "记住密码" again leaves the automatic login
// alone, which keeps the password. Its sign-out turns the automatic login off, and with
// "remember" off the password goes as well.
TEST_F(AccountE2ETest, ASignOutWithRememberOffLeavesNoPassword) {
    testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=0\r\nb=0\r\nc=\r\n");
    PlayerProcess player;
    HWND main = StartPlayer(player);
    ASSERT_NE(main, nullptr);
    HWND dialog = OpenLoginDialog(player);
    ASSERT_NE(dialog, nullptr);
    Type(dialog, L"EditAccount", L"demo");
    Type(dialog, L"EditPWD", L"demo123");
    // Posted clicks are taken in order.
    ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, L"CheckBoxAuto"));
    ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, L"CheckBoxPWD"));
    ASSERT_TRUE(ClickControl(program, kLoginLayout, dialog, L"BtnOK"));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, kRequestMs)) << DialogState(player, dialog);
    ASSERT_TRUE(WaitFor([] { return Calls("Sylk42.User.GetPlayListTracks") == 1; }, kRequestMs));
    EXPECT_EQ(Setting(L"a"), L"0");
    EXPECT_EQ(Setting(L"b"), L"1");
    EXPECT_EQ(VelaUI::DecipherPassword(testfiles::ReadAll(DataFile(L"data"))), L"demo123");

    ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnLogout", kSignedIn));
    ASSERT_TRUE(WaitFor([] { return Calls("Sylk42.User.Logout") == 1; }, kRequestMs))
        << "the logout request never reached the stand-in";
    EXPECT_TRUE(WaitFor([] { return Setting(L"b") == L"0" && !testfiles::Exists(DataFile(L"data")); }, kRequestMs))
        << "[Login] b = " << testfiles::Narrow(Setting(L"b"))
        << "; the password file is there: " << testfiles::Exists(DataFile(L"data"));
    EXPECT_EQ(FindProcessWindow(player.Id(), kTipClass), nullptr);
    EndPlayer(player);
    EXPECT_EQ(Setting(L"a"), L"0");
    EXPECT_EQ(Setting(L"c"), L"demo");
}

// The tree holds the two local playlists and the online group with the user's playlists: with
// more of them than the tree shows, the opened group makes the tree longer than its view. Its bar
// shows, and the wheel and a click on the bar below its thumb bring the lower rows into view.
TEST_F(AccountE2ETest, ATreeLongerThanItsViewScrollsWithTheWheelAndItsBar) {
    testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
    ASSERT_TRUE(VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
    const size_t kLists = 30;  // and "Jazz"
    for (size_t i = 0; i < kLists; ++i) {
        standin::SetPlayList("90001", {std::to_string(400 + i), "List " + std::to_string(i), "", "", "", "", {"1001"}});
    }
    PlayerProcess player;
    HWND main = StartPlayer(player);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return OnlineListsIn(main, kLists + 1); }, kRequestMs));
    RECT tree = {};
    ASSERT_NO_FATAL_FAILURE(ShowMyMusic(main, tree));
    const int width = tree.right - tree.left;
    auto rows = [&] { return DrawnRows(main, tree, 8, 120, TreeText); };
    // The bar's strip along the tree's right edge, inside its frame.
    auto thumb = [&] { return DrawnRows(main, tree, width - 7, width - 2, ScrollBarThumb); };
    ASSERT_EQ(rows().size(), 3u);  // the two local playlists and the closed group
    EXPECT_TRUE(thumb().empty());  // all of it shows

    ClickAt(main, tree.left + 60, rows()[2]);
    std::vector<int> bar;
    ASSERT_TRUE(WaitForDrawnRows(main, tree, width - 7, width - 2, ScrollBarThumb,
                                 [](const std::vector<int>& now) { return now.size() == 1; }, bar))
        << "the opened group needs the bar; it shows " << Describe(bar);
    const int topThumb = bar[0];

    // Three notches down: the tree glides down, and its thumb with it (the glide only goes down,
    // so the thumb's place is waited for, not the glide's end).
    const POINT at = {tree.left + 60, (tree.top + tree.bottom) / 2};
    WheelAt(main, at.x, at.y, -3);
    EXPECT_TRUE(WaitForDrawnRows(main, tree, width - 7, width - 2, ScrollBarThumb,
                                 [&](const std::vector<int>& now) { return now.size() == 1 && now[0] > topThumb; }, bar))
        << "after the wheel the bar shows " << Describe(bar) << "; at the top the thumb stood at " << topThumb;

    // A click on the bar below its thumb: a page further down, to the end of this tree. The glide
    // of three notches alone ends short of the mark below (the thumb 76 of the mark's 107 pixels
    // down here; notches taken between its steps glide less), so the thumb passing it shows the
    // page.
    ClickAt(main, tree.right - 4, tree.bottom - 10);
    const int paged = topThumb + (tree.bottom - tree.top) / 4;
    EXPECT_TRUE(WaitForDrawnRows(main, tree, width - 7, width - 2, ScrollBarThumb,
                                 [&](const std::vector<int>& now) { return now.size() == 1 && now[0] > paged; }, bar))
        << "after the click on the bar it shows " << Describe(bar) << "; due: past " << paged;
    SaveScreenshot(ResultFile(L"account-long-tree.bmp"));
    EndPlayer(player);
}

// The automatic sign-in at start against a slow service: its replies come after 1, 2 or 3 s each,
// or one playlist of 1000 tracks comes steadily at 50 KB/s. Every online playlist gets its tracks
// while the window waits (disabled) and keeps answering, nothing is said, and an exit that comes
// while the calls run ends the player as soon as one after them.
TEST_F(AccountE2ETest, TheAutomaticSignInGetsEveryOnlinePlayListFromASlowServiceAndAnExitDuringItIsPrompt) {
    const struct {
        const char* what;
        size_t lists;
        size_t tracksEach;
        std::string slowed;  // the requests that the behaviour slows (a path prefix)
        std::string behaviour;
    } cases[] = {
        {"replies after 1 s", 5, 2, "/api/rest/", "delay=1000"},
        {"replies after 2 s", 2, 2, "/api/rest/", "delay=2000"},
        {"replies after 3 s", 2, 2, "/api/rest/", "delay=3000"},
        {"1000 tracks at 50 KB/s", 1, 1000, "/api/rest/?method=Sylk42.User.GetPlayListTracks", "slow=50000"},
    };
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(92000 + ++user);
        const auto prepare = [&] {
            standin::Reset();
            standin::SetAccount({"slow" + id, "pw", id, "Slow " + id, "tk" + id, "", "", "", ""});
            for (size_t k = 0; k < c.lists; ++k) {
                std::vector<std::string> tracks;
                for (size_t t = 0; t < c.tracksEach; ++t) tracks.push_back(t % 2 == 0 ? "1002" : "1003");
                standin::SetPlayList(id, {id + "-" + std::to_string(k), "List " + std::to_string(k), "", "", "", "", tracks});
            }
            testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=1\r\nb=1\r\nc=slow" + id + "\r\n");
            ASSERT_TRUE(VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"pw"));
            ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape(c.slowed) + "&b=" + standin::Escape(c.behaviour)),
                      "ok");
        };
        DWORD loadMs = 0, longestWait = 0, idleExitMs = 0, busyExitMs = 0;
        {
            prepare();
            PlayerProcess player;
            ASSERT_TRUE(player.Start(program, L"", testfiles::FreshDir(L"cwd")));
            HWND main = player.WaitForMainWindow(30000);
            ASSERT_NE(main, nullptr);
            // Until every playlist's tracks have been asked for and the window waits no more, a
            // message after the other; each is answered at once.
            const DWORD began = ::GetTickCount();
            ASSERT_TRUE(WaitFor(
                [&] {
                    const DWORD sent = ::GetTickCount();
                    DWORD_PTR answer = 0;
                    ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
                    longestWait = std::max<DWORD>(longestWait, ::GetTickCount() - sent);
                    return OnlineListsIn(main, c.lists);
                },
                60000));
            loadMs = ::GetTickCount() - began;
            EXPECT_EQ(FindProcessWindow(player.Id(), kTipClass), nullptr) << "a failure was told";
            // The last playlist, opened, shows its tracks.
            RECT tree = {}, list = {};
            ASSERT_NO_FATAL_FAILURE(ShowMyMusic(main, tree, &list));
            std::vector<int> rows = DrawnRows(main, tree, 8, 120, TreeText);
            ASSERT_EQ(rows.size(), 3u);  // the two local playlists and the closed group
            ASSERT_NO_FATAL_FAILURE(OpenInTree(main, tree, tree.left + 60, rows[2], 3 + c.lists, rows));
            ClickAt(main, tree.left + 80, rows.back());
            const size_t visible = std::min<size_t>(c.tracksEach, 8);
            EXPECT_TRUE(WaitFor([&] { return DrawnRows(main, list, 0, 3, TrackRow).size() >= visible; }, 5000))
                << DrawnRows(main, list, 0, 3, TrackRow).size() << " rows";
            const DWORD exitSent = ::GetTickCount();
            EndPlayer(player);
            idleExitMs = ::GetTickCount() - exitSent;
        }
        {
            // Again, and the exit comes as soon as the first playlist's tracks are asked for.
            prepare();
            PlayerProcess player;
            ASSERT_TRUE(player.Start(program, L"", testfiles::FreshDir(L"cwd")));
            HWND main = player.WaitForMainWindow(30000);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(WaitFor([] { return Calls("Sylk42.User.GetPlayListTracks") >= 1; }, 30000));
            const DWORD exitSent = ::GetTickCount();
            EndPlayer(player);
            busyExitMs = ::GetTickCount() - exitSent;
        }
        std::printf("[ measure  ] %s: every list in after %lu ms, the window answered within %lu ms at most; "
                    "exit %lu ms after the calls, %lu ms during them\n",
                    c.what, static_cast<unsigned long>(loadMs), static_cast<unsigned long>(longestWait),
                    static_cast<unsigned long>(idleExitMs), static_cast<unsigned long>(busyExitMs));
        EXPECT_LT(longestWait, 2500u) << "the window did not answer while it waited";
        EXPECT_LT(busyExitMs, idleExitMs + 2000) << "the exit waited for the online playlists' requests";
    }
    standin::Reset();
}

TEST_F(AccountE2ETest, TheShareButtonSaysWhyWhenNothingCanBeShared) {
    // Signed out, then signed in (automatically) with nothing playing: a tip each time, no share.
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (signedIn) {
            testfiles::WriteAll(DataFile(L"Set.ini"), "[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
            ASSERT_TRUE(VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
        }
        standin::Reset();
        PlayerProcess player;
        HWND main = StartPlayer(player);
        ASSERT_NE(main, nullptr);
        if (signedIn) {
            ASSERT_TRUE(WaitFor([&] { return OnlineListsIn(main, 1); }, kRequestMs));
        }
        ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnWantShare", signedIn ? kSignedIn : kSignedOut));
        HWND tip = player.WaitForWindow(kTipClass);
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(WaitUntilPainted(tip));
        SaveScreenshot(ResultFile(signedIn ? L"share-nothing-plays.bmp" : L"share-signed-out.bmp"));
        ::PostMessageW(tip, WM_KEYDOWN, VK_ESCAPE, 1);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(tip); }, 5000));
        EXPECT_EQ(FindProcessWindow(player.Id(), L"VelaUI::VelaCloseSetForm"), nullptr);
        EXPECT_TRUE(standin::RequestsMatching("ModId=09").empty());
        EndPlayer(player);
    }
}

}  // namespace
