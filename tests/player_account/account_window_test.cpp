// The account in the main window: signing in (the login dialog, the automatic login at start)
// shows the user and the online playlists after the local ones; signing out takes them away;
// what a refused logout, a failed automatic login and the share and push buttons tell the user.
// The online playlists from a slow or failing service: the window waits for them disabled but
// answering, what could not be had is told and asked again when opened, and a sign-out, a new
// request, a dialog or the close while they come.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "account.h"
#include "browser_key.h"
#include "failing_alloc.h"
#include "login_credentials.h"
#include "main_form_fixture.h"
#include "main_messages.h"
#include "player_forms_util.h"
#include "share_subject.h"
#include "standin_catalogue.h"
#include "standin_client.h"
#include "stat_report.h"
#include "test_files.h"
#include "vela_deployment.h"
#include "vela_dialog.h"
#include "web_browser.h"
#include "win_owners.h"

using namespace mainform;
using namespace VelaUI;
using UIToolkit::CControlUI;

namespace {

const wchar_t kLoginClass[] = L"VelaUI::VelaLoginForm";
const wchar_t kLoadingText[] = L"用户信息加载中";

TrackFields LocalTrack(const std::string& id, const std::string& name) {
    TrackFields t;
    t.texts[0] = id;
    t.texts[1] = name;
    return t;
}

std::vector<std::wstring> TreeRows(UIToolkit::CListUI* tree) {
    std::vector<std::wstring> rows;
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
        auto* node = reinterpret_cast<UIToolkit::PlayListNode*>(tree->GetItemAt(i)->GetTag());
        rows.push_back(node != nullptr ? node->GetData().text.GetData() : L"?");
    }
    return rows;
}

// The request lines of the REST calls of a method, and whether the stand-in found every one
// of them signed right.
std::vector<std::string> RestCalls(const std::string& method, bool* allSigned = nullptr) {
    std::vector<std::string> lines;
    if (allSigned != nullptr) *allSigned = true;
    for (const std::string& entry : standin::RequestsMatching("method=" + method + "&")) {
        lines.push_back(entry.substr(0, entry.find("\r\n")));
        if (allSigned != nullptr && entry.find("signature=ok") == std::string::npos) *allSigned = false;
    }
    return lines;
}

// Sends one message after the other to a window from a thread of its own, and notes the longest
// time that one waited for the window's answer.
class AnswerProbe {
public:
    explicit AnswerProbe(HWND window)
        : m_thread([this, window] {
              while (!m_stop) {
                  const DWORD began = ::GetTickCount();
                  DWORD_PTR answer = 0;
                  ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
                  const DWORD waited = ::GetTickCount() - began;
                  if (waited > m_longest) m_longest = waited;
                  ::Sleep(10);
              }
              m_done = true;
          }) {}
    ~AnswerProbe() { Stop(); }
    // Ends the probe (this thread answers meanwhile, when it is the window's); the longest wait.
    DWORD Stop() {
        m_stop = true;
        PumpUntil([this] { return m_done.load(); }, 70000);
        if (m_thread.joinable()) m_thread.join();
        return m_longest;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<DWORD> m_longest{0};
    std::thread m_thread;
};

class AccountWindowTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        standin::Reset();
        ClearAccount();
        for (const wchar_t* name : {L"data", L"login", L"logout"}) ::DeleteFileW(DataFile(name).c_str());
        // The demo user's playlists: "Jazz" of two tracks of our own and an empty one.
        standin::SetTrack({"7001", "Seven", "Artist", "", "Album", "", "03:21", "", "", ""});
        standin::SetTrack({"7002", "Eight", "Artist", "", "Album", "", "01:05", "", "", ""});
        standin::SetPlayList("90001", {"301", "Jazz", "Cool jazz", "2010-05-01", "2", "", {"7001", "7002"}});
        standin::SetPlayList("90001", {"302", "Empty", "", "", "0", "", {}});
    }
    void TearDown() override {
        MainFormTest::TearDown();
        formtest::DestroyDialogWindows();
        ClearAccount();
    }

    // Signs the demo user in with the service as the login dialog does; the window is not told.
    void SendDemoLogin() {
        Account.AccountName = L"demo";
        Account.Password = L"demo123";
        ASSERT_TRUE(SendLoginRequest());
    }
    // The service answers its calls of the method as the stand-in's behaviour says (e.g.
    // "&count=1&b=status%3D500"): the behaviour's arguments after the method's prefix.
    static std::string CallsBehave(const char* method, const std::string& behaviour) {
        return standin::Control("behave", "prefix=" + standin::Escape(std::string("/api/rest/?method=") + method) +
                                              behaviour);
    }
    // Signs the demo user in as the login dialog does, then tells the window and waits until it
    // has its online playlists.
    void SignIn() {
        ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
        ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 15000));
    }
    // The window has built the online playlists up to that count of playlists and waits no more:
    // it shows the signed-in user's name and is enabled.
    bool OnlineListsIn(int playLists) {
        return form->GetPlayListCount() == playLists && ::IsWindowEnabled(hWnd) && Visible(L"BtnLogout") &&
               Text(L"TextUserName") == Account.UserName;
    }
    std::wstring Text(const wchar_t* name) { return Control(name)->GetText().GetData(); }
    bool Visible(const wchar_t* name) { return Control(name) != nullptr && Control(name)->IsVisible(); }
    // Runs an action that shows one tip and answers it with Esc; the tip's first line.
    std::wstring TipOf(const std::function<void()>& action) {
        formtest::DialogScript script;
        script.ThenDialog(formtest::DialogScript::PressEscape());
        script.Start();
        action();
        EXPECT_TRUE(PumpUntil([&] { return script.Finished() && ::IsWindowEnabled(hWnd); }, 15000));
        Pump(50);
        return script.Seen().empty() ? L"<no tip>" : script.Seen()[0].text;
    }
    // Creates the window as the player does, without waiting for a number of playlists.
    void Create() {
        form = new VelaMainForm(L"MainForm.xml");
        hWnd = form->Create(nullptr, L"VelaMusic", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 900, 600);
        ASSERT_NE(hWnd, nullptr);
        ::ShowWindow(hWnd, SW_SHOW);
        ::UpdateWindow(hWnd);
    }
};

TEST_F(AccountWindowTest, SigningInShowsTheUserAndTheOnlinePlayListsAfterTheLocalOnesAndSigningOutRemovesThem) {
    Open();
    EXPECT_TRUE(Visible(L"BtnLogin"));
    EXPECT_FALSE(Visible(L"BtnLogout"));
    Click(L"BtnTabMyMusic");
    SignIn();
    // The default list's tracks show, and the tree marks its row.
    EXPECT_EQ(form->GetShownPlayListIndex(), 0);
    EXPECT_EQ(List(L"ListPlayListManage")->GetCurSel(), 0);

    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    EXPECT_TRUE(Visible(L"TextUserName"));
    EXPECT_TRUE(Visible(L"BtnLogout"));
    EXPECT_FALSE(Visible(L"BtnLogin"));
    EXPECT_FALSE(Visible(L"BtnRegAccount"));
    EXPECT_EQ(TreeRows(List(L"ListPlayListManage")),
              (std::vector<std::wstring>{L"默认列表", L"我喜欢的", L"我的播放列表", L"Jazz", L"Empty"}));
    for (int i : {2, 3}) {
        PlayListInfo* online = form->GetPlayList(i);
        ASSERT_NE(online, nullptr);
        EXPECT_EQ(online->index, i);
        EXPECT_EQ(online->id, L"");  // never saved
        EXPECT_EQ(online->currentIndex, -1);
    }
    EXPECT_EQ(form->GetPlayList(2)->meta.PlayListTitle, L"Jazz");
    EXPECT_EQ(form->GetPlayList(2)->meta.PlayListDesc, L"Cool jazz");
    EXPECT_EQ(form->GetPlayList(2)->meta.PlayListCreateDate, L"2010-05-01");
    ASSERT_EQ(form->GetPlayList(2)->tracks.size(), 2u);
    EXPECT_EQ(form->GetPlayList(2)->tracks[1].TrackName, L"Eight");
    EXPECT_TRUE(form->GetPlayList(3)->tracks.empty());
    bool signedRight = false;
    EXPECT_EQ(RestCalls("Sylk42.User.GetPalyList", &signedRight).size(), 1u);
    EXPECT_NE(RestCalls("Sylk42.User.GetPalyList")[0].find("&u_uid=90001&"), std::string::npos);
    EXPECT_TRUE(signedRight);
    const std::vector<std::string> trackCalls = RestCalls("Sylk42.User.GetPlayListTracks", &signedRight);
    ASSERT_EQ(trackCalls.size(), 2u);
    EXPECT_NE(trackCalls[0].find("&pl_id=301&"), std::string::npos);
    EXPECT_NE(trackCalls[1].find("&pl_id=302&"), std::string::npos);
    EXPECT_TRUE(signedRight);

    // The group opens on a click; "Jazz" shows its tracks with their durations.
    Click(L"BtnTabMyMusic");
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    formtest::PostClick(hWnd, tree->GetItemAt(2));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemAt(3)->IsVisible(); }));
    Pump(50);
    formtest::PostClick(hWnd, tree->GetItemAt(3));
    ASSERT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 2; }));
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 2);
    EXPECT_EQ(Cell(0, 0), L"1.Seven");
    EXPECT_EQ(Cell(0, 3), L"03:21");
    EXPECT_EQ(Cell(1, 3), L"01:05");

    // Signing out: the user's buttons go back, the online playlists go, playlist 0 shows.
    Click(L"BtnLogout");
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayListCount() == 2; }));
    ASSERT_EQ(RestCalls("Sylk42.User.Logout").size(), 1u);
    EXPECT_NE(RestCalls("Sylk42.User.Logout")[0].find("&tk=tok90001&"), std::string::npos);
    EXPECT_TRUE(Visible(L"BtnLogin"));
    EXPECT_TRUE(Visible(L"BtnRegAccount"));
    EXPECT_FALSE(Visible(L"BtnLogout"));
    EXPECT_FALSE(Visible(L"TextUserName"));
    EXPECT_EQ(Text(L"TextUserName"), L"");
    EXPECT_EQ(Account.UserID, L"");
    EXPECT_EQ(Account.Token, L"");
    EXPECT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的"}));
    EXPECT_EQ(form->GetShownPlayListIndex(), 0);
    EXPECT_EQ(tree->GetCurSel(), 0);  // the tree marks the list that shows
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 0);
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));

    // Signed in again: built anew, after the local playlists again.
    SignIn();
    EXPECT_EQ(form->GetPlayList(2)->index, 2);
    EXPECT_EQ(form->GetPlayList(3)->index, 3);
    EXPECT_EQ(TreeRows(tree).size(), 5u);
    CloseWith(WM_CLOSE);
    EXPECT_FALSE(testfiles::Exists(DataFile(L"PLDefault")));
}

TEST_F(AccountWindowTest, SigningOutWhileAnOnlinePlayListPlaysStopsItAndPlayListZeroIsCurrent) {
    // "Jazz" holds two of the stand-in's audio tracks, so that it really plays.
    standin::SetPlayList("90001", {"301", "Jazz", "", "", "2", "", {"1001", "1002"}});
    Open();
    SignIn();
    // "Jazz" opened in the tree, and its second row played.
    Click(L"BtnTabMyMusic");
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    formtest::PostClick(hWnd, tree->GetItemAt(2));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemAt(3)->IsVisible(); }));
    formtest::PostClick(hWnd, tree->GetItemAt(3));
    ASSERT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 2 && tree->GetCurSel() == 3; }));
    PlayerCommand play;
    play.code = kCommandPlayRow;
    play.clickedList = 2;
    play.clickedRow = 1;
    form->QueueCommand(play);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }, 15000));
    ASSERT_EQ(form->GetCurrentPlayList(), form->GetPlayList(2));

    Click(L"BtnLogout");
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayListCount() == 2; }));
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));
    // The track list and the tree both show the default list.
    EXPECT_EQ(form->GetShownPlayListIndex(), 0);
    EXPECT_EQ(tree->GetCurSel(), 0);
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 1; }, 10000));
    // Nothing of the deleted playlist starts again afterwards.
    Pump(1500);
    EXPECT_EQ(form->GetPlayState(), 1);
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));
    CloseWith(WM_CLOSE);
}

// A double-click on a row of an online playlist waits while a track of the default list opens
// slowly; a sign-out takes the waiting double-click away with its playlist. It never runs, so it
// ends nothing: the default list's track plays, and its end moves the list on.
TEST_F(AccountWindowTest, ADoubleClickThatASignOutTakesAwayLeavesTheDefaultListMovingOn) {
    auto track = [](const char* id, const char* name) {
        TrackFields t = LocalTrack(id, name);
        t.texts[3] = "Artist";
        return t;
    };
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({track("1001", "A"), track("1002", "B"), track("1003", "C")}));
    standin::SetPlayList("90001", {"301", "Jazz", "", "", "2", "", {"1001", "1002"}});
    Open();
    SignIn();
    auto playUrlsAsked = [] { return standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl").size(); };
    PlayerCommand play;
    play.code = kCommandPlayRow;
    play.clickedList = 0;
    play.clickedRow = 0;
    form->QueueCommand(play);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == kPlayStatePlaying; }, 15000));
    // The next track's file comes slowly; the double-click waits behind its opening.
    standin::Control("behave", "prefix=" + standin::Escape("/files/1002.mp3") + "&b=" + standin::Escape("slow=12000"));
    Click(L"BtnPlayNext");
    ASSERT_TRUE(PumpUntil([&] { return !standin::RequestsMatching("/files/1002.mp3").empty(); }, 15000));
    play.clickedList = 2;
    form->QueueCommand(play);
    Click(L"BtnLogout");
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayListCount() == 2; }, 15000));
    // B's opening may have given way to the double-click: then nothing plays, and the player says
    // so. Otherwise B plays, and its end moves the list on.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return (Text(L"TextArtist_Sing") == L"Artist---B" && form->GetPlayState() == kPlayStatePlaying) ||
                   (Text(L"TextArtist_Sing") != L"加载中,请稍候..." && form->GetPlayState() == 1);
        },
        20000))
        << testfiles::Narrow(Text(L"TextArtist_Sing")) << ", state " << form->GetPlayState() << ", play URLs "
        << playUrlsAsked();
    if (form->GetPlayState() == 1) {
        // (Or the double-click ran before the sign-out took it, and the sign-out stopped its track.)
        std::printf("[ sign-out ] B's opening gave way to the double-click\n");
        const size_t asked = playUrlsAsked();
        Pump(1000);
        EXPECT_EQ(form->GetPlayState(), 1);
        EXPECT_EQ(playUrlsAsked(), asked);  // nothing starts by itself
        CloseWith(WM_CLOSE);
        return;
    }
    ::PostMessageW(hWnd, WM_PLAYER_STATE, 12, 12);  // B plays to its end
    EXPECT_TRUE(PumpUntil([&] { return Text(L"TextArtist_Sing") == L"Artist---C" && form->GetPlayState() == kPlayStatePlaying; },
                          20000))
        << testfiles::Narrow(Text(L"TextArtist_Sing"));
    EXPECT_EQ(playUrlsAsked(), 3u);
    CloseWith(WM_CLOSE);
}

TEST_F(AccountWindowTest, UserAndPlayListIdsArePercentEncodedAndSignedAsTheyAre) {
    standin::SetAccount({"odd", "pw", "9&u_uid=1 #", "Odd", "tk odd", "", "", "", ""});
    standin::SetPlayList("9&u_uid=1 #", {"a&b c", "Odd list", "", "", "", "", {"7001"}});
    Open();
    Account.AccountName = L"odd";
    Account.Password = L"pw";
    ASSERT_TRUE(SendLoginRequest());
    ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(3); }, 15000));
    bool signedRight = false;
    const std::vector<std::string> lists = RestCalls("Sylk42.User.GetPalyList", &signedRight);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists[0].find("&u_uid=9%26u_uid%3D1%20%23&"), std::string::npos) << lists[0];
    const std::vector<std::string> tracks = RestCalls("Sylk42.User.GetPlayListTracks", &signedRight);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_NE(tracks[0].find("&pl_id=a%26b%20c&"), std::string::npos) << tracks[0];
    EXPECT_TRUE(signedRight);
    EXPECT_EQ(form->GetPlayList(2)->meta.PlayListTitle, L"Odd list");
    EXPECT_EQ(form->GetPlayList(2)->tracks.size(), 1u);
}

TEST_F(AccountWindowTest, AutomaticLoginBuildsTheLocalPlayListsFirstAndTheyAreSavedAsTheyWere) {
    const std::string defaults = PlayListFile({LocalTrack("1", "一")});
    const std::string favourites = PlayListFile({LocalTrack("2", "二"), LocalTrack("3", "三")});
    testfiles::WriteAll(DataFile(L"PLDefault"), defaults);
    testfiles::WriteAll(DataFile(L"PLILike"), favourites);
    WriteSettings("[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
    ASSERT_TRUE(SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
    Create();
    ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 15000));
    Pump(300);  // the first paint's "windowinit" has come too
    ASSERT_EQ(form->GetPlayListCount(), 4);
    EXPECT_EQ(form->GetPlayList(0)->id, L"PLDefault");
    EXPECT_EQ(form->GetPlayList(0)->tracks.size(), 1u);
    EXPECT_EQ(form->GetPlayList(1)->id, L"PLILike");
    EXPECT_EQ(form->GetPlayList(1)->tracks.size(), 2u);
    EXPECT_EQ(form->GetPlayList(2)->meta.PlayListTitle, L"Jazz");
    EXPECT_EQ(form->GetCurrentPlayList(), form->GetPlayList(0));
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    EXPECT_EQ(RestCalls("Sylk42.User.Login").size(), 1u);
    ::DeleteFileW(DataFile(L"PLDefault").c_str());
    ::DeleteFileW(DataFile(L"PLILike").c_str());
    CloseWith(WM_CLOSE);
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLDefault")), defaults);
    EXPECT_EQ(testfiles::ReadAll(DataFile(L"PLILike")), favourites);
}

TEST_F(AccountWindowTest, AFailedAutomaticLoginSaysWhyBeforeTheWindowShows) {
    const struct {
        const char* what;
        const wchar_t* password;  // remembered; null: no "data"
        const wchar_t* firstLine;
        size_t requests;
        const char* reply = "";  // the login's whole reply, when given
    } cases[] = {
        {"wrong password", L"nope", L"自动登录失败：用户名或密码错误", 1},
        {"no remembered password", nullptr, L"自动登录失败：密码不能为空", 0},
        {"refused without a text", L"demo123", L"自动登录失败：发生未知错误,请稍后重试", 1, "<rsp stat=\"fail\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::Reset();
        ClearAccount();
        ::DeleteFileW(DataFile(L"data").c_str());
        WriteSettings("[Login]\r\na=1\r\nb=1\r\nc=demo\r\n");
        if (*c.reply != '\0')
            standin::Control("reply", std::string("method=Sylk42.User.Login&xml=") + standin::Escape(c.reply));
        if (c.password != nullptr) {
            ASSERT_TRUE(SaveRememberedPassword(testfiles::PlayerDataFolder(), c.password));
        }
        formtest::DialogScript script;
        script.ThenDialog(formtest::DialogScript::PressEscape());
        script.Start();
        Create();
        ASSERT_TRUE(PumpUntil([&] { return script.Finished() && form->GetPlayListCount() == 2; }, 15000));
        ASSERT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(script.Seen()[0].firstLine, c.firstLine);
        EXPECT_EQ(script.Seen()[0].owner, hWnd);
        EXPECT_EQ(RestCalls("Sylk42.User.Login").size(), c.requests);
        Pump(200);
        EXPECT_EQ(form->GetPlayListCount(), 2);
        EXPECT_TRUE(Visible(L"BtnLogin"));
        EXPECT_TRUE(RestCalls("Sylk42.User.GetPalyList").empty());
        CloseWith(WM_CLOSE);
    }
}

TEST_F(AccountWindowTest, ALogoutThatIsNotConfirmedKeepsTheUserAndSaysWhy) {
    const struct {
        const char* what;
        const char* behaviour;  // of the stand-in's REST replies, once
        standin::Account account;
        const wchar_t* text;
        const char* reply = "";  // the logout's whole reply, when given
    } cases[] = {
        {"refused", "", {"frozen", "pw", "79", "F", "tk79", "", "", "503", "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\xBF\x99"},
         L"服务忙"},
        {"no reply", "status=500", {"quiet", "pw", "80", "Q", "tk80", "", "", "", ""}, L"网络连接超时, 请重试"},
        // Without a text of the service's the tip still says that it failed.
        {"refused without a text", "", {"mute", "pw", "81", "M", "tk81", "", "", "503", ""},
         L"发生未知错误,请稍后重试"},
        {"no root element", "", {"bare", "pw", "82", "B", "tk82", "", "", "", ""}, L"发生未知错误,请稍后重试",
         "<?xml version=\"1.0\"?><!-- nothing -->"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::SetAccount(c.account);
        Account.AccountName = testfiles::Widen(c.account.name);
        Account.Password = L"pw";
        ASSERT_TRUE(SendLoginRequest());
        ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
        // This user has no online playlists: the group alone shows.
        ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(2) && TreeRows(List(L"ListPlayListManage")).size() == 3; }, 15000));
        if (*c.behaviour != '\0') {
            standin::Control("behave", "prefix=/api/rest/&count=1&b=" + standin::Escape(c.behaviour));
        }
        if (*c.reply != '\0')
            standin::Control("reply", std::string("method=Sylk42.User.Logout&xml=") + standin::Escape(c.reply));
        EXPECT_EQ(TipOf([&] { Click(L"BtnLogout"); }), c.text);
        standin::Control("reply", "method=Sylk42.User.Logout");  // the service's own answers again
        EXPECT_TRUE(Visible(L"BtnLogout"));
        EXPECT_FALSE(Visible(L"BtnLogin"));
        EXPECT_EQ(Account.Token, testfiles::Widen(c.account.token));
        EXPECT_EQ(TreeRows(List(L"ListPlayListManage")).size(), 3u);  // the user's (empty) group stays
        // Signed out for the next case: the service agrees this time.
        standin::SetAccount({c.account.name, "pw", c.account.userId, c.account.userName, c.account.token, "", "", "", ""});
        ::PostMessageW(hWnd, WM_TRAYMENU_LOGIN, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return Visible(L"BtnLogin") && TreeRows(List(L"ListPlayListManage")).size() == 2; }));
    }
}

// A sign-out that cannot turn the automatic login off ("Set.ini" held by another program), or
// cannot remove the password that "remember" no longer keeps ("data" held), is a sign-out all the
// same, and the user learns what stayed behind.
TEST_F(AccountWindowTest, ASignOutThatLeavesSomethingBehindSaysSo) {
    const struct {
        const char* what;
        const char* settings;
        const wchar_t* held;  // the file that another program holds
        const wchar_t* tip;
        const wchar_t* autoLogin;  // [Login] b afterwards
    } cases[] = {
        {"Set.ini held", "[Login]\r\na=1\r\nb=1\r\nc=demo\r\n", L"Set.ini", L"设置未能保存：无法写入设置文件Set.ini",
         L"1"},
        {"data held, remember off", "[Login]\r\na=0\r\nb=1\r\nc=demo\r\n", L"data",
         L"密码未能清除：无法删除密码文件data", L"0"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SignIn();
        WriteSettings(c.settings);
        ASSERT_TRUE(SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
        CScopedHandle hold(
            ::CreateFileW(DataFile(c.held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold.IsValid());
        EXPECT_EQ(TipOf([&] { Click(L"BtnLogout"); }), c.tip);
        EXPECT_TRUE(Visible(L"BtnLogin"));
        EXPECT_EQ(form->GetPlayListCount(), 2);
        EXPECT_EQ(Account.Token, L"");
        hold.Close();
        EXPECT_EQ(ReadSetting(L"Login", L"b"), c.autoLogin);
    }
    CloseWith(WM_CLOSE);
}

// Signed in with the automatic login and out again through the tray's message: signed out means
// that the next start does not sign in by itself; the account and the password stay remembered.
TEST_F(AccountWindowTest, TheTrayMessageSignsInThroughTheDialogAndOutAgain) {
    WriteSettings("[Login]\r\na=0\r\nb=0\r\nc=\r\n");
    Open();
    formtest::DialogScript script;
    script.Then(kLoginClass, [](VelaDialogForm& dialog, HWND hDialog) {
        dialog.GetManager().FindControlByName(L"EditAccount")->SetText(L"demo");
        dialog.GetManager().FindControlByName(L"EditPWD")->SetText(L"demo123");
        SelectOption(dialog.GetManager().FindControlByName(L"CheckBoxAuto"), true);
        SelectOption(dialog.GetManager().FindControlByName(L"CheckBoxPWD"), true);
        formtest::PostClick(hDialog, dialog.GetManager().FindControlByName(L"BtnOK"));
    });
    script.Start();
    ::PostMessageW(hWnd, WM_TRAYMENU_LOGIN, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && OnlineListsIn(4); }, 15000));
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    EXPECT_EQ(RestCalls("Sylk42.User.Login").size(), 1u);
    EXPECT_EQ(ReadSetting(L"Login", L"b"), L"1");
    ::PostMessageW(hWnd, WM_TRAYMENU_LOGIN, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayListCount() == 2 && Visible(L"BtnLogin"); }, 15000));
    EXPECT_EQ(RestCalls("Sylk42.User.Logout").size(), 1u);
    EXPECT_EQ(ReadSetting(L"Login", L"b"), L"0");
    EXPECT_EQ(ReadSetting(L"Login", L"a"), L"1");
    EXPECT_EQ(ReadSetting(L"Login", L"c"), L"demo");
    EXPECT_EQ(LoadRememberedPassword(testfiles::PlayerDataFolder()), L"demo123");
    EXPECT_EQ(RunAutomaticLogin(testfiles::PlayerDataFolder()), AutoLoginResult::NotAsked);
    // Message 1097 builds nothing for a user who is not signed in.
    ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
    Pump(300);
    EXPECT_EQ(form->GetPlayListCount(), 2);
    EXPECT_TRUE(RestCalls("Sylk42.User.GetPalyList").size() == 1u);
}

TEST_F(AccountWindowTest, ShareAndPushSayWhyThereIsNothingToShare) {
    Open();
    EXPECT_EQ(TipOf([&] { Click(L"BtnWantShare"); }), L"您还没有登录,请登录后再操作");
    EXPECT_EQ(TipOf([&] { EXPECT_EQ(form->ShowPushForm(), 0); }), L"您还没有登录,请您先登录再使用");
    SignIn();
    // Signed in, but nothing plays.
    EXPECT_EQ(TipOf([&] { Click(L"BtnWantShare"); }), L"您现在没有可共享的信息");
    // The window has no push client: the service is never ready.
    EXPECT_EQ(TipOf([&] { EXPECT_EQ(form->ShowPushForm(), 0); }), L"正在启动推送服务,请您稍后重试");
    EXPECT_FALSE(Visible(L"BtnPush"));
    EXPECT_TRUE(standin::RequestsMatching("ModId=09").empty());  // no share was reported
}

// Signed in and playing, the share button opens the dialog; the share and the statistics reports
// reach the service before it shows, also when it is closed at once. Its two page buttons start
// the browser named in the registry with the share page, every value of its query encoded.
TEST_F(AccountWindowTest, ShareButtonWhilePlayingReportsAndOpensTheSharePages) {
    // The browser: a recorder that writes its command line, in a folder whose name has a blank.
    const std::wstring dir = testfiles::FreshDir(L"sharebrowser");
    const std::wstring folder = dir + L"\\Web Browser";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring browser = folder + L"\\browser.exe";
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring recorder = self;
    recorder = recorder.substr(0, recorder.rfind(L'\\')) + L"\\vela_update_recorder.exe";
    ASSERT_TRUE(::CopyFileW(recorder.c_str(), browser.c_str(), FALSE));
    testfiles::ScopedBrowserPath browserKey;
    ASSERT_TRUE(browserKey.Set(browser));
    auto browserStarts = [&](size_t count) {
        std::vector<std::wstring> lines;
        PumpUntil([&] {
            lines.clear();
            const std::string log = testfiles::ReadAll(browser + L".log");
            size_t start = 0;
            for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(testfiles::Widen(log.substr(start, end - start)));
            return lines.size() >= count;
        }, 10000);
        return lines;
    };

    // A track long enough to play on however long the dialogs take.
    standin::SetPlayList("90001", {"301", "Jazz", "", "", "2", "", {"1001", "1004"}});
    Open();
    SignIn();
    PlayerCommand play;
    play.code = kCommandPlayRow;
    play.clickedList = 2;
    play.clickedRow = 1;  // 1004 "长夜" by "青岚乐队", four minutes
    form->QueueCommand(play);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == kPlayStatePlaying; }, 15000));

    std::string mac;
    GetMacAddress(mac);
    const std::vector<std::string> shareReport{
        "GET /share/?method=add&MacAddress=" + mac +
        "&UserName=demo&TrackID=1004&TrackName=\"%B3%A4%D2%B9\" HTTP/1.1"};
    const std::vector<std::string> statReport{"GET /datasta/?TypeID=02&ModId=09&OperationID=001&MacAddress=" + mac +
                                              "&UserName=&ChannelNo=000&VersionNo=v0.9.0.9 HTTP/1.1"};
    auto requestLines = [](const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& entry : standin::RequestsMatching("GET " + prefix))
            lines.push_back(entry.substr(0, entry.find("\r\n")));
        return lines;
    };

    std::wstring label;
    formtest::DialogScript script;
    script.ThenDialog([&label](VelaDialogForm& dialog, HWND hDialog) {
        label = dialog.GetManager().FindControlByName(L"LableSinger_Song")->GetText().GetData();
        formtest::PostKey(hDialog, VK_ESCAPE);
    });
    script.Start();
    Click(L"BtnWantShare");
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && ::IsWindowEnabled(hWnd); }, 15000));
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].owner, hWnd);
    EXPECT_EQ(label, L"青岚乐队---长夜");
    // The reports go out beside the window.
    EXPECT_TRUE(PumpUntil(
        [&] { return !requestLines("/share/").empty() && !requestLines("/datasta/?TypeID=02&ModId=09&").empty(); },
        15000));
    EXPECT_EQ(requestLines("/share/"), shareReport);
    EXPECT_EQ(requestLines("/datasta/?TypeID=02&ModId=09&"), statReport);
    EXPECT_TRUE(testfiles::ReadAll(browser + L".log").empty());

    // The title as both pages carry it: 我正在收听青岚音乐盒提供的"青岚乐队"的"长夜"，一起去听听吧！
    const std::string title =
        "%E6%88%91%E6%AD%A3%E5%9C%A8%E6%94%B6%E5%90%AC%E9%9D%92%E5%B2%9A%E9%9F%B3%E4%B9%90%E7%9B%92%E6%8F%90%E4%BE"
        "%9B%E7%9A%84%22%E9%9D%92%E5%B2%9A%E4%B9%90%E9%98%9F%22%E7%9A%84%22%E9%95%BF%E5%A4%9C%22%EF%BC%8C%E4%B8"
        "%80%E8%B5%B7%E5%8E%BB%E5%90%AC%E5%90%AC%E5%90%A7%EF%BC%81%20";
    std::string host = VELA_WEB_HOST;
    for (size_t colon; (colon = host.find(':')) != std::string::npos;) host.replace(colon, 1, "%3A");
    const std::string page = "http%3A%2F%2F" + host + "%2Faudition%2Fflplayer.html%3Fsong%3D1004";
    const struct {
        const wchar_t* button;
        std::string address;
    } cases[] = {
        {L"BtnShareSina", std::string("http://") + VELA_MICROBLOG_HOST + "/share/share.php?appkey=" +
                              VELA_MICROBLOG_APPKEY + "&title=" + title + "&url=" + page},
        {L"BtnShareRenren",
         std::string("http://") + VELA_SOCIAL_HOST + "/share/buttonshare.do?link=" + page + "&title=" + title},
    };
    size_t starts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testfiles::Narrow(c.button));
        formtest::DialogScript pageScript;
        pageScript.ThenDialog(formtest::DialogScript::Click(c.button));
        pageScript.Start();
        Click(L"BtnWantShare");
        ASSERT_TRUE(PumpUntil([&] { return pageScript.Finished() && ::IsWindowEnabled(hWnd); }, 15000));
        const std::vector<std::wstring> lines = browserStarts(++starts);
        ASSERT_EQ(lines.size(), starts);
        // The browser's own path and one argument more: the whole page address.
        EXPECT_EQ(lines.back(), L"\"" + browser + L"\" \"" + testfiles::Widen(c.address) + L"\"");
        EXPECT_TRUE(PumpUntil([&] { return requestLines("/share/").size() == starts + 1; }, 15000))
            << requestLines("/share/").size() << " share reports";
    }
    EXPECT_EQ(form->GetPlayState(), kPlayStatePlaying);
    CloseWith(WM_CLOSE);
    testfiles::RemoveTree(dir);
}

// The service answers each call only after a while, or sends a long list slowly but steadily:
// the window waits for the online playlists (disabled, with its loading text) but answers all
// along, every playlist gets all its tracks, and nothing is said, as nothing failed.
TEST_F(AccountWindowTest, EveryOnlinePlayListGetsItsTracksFromASlowServiceWhileTheWindowAnswers) {
    // Tracks whose elements in the reply are about as long as the service's own.
    standin::SetTrack({"7101", "A track whose name runs on for a while", "Some Artist, Another Artist", "31,32",
                       "An Album of Some Length", "601", "03:21", "", "", ""});
    standin::SetTrack({"7102", "Another track with a long name", "Some Artist", "31", "Another Album", "602",
                       "04:05", "", "", ""});
    const struct {
        const char* what;
        int lists;
        int tracksEach;
        std::string slowed;     // the requests that the behaviour slows (a path prefix)
        const char* behaviour;
    } cases[] = {
        {"five lists, each reply after 1 s", 5, 2, "/api/rest/", "delay=1000"},
        {"two lists, each reply after 2 s", 2, 2, "/api/rest/", "delay=2000"},
        {"one list of 1000 tracks sent at 50 KB/s", 1, 1000, "/api/rest/?method=Sylk42.User.GetPlayListTracks",
         "slow=50000"},
    };
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(91000 + ++user);
        standin::SetAccount({"slow" + id, "pw", id, "Slow " + id, "tk" + id, "", "", "", ""});
        for (int k = 0; k < c.lists; ++k) {
            std::vector<std::string> tracks;
            for (int t = 0; t < c.tracksEach; ++t) tracks.push_back(t % 2 == 0 ? "7101" : "7102");
            standin::SetPlayList(id, {id + "-" + std::to_string(k), "List " + std::to_string(k), "", "", "", "", tracks});
        }
        Open();
        Account.AccountName = testfiles::Widen("slow" + id);
        Account.Password = L"pw";
        ASSERT_TRUE(SendLoginRequest());
        ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape(c.slowed) + "&b=" + standin::Escape(c.behaviour)),
                  "ok");
        formtest::DialogScript script;
        script.ThenDialog(formtest::DialogScript::PressEscape());
        script.Start();
        const DWORD began = ::GetTickCount();
        AnswerProbe probe(hWnd);
        ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
        // The window waits, disabled, with its loading text.
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindowEnabled(hWnd); }));
        EXPECT_EQ(Text(L"TextUserName"), kLoadingText);
        ASSERT_TRUE(PumpUntil([&] { return Text(L"TextUserName") == testfiles::Widen("Slow " + id) && ::IsWindowEnabled(hWnd); },
                              60000));
        const DWORD loaded = ::GetTickCount() - began;
        const DWORD longestWait = probe.Stop();
        std::printf("[ measure  ] %s: in after %lu ms, the window answered within %lu ms at most\n", c.what,
                    static_cast<unsigned long>(loaded), static_cast<unsigned long>(longestWait));
        ASSERT_EQ(form->GetPlayListCount(), 2 + c.lists);
        for (int k = 0; k < c.lists; ++k) {
            EXPECT_EQ(form->GetPlayList(2 + k)->tracks.size(), static_cast<size_t>(c.tracksEach)) << "list " << k;
        }
        EXPECT_TRUE(script.Seen().empty()) << testfiles::Narrow(script.Seen()[0].firstLine);
        // The window waited, but never stopped answering.
        EXPECT_LT(longestWait, 2500u);
        standin::Control("behave", "clear=1");
        CloseWith(WM_CLOSE);
    }
}

// Message 1097 comes while a dialog of the window runs (the tray's "about"): the window waits for
// its online playlists under the dialog, and is enabled only when both have ended, whichever
// ends first. While it only waits, the tray's menu still opens.
TEST_F(AccountWindowTest, OnlinePlayListsAskedForUnderADialogLeaveTheWindowDisabledUntilBothHaveEnded) {
    Open();
    SignIn();
    // The playlists are in while the dialog still runs.
    int enabledUnderTheDialog = -1;
    HWND about = nullptr;
    Script waitEndsFirst({
        [&] {
            if ((about = FindThreadWindow(kSharedDialogClass)) == nullptr) return false;
            ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
            return true;
        },
        [&] {
            if (RestCalls("Sylk42.User.GetPlayListTracks").size() < 4 || Text(L"TextUserName") != L"Demo") return false;
            enabledUnderTheDialog = ::IsWindowEnabled(hWnd) ? 1 : 0;
            formtest::PostKey(about, VK_ESCAPE);
            return true;
        },
    });
    ::PostMessageW(hWnd, WM_TRAYMENU_ABOUT, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return waitEndsFirst.Done() && !::IsWindow(about); }, 15000));
    EXPECT_EQ(enabledUnderTheDialog, 0);
    EXPECT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }));

    // The dialog ends while the calls run.
    standin::Control("behave", "prefix=/api/rest/&b=delay%3D2500");
    Script dialogEndsFirst({
        [&] {
            if ((about = FindThreadWindow(kSharedDialogClass)) == nullptr) return false;
            ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
            return true;
        },
        [&] {
            formtest::PostKey(about, VK_ESCAPE);
            return true;
        },
    });
    ::PostMessageW(hWnd, WM_TRAYMENU_ABOUT, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return dialogEndsFirst.Done() && !::IsWindow(about); }, 15000));
    EXPECT_NE(Text(L"TextUserName"), L"Demo");  // still waiting for the service
    EXPECT_FALSE(::IsWindowEnabled(hWnd));
    ::PostMessageW(hWnd, WM_TRAYICON, 0, WM_RBUTTONDOWN);
    EXPECT_TRUE(PumpUntil([&] { return FindThreadWindow(L"MenuRightKey_Tray") != nullptr; }));
    if (HWND menu = FindThreadWindow(L"MenuRightKey_Tray")) ::DestroyWindow(menu);
    ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 20000));
    EXPECT_EQ(form->GetPlayList(2)->tracks.size(), 2u);
    standin::Control("behave", "clear=1");
    CloseWith(WM_CLOSE);
}

// Dialogs asked for while the window waits for its online playlists (the tray's options and
// about, the page's add-all question) show over the waiting window: none is dropped, the add-all
// answered yes adds, and the window is enabled once both the dialog and the wait have ended. A
// failure told as the wait ends shows over the dialog that still runs.
TEST_F(AccountWindowTest, DialogsAskedForWhileThePlayListsComeShowOverTheWaitingWindow) {
    Open();
    SignIn();
    ASSERT_NE(form->GetWebBrowser(), nullptr);
    standin::Control("behave", "prefix=/api/rest/&b=delay%3D1000");
    using formtest::DialogScript;
    const struct {
        const char* what;
        const wchar_t* windowClass;
        std::function<void()> ask;
        DialogScript::Action answer;
    } cases[] = {
        {"options", L"VelaUI::VelaOptionForm", [&] { ::PostMessageW(hWnd, WM_TRAYMENU_OPTIONS, 0, 0); },
         DialogScript::PressEscape()},
        {"about", kSharedDialogClass, [&] { ::PostMessageW(hWnd, WM_TRAYMENU_ABOUT, 0, 0); },
         DialogScript::PressEscape()},
        {"add all", kSharedDialogClass, [&] { form->GetWebBrowser()->OnClientCall(2, 2, L"12"); },
         DialogScript::Click(L"BtnOK")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript script;
        script.Then(c.windowClass, c.answer);
        script.Start();
        // The window begins to wait as it takes the first message, and takes the second while it
        // waits (the wait's end comes after it).
        ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
        c.ask();
        ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }, 15000)) << "the dialog never showed";
        EXPECT_EQ(script.Seen()[0].owner, hWnd);
        ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 20000));
    }
    EXPECT_TRUE(PumpUntil([&] { return !standin::RequestsMatching("artistID=12").empty(); }, 15000))
        << "the add-all answered yes was lost";

    // The tracks of "Jazz" cannot be had, and the wait ends while the about box still runs: the
    // tip that says so shows once the about box has closed.
    standin::Control("behave", "clear=1");
    CallsBehave("Sylk42.User.GetPlayListTracks", "&count=1&b=status%3D500");
    DialogScript script;
    HWND about = nullptr;
    script.ThenDialog([&](VelaDialogForm&, HWND dialog) { about = dialog; }).ThenDialog(DialogScript::PressEscape());
    script.Start();
    bool aboutRanAtTheEnd = false;
    Script closeAbout({[&] {
        if (about == nullptr || Text(L"TextUserName") != L"Demo") return false;
        aboutRanAtTheEnd = ::IsWindow(about) != FALSE;
        formtest::PostKey(about, VK_ESCAPE);
        return true;
    }});
    ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
    ::PostMessageW(hWnd, WM_TRAYMENU_ABOUT, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && closeAbout.Done() && ::IsWindowEnabled(hWnd); }, 20000))
        << (closeAbout.Done() ? "no tip" : "the wait did not end");
    EXPECT_TRUE(aboutRanAtTheEnd);
    EXPECT_EQ(script.Seen()[1].owner, hWnd);
    EXPECT_NE(script.Seen()[1].text.find(L"Jazz"), std::wstring::npos) << testfiles::Narrow(script.Seen()[1].text);
    CloseWith(WM_CLOSE);
}

// While the window waits for the online playlists, the user signs out (the tray's message), and
// the playlists are asked for again (message 1097): what was asked for before is dropped, the
// window waits no more after the sign-out, and a new sign-in, or 1097, builds them once, whole.
TEST_F(AccountWindowTest, ASignOutOrANewRequestWhileThePlayListsComeDropsWhatWasAskedForBefore) {
    Open();
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    const std::string tracksCalls = standin::Escape("/api/rest/?method=Sylk42.User.GetPlayListTracks");
    standin::Control("behave", "prefix=" + tracksCalls + "&b=delay%3D2000");
    formtest::DialogScript noTip;
    noTip.ThenDialog(formtest::DialogScript::PressEscape());
    noTip.Start();
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");

    // Signed out while "Jazz"'s tracks are on their way.
    ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return RestCalls("Sylk42.User.GetPlayListTracks").size() == 1; }));
    EXPECT_FALSE(::IsWindowEnabled(hWnd));
    ::PostMessageW(hWnd, WM_TRAYMENU_LOGIN, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Visible(L"BtnLogin") && ::IsWindowEnabled(hWnd); }, 10000));
    Pump(2500);  // the answer that was on its way has come, and is dropped
    EXPECT_EQ(form->GetPlayListCount(), 2);
    EXPECT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的"}));
    EXPECT_EQ(RestCalls("Sylk42.User.GetPlayListTracks").size(), 1u);  // nothing more was asked
    EXPECT_TRUE(::IsWindowEnabled(hWnd));

    // Signed in again at once, and asked again (1097) while that runs: built once, whole.
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return RestCalls("Sylk42.User.GetPlayListTracks").size() == 2; }));
    ::PostMessageW(hWnd, WM_LOAD_ONLINE_PLAYLISTS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 20000));
    Pump(2500);  // and nothing comes after
    EXPECT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的", L"我的播放列表", L"Jazz", L"Empty"}));
    EXPECT_EQ(form->GetPlayList(2)->tracks.size(), 2u);
    EXPECT_EQ(form->GetPlayList(2)->index, 2);
    EXPECT_EQ(form->GetPlayList(3)->index, 3);
    EXPECT_TRUE(noTip.Seen().empty());
    standin::Control("behave", "clear=1");
    CloseWith(WM_CLOSE);
}

// The tracks of the first playlist cannot be had (the service fails that call): the user is told
// which playlist, its node says so, and opening it asks again and shows what comes. A playlist
// that really has no tracks shows empty without a word and is not asked again.
TEST_F(AccountWindowTest, APlayListWhoseTracksCouldNotBeHadSaysSoAndIsAskedAgainWhenOpened) {
    Open();
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    CallsBehave("Sylk42.User.GetPlayListTracks", "&count=1&b=status%3D500");
    EXPECT_EQ(TipOf([&] { ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0); }), L"未能获取播放列表\"Jazz\"的歌曲,请点击该列表重试");
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    ASSERT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的", L"我的播放列表", L"Jazz", L"Empty"}));
    ASSERT_EQ(form->GetPlayListCount(), 4);
    EXPECT_TRUE(form->GetPlayList(2)->tracks.empty());
    EXPECT_EQ(std::wstring(tree->GetItemAt(3)->GetToolTip().GetData()), L"歌曲未能获取,点击重试");
    EXPECT_EQ(std::wstring(tree->GetItemAt(4)->GetToolTip().GetData()), L"");

    formtest::DialogScript noTip;
    noTip.ThenDialog(formtest::DialogScript::PressEscape());
    noTip.Start();
    Click(L"BtnTabMyMusic");
    formtest::PostClick(hWnd, tree->GetItemAt(2));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemAt(3)->IsVisible(); }));
    Pump(50);
    formtest::PostClick(hWnd, tree->GetItemAt(3));
    ASSERT_TRUE(PumpUntil([&] { return List(L"ListPlayList")->GetCount() == 2 && ::IsWindowEnabled(hWnd); }, 15000));
    EXPECT_EQ(form->GetShownPlayListIndex(), 2);
    EXPECT_EQ(Cell(1, 0), L"2.Eight");
    EXPECT_EQ(RestCalls("Sylk42.User.GetPlayListTracks").size(), 3u);
    EXPECT_EQ(std::wstring(tree->GetItemAt(3)->GetToolTip().GetData()), L"Cool jazz");
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");

    // The empty one, and "Jazz" again: nothing asked, nothing said.
    formtest::PostClick(hWnd, tree->GetItemAt(4));
    ASSERT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 3; }));
    formtest::PostClick(hWnd, tree->GetItemAt(3));
    ASSERT_TRUE(PumpUntil([&] { return form->GetShownPlayListIndex() == 2; }));
    Pump(300);
    EXPECT_EQ(List(L"ListPlayList")->GetCount(), 2);
    EXPECT_EQ(RestCalls("Sylk42.User.GetPlayListTracks").size(), 3u);
    EXPECT_TRUE(noTip.Seen().empty());
    CloseWith(WM_CLOSE);
}

// The user's playlists cannot be had: the user is told, and opening the empty group asks again,
// without signing in again.
TEST_F(AccountWindowTest, OnlinePlayListsThatCouldNotBeHadAreToldAndAskedAgainWhenTheGroupIsOpened) {
    Open();
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    CallsBehave("Sylk42.User.GetPalyList", "&count=1&b=status%3D500");
    EXPECT_EQ(TipOf([&] { ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0); }),
              L"未能获取您的在线播放列表,请点击\"我的播放列表\"重试");
    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    ASSERT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的", L"我的播放列表"}));
    EXPECT_EQ(std::wstring(tree->GetItemAt(2)->GetToolTip().GetData()), L"在线播放列表未能获取,点击重试");
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    EXPECT_TRUE(RestCalls("Sylk42.User.GetPlayListTracks").empty());

    formtest::DialogScript noTip;
    noTip.ThenDialog(formtest::DialogScript::PressEscape());
    noTip.Start();
    Click(L"BtnTabMyMusic");
    formtest::PostClick(hWnd, tree->GetItemAt(2));
    ASSERT_TRUE(PumpUntil([&] { return OnlineListsIn(4); }, 15000));
    EXPECT_EQ(TreeRows(tree), (std::vector<std::wstring>{L"默认列表", L"我喜欢的", L"我的播放列表", L"Jazz", L"Empty"}));
    EXPECT_EQ(form->GetPlayList(2)->tracks.size(), 2u);
    EXPECT_EQ(RestCalls("Sylk42.User.GetPalyList").size(), 2u);
    EXPECT_EQ(std::wstring(tree->GetItemAt(2)->GetToolTip().GetData()), L"");
    Pump(300);
    EXPECT_TRUE(noTip.Seen().empty());
    CloseWith(WM_CLOSE);
}

// Reading a playlist's tracks fails with an exception (an allocation): the worker goes on, the
// window answers again, the user is told, and opening the playlist gets its tracks.
TEST_F(AccountWindowTest, AnExceptionWhileATrackListIsReadIsToldAndTheListIsAskedAgainWhenOpened) {
    // A track whose name is read into a block of its own size on the way.
    standin::SetTrack({"7003", std::string(3001, 'u'), "Artist", "", "Album", "", "02:00", "", "", ""});
    standin::SetPlayList("90001", {"301", "Jazz", "Cool jazz", "", "3", "", {"7001", "7002", "7003"}});
    Open();
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    failingalloc::FailNextOnAnyThread((3001 + 1) * sizeof(wchar_t));
    EXPECT_EQ(TipOf([&] { ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0); }), L"未能获取播放列表\"Jazz\"的歌曲,请点击该列表重试");
    EXPECT_TRUE(failingalloc::HasFailed());
    failingalloc::Disarm();
    EXPECT_EQ(Text(L"TextUserName"), L"Demo");
    ASSERT_EQ(form->GetPlayListCount(), 4);
    EXPECT_TRUE(form->GetPlayList(2)->tracks.empty());
    EXPECT_EQ(form->GetPlayList(3)->tracks.size(), 0u);

    UIToolkit::CListUI* tree = List(L"ListPlayListManage");
    Click(L"BtnTabMyMusic");
    formtest::PostClick(hWnd, tree->GetItemAt(2));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetItemAt(3)->IsVisible(); }));
    Pump(50);
    formtest::PostClick(hWnd, tree->GetItemAt(3));
    ASSERT_TRUE(PumpUntil([&] { return List(L"ListPlayList")->GetCount() == 3 && ::IsWindowEnabled(hWnd); }, 15000));
    EXPECT_EQ(form->GetPlayList(2)->tracks[2].TrackName.size(), 3001u);
    CloseWith(WM_CLOSE);
}

// The window closes while it waits for the online playlists and the tracks' answer trickles in
// (it would take minutes): the closing sequence begins at once, the request ended by the close.
TEST_F(AccountWindowTest, AWindowThatClosesWhileTheOnlinePlayListsAreAskedForClosesAtOnce) {
    Open();
    ASSERT_NO_FATAL_FAILURE(SendDemoLogin());
    ASSERT_EQ(CallsBehave("Sylk42.User.GetPlayListTracks", "&b=trickle%3D300"), "ok");
    // The close comes from another thread as soon as the first tracks request has reached the
    // service, whatever this thread is doing then; that thread also sees when the window hides,
    // the closing sequence's first visible step.
    std::atomic<DWORD> closeSent{0}, hidden{0};
    const HWND window = hWnd;
    std::thread closer([&closeSent, &hidden, window] {
        DWORD began = ::GetTickCount();
        while (RestCalls("Sylk42.User.GetPlayListTracks").empty() && ::GetTickCount() - began < 20000) ::Sleep(10);
        began = ::GetTickCount();
        closeSent = began;
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        while (::IsWindowVisible(window) && ::GetTickCount() - began < 30000) ::Sleep(5);
        hidden = ::GetTickCount();
    });
    ::PostMessageW(hWnd, WM_LOGIN_OK, 0, 0);
    const bool closed = PumpUntil([&] { return !::IsWindow(window); }, 30000);
    const DWORD gone = ::GetTickCount();
    closer.join();
    form = nullptr;
    standin::Reset();  // lets the trickling answer go
    ASSERT_TRUE(closed);
    std::printf("[ measure  ] after the close the window hid in %lu ms and was gone in %lu ms\n",
                static_cast<unsigned long>(hidden - closeSent), static_cast<unsigned long>(gone - closeSent));
    EXPECT_LT(hidden - closeSent, 1500u) << "the close waited for the online playlists' requests";
}

}  // namespace
