// The real VelaMusic.exe kept running: hundreds of track changes, dialogs opened and closed,
// signing in and out again and again. What the process holds (kernel handles, windows, GDI
// objects, private bytes), read from outside, must stay flat once the first round has warmed it
// up: whatever grows with every action is a leak.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "login_credentials.h"
#include "main_messages.h"
#include "player_driver.h"
#include "player_session.h"
#include "standin_client.h"
#include "test_files.h"
#include "win_owners.h"

using namespace e2e;

namespace {

const std::vector<LayoutChange> kPlayBar = {{L"VLMyMusic", L"visible", L"true"}, {L"BtnPush", L"visible", L"false"}};

// The growth that the rounds after the warm-up may show without being a leak: generous, so that a
// busy machine (caches, a late worker) cannot fail the test, and far below what one object lost
// per action gives over the rounds.
const long long kHandleSlack = 60;
const long long kWindowSlack = 4;
const long long kGdiSlack = 60;
const long long kPrivateSlack = 48ll * 1024 * 1024;

// The growth from the first reading to the last is within the slack, for every count.
void ExpectFlat(const ProcessResources& first, const ProcessResources& last, const std::string& history) {
    ASSERT_GE(first.handles, 0) << history;
    ASSERT_GE(first.windows, 0) << history;
    ASSERT_GE(first.gdiObjects, 0) << history;
    ASSERT_GE(first.privateBytes, 0) << history;
    EXPECT_LE(last.handles - first.handles, kHandleSlack) << history;
    EXPECT_LE(last.windows - first.windows, kWindowSlack) << history;
    EXPECT_LE(last.gdiObjects - first.gdiObjects, kGdiSlack) << history;
    EXPECT_LE(last.privateBytes - first.privateBytes, kPrivateSlack) << history;
}

class LongRunE2ETest : public PlayerSessionTest {
protected:
    void SetUp() override { PrepareSession(L"longrun", {L"Set.ini", L"PLDefault", L"PLILike", L"Dmanage", L"data"}); }

    // Waits until the service was asked for more than `before` play URLs.
    bool WaitForPlayAfter(size_t before) {
        return WaitFor([&] { return PlayUrlRequests().size() > before; }, 20000);
    }

    // Reads what the player holds once its window has nothing left to paint (the round before has
    // waited for the service to be asked), and adds the reading to the history.
    ProcessResources Measure(const std::string& when) {
        WaitUntilPainted(main, 10000);
        const ProcessResources now = ReadProcessResources(player.Id());
        history += when + ": " + Describe(now) + "\n";
        return now;
    }

    // A dialog of the player (its class) comes, and goes when the key is pressed in it.
    void OpenAndEscape(const wchar_t* className, const std::function<void()>& open) {
        SCOPED_TRACE(testfiles::Narrow(className));
        open();
        HWND dialog = player.WaitForWindow(className);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntilPainted(dialog));
        PressKey(dialog, VK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));
    }

    // Set.ini and the password file say to remember the demo user's password and not to sign in
    // at start (one download at a time).
    static void RememberTheDemoAccount() {
        ASSERT_TRUE(testfiles::WriteAll(DataFile(L"Set.ini"), "[Option]\r\ng=1\r\n"));
        VelaUI::LoginSettings login;
        login.rememberPassword = true;
        login.account = L"demo";
        ASSERT_TRUE(VelaUI::WriteLoginSettings(testfiles::PlayerDataFolder(), login, true));
        ASSERT_TRUE(VelaUI::SaveRememberedPassword(testfiles::PlayerDataFolder(), L"demo123"));
    }

    // Does the rounds; what the process holds is read once the warm-up rounds are done, every
    // `every` rounds after and at the end, and must not grow from that first reading to the last.
    // A round that fails a check ends them.
    void ExpectFlatOver(int rounds, int warmUp, int every, const std::string& unit,
                        const std::function<void(int)>& round) {
        ProcessResources first;
        for (int i = 0; i < rounds; ++i) {
            SCOPED_TRACE(i);
            if (i == warmUp) first = Measure("after " + std::to_string(i) + " " + unit);
            if (i > warmUp && i % every == 0) Measure("after " + std::to_string(i) + " " + unit);
            round(i);
            if (HasFatalFailure()) return;
        }
        const ProcessResources last = Measure("after " + std::to_string(rounds) + " " + unit);
        RecordProperty("resources", history);
        ExpectFlat(first, last, history);
    }

    std::string history;
};

// The measure itself: handles, windows and GDI objects made in a process show in what is read
// of it from outside.
TEST_F(LongRunE2ETest, TheResourcesOfAProcessAreReadFromOutside) {
    const ProcessResources before = ReadProcessResources(::GetCurrentProcessId());
    std::vector<CScopedHandle> events;
    for (int i = 0; i < 50; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 200; ++i) brushes.push_back(::CreateSolidBrush(RGB(i, 0, 0)));
    std::vector<HWND> windows;
    for (int i = 0; i < 10; ++i) {
        windows.push_back(::CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    }
    std::vector<char> bytes(16 * 1024 * 1024, 1);
    const ProcessResources after = ReadProcessResources(::GetCurrentProcessId());
    for (HWND window : windows) ::DestroyWindow(window);
    for (HBRUSH brush : brushes) ::DeleteObject(brush);
    const std::string both = Describe(before) + " -> " + Describe(after);
    EXPECT_GE(after.handles - before.handles, 50) << both;
    // The first window of a thread may bring the thread's input-method window with it.
    EXPECT_GE(after.windows - before.windows, 10) << both;
    EXPECT_LE(after.windows - before.windows, 12) << both;
    EXPECT_GE(after.gdiObjects - before.gdiObjects, 200) << both;
    EXPECT_LT(after.gdiObjects - before.gdiObjects, 240) << both;
    EXPECT_GE(after.privateBytes - before.privateBytes, 15ll * 1024 * 1024) << both;
}

// Next, double-clicks, seeks, stop and play again: a few hundred track changes.
TEST_F(LongRunE2ETest, HundredsOfTrackChangesLeaveTheResourcesFlat) {
    ASSERT_TRUE(WritePlayListFile(DataFile(L"PLDefault"), {"1001", "1002", "1003", "1004", "1005"}));
    Start();
    Press(L"BtnPlayCircular");
    DoubleClickRow(5, 0);
    ASSERT_TRUE(WaitForPlayAfter(0));
    ExpectFlatOver(240, 40, 40, "changes", [&](int i) {
        const size_t before = PlayUrlRequests().size();
        switch (i % 8) {
        case 4:
            Press(L"BtnPlayPre");
            break;
        case 5:
            DoubleClickRow(5, i % 5);
            break;
        case 6:
            ClickSlider(L"SliderPlayProgress", 0.5);
            ASSERT_TRUE(WaitUntilPainted(main));
            Press(L"BtnPlayNext");
            break;
        case 7:
            Press(L"BtnPlayStop");
            ASSERT_TRUE(WaitUntilPainted(main));
            Press(L"BtnPlay");
            break;
        default:
            Press(L"BtnPlayNext");
            break;
        }
        ASSERT_TRUE(WaitForPlayAfter(before)) << history;
    });
}

// The options, about and share dialogs opened and closed, and signing in and out, again and
// again.
TEST_F(LongRunE2ETest, DialogsAndSignInsAgainAndAgainLeaveTheResourcesFlat) {
    ASSERT_TRUE(WritePlayListFile(DataFile(L"PLDefault"), {"1001", "1002"}));
    ASSERT_NO_FATAL_FAILURE(RememberTheDemoAccount());
    Start();
    Press(L"BtnPlayCircular");
    DoubleClickRow(2, 0);
    ASSERT_TRUE(WaitForPlayAfter(0));
    // A round costs about 8 s under Wine (each dialog's window is withdrawn slowly): a dozen
    // rounds show a leak of one object per round well within the margins below.
    ExpectFlatOver(12, 4, 5, "rounds", [&](int) {
        // Sign in with the remembered account.
        const size_t logins = standin::RequestsMatching("Sylk42.User.Login").size();
        ::PostMessageW(main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
        HWND dialog = player.WaitForWindow(L"VelaUI::VelaLoginForm");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitUntilPainted(dialog));
        PressKey(dialog, VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return standin::RequestsMatching("Sylk42.User.Login").size() > logins; }, 10000));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000));
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(main) != FALSE; }, 20000));
        // The share dialog for the playing track, the options and the about box.
        OpenAndEscape(L"VelaUI::VelaCloseSetForm",
                      [&] { ASSERT_TRUE(ClickControl(program, kMainLayout, main, L"BtnWantShare", kPlayBar)); });
        OpenAndEscape(L"VelaUI::VelaOptionForm", [&] { ::PostMessageW(main, VelaUI::WM_TRAYMENU_OPTIONS, 0, 0); });
        OpenAndEscape(L"VelaUI::VelaCloseSetForm", [&] { ::PostMessageW(main, VelaUI::WM_TRAYMENU_ABOUT, 0, 0); });
        // Sign out: the same menu item.
        const size_t logouts = standin::RequestsMatching("Logout").size();
        ::PostMessageW(main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return standin::RequestsMatching("Logout").size() > logouts; }, 10000));
        ASSERT_TRUE(WaitUntilPainted(main));
    });
}

// A second try in the same login dialog after the service failed the first: the failure is told,
// and the second try signs in.
TEST_F(LongRunE2ETest, ASignInThatFailedSucceedsAtTheNextTry) {
    ASSERT_NO_FATAL_FAILURE(RememberTheDemoAccount());
    Start();
    ASSERT_EQ(standin::Control("behave", "prefix=" + standin::Escape("/api/rest/?method=Sylk42.User.Login") +
                                             "&b=status%3D500"),
              "ok");
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
    HWND dialog = player.WaitForWindow(L"VelaUI::VelaLoginForm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntilPainted(dialog));
    PressKey(dialog, VK_RETURN);
    HWND tip = player.WaitForWindow(L"VelaUI::VelaCloseSetForm");
    ASSERT_NE(tip, nullptr) << "the failure was not told";
    ASSERT_TRUE(WaitUntilPainted(tip));
    PressKey(tip, VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(tip); }, 10000));
    ASSERT_TRUE(::IsWindow(dialog));
    standin::Reset();
    ASSERT_TRUE(WaitUntilPainted(dialog));
    PressKey(dialog, VK_RETURN);
    ASSERT_TRUE(WaitFor([] { return standin::RequestsMatching("Sylk42.User.Login").size() == 1; }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }, 10000)) << "the second try did not sign in";
    EXPECT_EQ(FindProcessWindow(player.Id(), L"VelaUI::VelaCloseSetForm"), nullptr);
    // Signed in: the same menu item now signs out.
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(main) != FALSE; }, 20000));
    ::PostMessageW(main, VelaUI::WM_TRAYMENU_LOGIN, 0, 0);
    EXPECT_TRUE(WaitFor([] { return !standin::RequestsMatching("Sylk42.User.Logout").empty(); }, 10000));
}

}  // namespace
