// The music share dialog: when it refuses, the reports it sends when it opens, and the share
// pages it opens in the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_socket.h"
#include "msg_share_form.h"
#include "music_share_form.h"
#include "share_subject.h"
#include "share_test_support.h"
#include "standin_client.h"
#include "test_files.h"
#include "vela_deployment.h"

using namespace VelaUI;
using formtest::DialogScript;
using sharetest::RequestLines;

namespace {

// The MAC address that both the share report and the statistics report carry.
const char kMac[] = "00-1A-2B-3C-4D-5E";
const wchar_t kAccount[] = L"\x5F20\x4E09";  // 张三

// The title both share pages carry for sharetest::AwkwardTrack, percent-encoded UTF-8.
const char kEncodedTitle[] =
    "%E6%88%91%E6%AD%A3%E5%9C%A8%E6%94%B6%E5%90%AC%E9%9D%92%E5%B2%9A%E9%9F%B3%E4%B9%90%E7%9B%92%E6%8F%90%E4%BE"
    "%9B%E7%9A%84%22A%26B%20%22C%22%22%E7%9A%84%22%E6%99%B4%E5%A4%A9%20%231%22%EF%BC%8C%E4%B8%80%E8%B5%B7%E5%8E"
    "%BB%E5%90%AC%E5%90%AC%E5%90%A7%EF%BC%81%20";

// A host[:port] as the value of a query.
std::string EncodedHost(const char* host) {
    // Only ':' is encoded, as %3A. Every other character of the host is copied as it is.
    std::string out;
    for (const char* p = host; *p; ++p) out += *p == ':' ? std::string("%3A") : std::string(1, *p);
    return out;
}

// The track page of AwkwardTrack (id "9&1") as a query value: its own query value is encoded
// once, and the whole address once more.
std::string EncodedTrackPage() {
    // The id "9&1" becomes 9%261 inside the page address. Encoding the whole address again turns
    // its % into %25, which gives 9%25261.
    return "http%3A%2F%2F" + EncodedHost(VELA_WEB_HOST) + "%2Faudition%2Fflplayer.html%3Fsong%3D9%25261";
}

// A track is shared only when the state is playing or paused and the index lies inside the list.
// Every other state, and any index below 0 or at or past the size, gives nullptr.
TEST(ShareSubject, OnlyAPlayingOrPausedTrackAtAValidIndexIsShared) {
    const std::vector<TrackInfo> tracks(2);
    const std::vector<TrackInfo> none;
    struct Case {
        const char* what;
        const std::vector<TrackInfo>* tracks;
        int index;
        int state;
        const TrackInfo* expected;
    };
    const Case cases[] = {
        {"playing the first", &tracks, 0, kPlayStatePlaying, &tracks[0]},
        {"paused on the last", &tracks, 1, kPlayStatePaused, &tracks[1]},
        {"after an audition the index is -1", &tracks, -1, kPlayStatePlaying, nullptr},
        {"index past the end", &tracks, 2, kPlayStatePlaying, nullptr},
        {"stopped", &tracks, 0, 1, nullptr},
        {"idle", &tracks, 0, 8, nullptr},
        {"buffering", &tracks, 0, 9, nullptr},
        {"empty playlist", &none, 0, kPlayStatePlaying, nullptr},
    };
    // The result is compared as a pointer, so the function must return the list's own element, not
    // a copy.
    for (const Case& c : cases) EXPECT_EQ(CurrentTrackToShare(*c.tracks, c.index, c.state), c.expected) << c.what;
}

// Both pages carry the same encoded title and track page. The microblog page adds an appkey before
// the title, and the social page puts the link first.
TEST(SharePages, EveryQueryValueIsEncodedAndTheAddressIsOneArgument) {
    const TrackInfo track = sharetest::AwkwardTrack();
    EXPECT_EQ(MicroblogShareAddress(track.ArtistNameList, track.TrackName, track.TrackID),
              testfiles::Widen(std::string("http://") + VELA_MICROBLOG_HOST + "/share/share.php?appkey=" +
                               VELA_MICROBLOG_APPKEY + "&title=" + kEncodedTitle + "&url=" + EncodedTrackPage()));
    EXPECT_EQ(SocialShareAddress(track.ArtistNameList, track.TrackName, track.TrackID),
              testfiles::Widen(std::string("http://") + VELA_SOCIAL_HOST + "/share/buttonshare.do?link=" +
                               EncodedTrackPage() + "&title=" + kEncodedTitle));
    // The program path is already quoted and is kept as given. Only the address is wrapped in
    // quotes, as one more argument.
    EXPECT_EQ(BrowserCommandLine(L"\"C:\\Program Files\\b.exe\"", L"http://h/p?a=1"),
              L"\"C:\\Program Files\\b.exe\" \"http://h/p?a=1\"");
}

class MusicShareTest : public sharetest::ShareFormTest {};

// Refusals return -1 and show one message, owned by the owner window and carrying the same
// picture. When signed out, the sign-in message is shown even when no track plays.
TEST_F(MusicShareTest, RefusesWithoutSignInOrTrack) {
    const TrackInfo track = sharetest::AwkwardTrack();
    struct Case {
        const char* what;
        bool signedIn;
        const TrackInfo* track;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"signed out", false, &track, L"您还没有登录,请登录后再操作"},
        {"signed out, nothing plays", false, nullptr, L"您还没有登录,请登录后再操作"},
        {"nothing to share", true, nullptr, L"您现在没有可共享的信息"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript script;
        // The message box is dismissed with Esc.
        script.ThenDialog(DialogScript::PressEscape());
        script.Start();
        EXPECT_EQ(RunMusicShare(owner, c.signedIn, c.track, kMac, kAccount), -1);
        ASSERT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(script.Seen()[0].firstLine, c.text);
        EXPECT_EQ(script.Seen()[0].picture, L"res='331' restype='png'");
        EXPECT_EQ(script.Seen()[0].owner, owner);
    }
    EXPECT_TRUE(standin::Requests().empty()) << "no report for a share that did not happen";
}

// The reports go out whatever the statistics host does, and the dialog never waits for them: a
// host that answers each after 5 s (longer than a window may wait) still gets both whole.
TEST_F(MusicShareTest, OpeningReportsTheShareEvenWhenClosedAtOnceAndDoesNotWaitForTheHost) {
    // The same dialog is opened against a prompt host and against a host that delays every answer.
    const TrackInfo track = sharetest::AwkwardTrack();
    const struct {
        const char* what;
        const char* behaviour;  // of every request under the statistics host's two paths
    } hosts[] = {
        {"a prompt host", ""},
        {"a host that answers after 5 s", "delay%3D5000"},
    };
    // The user name as UTF-8, the track id encoded, the name in the ANSI code page (GBK) in quotes.
    const std::vector<std::string> shareReport{
        "GET /share/?method=add&MacAddress=00-1A-2B-3C-4D-5E&UserName=%E5%BC%A0%E4%B8%89"
        "&TrackID=9%261&TrackName=\"%C7%E7%CC%EC%20%231\" HTTP/1.1"};
    const std::vector<std::string> statReport{
        "GET /datasta/?TypeID=02&ModId=09&OperationID=001&MacAddress=00-1A-2B-3C-4D-5E"
        "&UserName=&ChannelNo=000&VersionNo=v0.9.0.9 HTTP/1.1"};
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.what);
        standin::Reset();
        for (const char* path : {"/share/", "/datasta/"}) {
            // The prompt host is left with its default behaviour. The slow host gets the delay
            // rule on both report paths.
            if (*host.behaviour != 0) {
                ASSERT_EQ(standin::Control("behave", std::string("prefix=") + path + "&b=" + host.behaviour), "ok");
            }
        }
        std::wstring label;
        DWORD shownAfterMs = 0;
        const DWORD began = ::GetTickCount();
        DialogScript script;
        // The callback records how long the dialog took to show, reads its label and closes it
        // with Esc.
        script.ThenDialog([&](VelaDialogForm& form, HWND hWnd) {
            shownAfterMs = ::GetTickCount() - began;
            label = form.GetManager().FindControlByName(L"LableSinger_Song")->GetText().GetData();
            formtest::PostKey(hWnd, VK_ESCAPE);
        });
        script.Start();
        EXPECT_EQ(RunMusicShare(owner, true, &track, kMac, kAccount), 0);
        ASSERT_TRUE(script.Finished());
        EXPECT_EQ(script.Seen()[0].owner, owner);
        // The label joins the artist list and the track name with "---".
        EXPECT_EQ(label, L"A&B \"C\"---\x6674\x5929 #1");
        EXPECT_LT(shownAfterMs, CHttpSocket::kShortExchangeLimitMs) << "the dialog waited for the statistics host";

        // Waits up to 30 s for both reports. The signed difference keeps the deadline check right
        // even if the tick count wraps.
        const DWORD reportsBy = ::GetTickCount() + 30000;
        while ((RequestLines("/share/").empty() || RequestLines("/datasta/").empty()) &&
               static_cast<LONG>(reportsBy - ::GetTickCount()) > 0) {
            ::Sleep(50);
        }
        EXPECT_EQ(RequestLines("/share/"), shareReport);
        EXPECT_EQ(RequestLines("/datasta/"), statReport);
        // An empty browser log shows that closing with Esc started no browser.
        EXPECT_TRUE(testfiles::ReadAll(browserProgram + L".log").empty());
    }
    standin::Reset();
}

TEST_F(MusicShareTest, ShareButtonsStartTheBrowserWithThePageAndClose) {
    const TrackInfo track = sharetest::AwkwardTrack();
    // The browser's log line begins with its quoted path, followed by an opening quote for the
    // address.
    const std::wstring quotedBrowser = L"\"" + browserProgram + L"\" \"";
    struct Case {
        const wchar_t* button;
        std::wstring address;
    };
    const Case cases[] = {
        {L"BtnShareSina", MicroblogShareAddress(track.ArtistNameList, track.TrackName, track.TrackID)},
        {L"BtnShareRenren", SocialShareAddress(track.ArtistNameList, track.TrackName, track.TrackID)},
    };
    size_t starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testfiles::Narrow(c.button));
        DialogScript script;
        script.ThenDialog(DialogScript::Click(c.button));
        script.Start();
        EXPECT_EQ(RunMusicShare(owner, true, &track, kMac, kAccount), 0);
        EXPECT_TRUE(script.Finished());
        // The start lines add up over the loop, so after the second button there are two.
        const std::vector<std::wstring> lines = BrowserStarts(++starts);
        ASSERT_EQ(lines.size(), starts);
        // The browser saw its own path and exactly one more argument: the whole page address.
        EXPECT_EQ(lines.back(), quotedBrowser + c.address + L"\"");
    }
    // One share report for each time the dialog was opened.
    EXPECT_EQ(RequestLines("/share/").size(), 2u);
}

// The SMS dialog is owned by the share dialog. After it is cancelled, the share dialog is shown
// again and is closed with Esc.
TEST_F(MusicShareTest, SmsDialogOpensOverTheShareDialogWhichStaysOpen) {
    const TrackInfo track = sharetest::AwkwardTrack();
    HWND shareDialog = nullptr;
    DialogScript script;
    script
        .ThenDialog([&shareDialog](VelaDialogForm& form, HWND hWnd) {
            shareDialog = hWnd;
            DialogScript::Click(L"BtnShareMsg")(form, hWnd);
        })
        .ThenDialog(DialogScript::Click(L"BtnCancel"))  // the SMS dialog
        .ThenDialogAgain(DialogScript::PressEscape());   // the share dialog again
    script.Start();
    EXPECT_EQ(RunMusicShare(owner, true, &track, kMac, kAccount), 0);
    ASSERT_TRUE(script.Finished());
    ASSERT_EQ(script.Seen().size(), 3u);
    EXPECT_EQ(script.Seen()[1].owner, shareDialog);
    // After the run both dialogs are gone and the owner is enabled again.
    EXPECT_FALSE(::IsWindow(shareDialog));
    EXPECT_TRUE(::IsWindowEnabled(owner));
}

// Each way of closing either dialog makes ShowDialog return 1.
TEST_F(MusicShareTest, CloseButtonsAndEscEndEitherDialogWithOne) {
    struct Case {
        const char* what;
        bool sms;
        DialogScript::Action ending;
    };
    const Case cases[] = {
        {"share: close button", false, DialogScript::Click(L"BtnClose")},
        {"share: Esc", false, DialogScript::PressEscape()},
        {"SMS: close button", true, DialogScript::Click(L"BtnClose")},
        {"SMS: cancel", true, DialogScript::Click(L"BtnCancel")},
        {"SMS: Esc", true, DialogScript::PressEscape()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VelaDialogForm* form = nullptr;
        if (c.sms) {
            form = new VelaMsgShareForm(L"MsgShare.xml");
        } else {
            auto* share = new VelaMusicShareForm(L"MusicShare.xml");
            // Only the share form gets data before it is shown. The SMS form is shown as it is
            // built.
            share->SetData(L"S", L"T", L"1", kMac);
            form = share;
        }
        DialogScript script;
        script.ThenDialog(c.ending);
        script.Start();
        EXPECT_EQ(VelaDialogForm::ShowDialog(form, owner), 1);
        EXPECT_TRUE(script.Finished());
    }
    // No way of closing the SMS dialog sends an SMS request.
    EXPECT_TRUE(RequestLines("/SendLenSms.aspx").empty());
}

}  // namespace
