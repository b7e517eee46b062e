// Playback inside the main window in-process: the texts and states that the command thread's
// work shows, the current index of a playlist that never played, mute and the volume slider,
// the audition and web tracks that the page hands over, the command queue's hand-over and the
// engine at closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "failing_alloc.h"
#include "main_form_fixture.h"
#include "main_messages.h"
#include "player_forms_util.h"
#include "http_socket.h"
#include "rest_request.h"
#include "standin_catalogue.h"
#include "standin_client.h"
#include "test_files.h"
#include "track_info.h"
#include "vela_dialog.h"
#include "web_browser.h"
#include "web_test_support.h"

using namespace mainform;
using namespace VelaUI;

namespace {

TrackFields Track(const std::string& id, const std::string& name, const std::string& artist) {
    TrackFields t;
    t.texts[0] = id;
    t.texts[1] = name;
    t.texts[3] = artist;
    return t;
}

class PlaybackFormTest : public MainFormTest {
protected:
    std::wstring Title() { return Control(L"TextArtist_Sing")->GetText().GetData(); }

    // What the window showed while a test pumped (the state, the play URLs asked for, the title),
    // each change with its time since the test began: told when a check of a sequence fails.
    std::string timeline;
    const DWORD timelineStart = ::GetTickCount();
    void Note() {
        const std::wstring title = Title();
        const int state = form->GetPlayState();
        const size_t urls = standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl").size();
        if (title == m_notedTitle && state == m_notedState && urls == m_notedUrls) return;
        m_notedTitle = title;
        m_notedState = state;
        m_notedUrls = urls;
        timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: state " + std::to_string(state) +
                    ", play URLs " + std::to_string(urls) + ", " + testfiles::Narrow(title);
    }
    bool PumpNoting(const std::function<bool()>& condition, DWORD timeoutMs = 5000) {
        return PumpUntil(
            [&] {
                Note();
                return condition();
            },
            timeoutMs);
    }
    void PumpNoting(DWORD ms) {
        const DWORD start = ::GetTickCount();
        PumpNoting([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
    }

    // Pumps until the title shows text, keeping every text it showed meanwhile.
    bool WaitForTitle(const std::wstring& text, std::vector<std::wstring>& seen, DWORD timeoutMs = 15000) {
        return PumpUntil(
            [&] {
                const std::wstring now = Title();
                if (seen.empty() || seen.back() != now) seen.push_back(now);
                return now == text;
            },
            timeoutMs);
    }

    void PlayRow(int list, int row) {
        PlayerCommand command;
        command.code = kCommandPlayRow;
        command.clickedList = list;
        command.clickedRow = row;
        form->QueueCommand(command);
    }

    // The page's "TrackSelect" for an audition of the track.
    void Audition(const wchar_t* id, const wchar_t* name, const wchar_t* artist) {
        CWebBrowserBase* browser = form->GetWebBrowser();
        ASSERT_NE(browser, nullptr);
        webtest::AnnounceDocument(*browser, ClientPageUrl());
        webtest::Args args;
        args.Int(2).Text(id).Text(name).Text(artist).Text(L"").Int(0).Int(0).Int(1);
        ASSERT_EQ(webtest::CallExternal(browser, L"TrackSelect", args), S_OK);
    }

    // A default list of 晴天 alone, playing.
    void Play1001Alone() {
        testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦")}));
        Open();
        PlayRow(0, 0);
        std::vector<std::wstring> seen;
        ASSERT_TRUE(WaitForTitle(L"周杰伦---晴天", seen));
    }

    // The page's "add all" of an artist's tracks (12: 1002 and 1003), answered yes.
    void AddAllOfArtist(const std::wstring& artist) { AddAll(2, artist, "artistID=" + testfiles::Narrow(artist)); }

    // The page's "add all" of a list of the kind (2 an artist's, 3 a topic's, 4 a genre's),
    // answered yes; returns once the service was asked (a request holding asked).
    void AddAll(int kind, const std::wstring& id, const std::string& asked) {
        formtest::DialogScript ok;
        ok.ThenDialog(formtest::DialogScript::Click(L"BtnOK"));
        ok.Start();
        ASSERT_NE(form->GetWebBrowser(), nullptr);
        const size_t before = standin::RequestsMatching(asked).size();
        form->GetWebBrowser()->OnClientCall(2, kind, id);
        ASSERT_TRUE(PumpUntil([&] { return standin::RequestsMatching(asked).size() > before; }, 15000));
        EXPECT_TRUE(ok.Finished());
    }

    std::vector<std::string> PlayUrlIds() {
        std::vector<std::string> ids;
        for (const std::string& request : standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl")) {
            const size_t at = request.find("ProductID=");
            if (at != std::string::npos) ids.push_back(request.substr(at + 10, 4));
        }
        return ids;
    }

    // The service's answers to one track's play-URL request misbehave, every time.
    void PlayUrlBehaves(const std::wstring& id, const std::string& behaviour) {
        const std::string url = BuildRestByProductId(RestMethod::GetTrackPlayUrl, id).url;
        standin::Request("POST", "/_ctl/behave?prefix=" + standin::Escape(url.substr(url.find("/api/rest/"))) +
                                     "&b=" + standin::Escape(behaviour));
    }

    // What the window showed while a test watched: every title, and whether the failed state came
    // after another one.
    struct Watched {
        std::vector<std::wstring> titles;
        bool otherState = false;
        bool failedState = false;
        bool Showed(const wchar_t* text) const {
            return std::any_of(titles.begin(), titles.end(),
                               [&](const std::wstring& title) { return title.find(text) != std::wstring::npos; });
        }
        // A track failed ("打开…失败,尝试下一首" and the like).
        bool ShowsATrackFailure() const { return failedState || Showed(L"失败"); }
        // A list of the page's could not be had.
        bool ShowsAListFailure() const { return Showed(L"未能获取歌曲列表"); }
    };
    bool PumpWatching(const std::function<bool()>& condition, Watched& watched, DWORD timeoutMs) {
        return PumpNoting(
            [&] {
                const std::wstring now = Title();
                if (watched.titles.empty() || watched.titles.back() != now) watched.titles.push_back(now);
                if (form->GetPlayState() != 8) {
                    watched.otherState = true;
                } else if (watched.otherState) {
                    watched.failedState = true;
                }
                return condition();
            },
            timeoutMs);
    }

    std::wstring m_notedTitle;
    int m_notedState = -1;
    size_t m_notedUrls = 0;

    std::vector<std::wstring> DefaultListIds() {
        VelaMainForm::SharedGuard guard(form->SharedLock());
        std::vector<std::wstring> ids;
        for (const TrackInfo& track : form->GetPlayList(0)->tracks) ids.push_back(track.TrackID);
        return ids;
    }
};

TEST_F(PlaybackFormTest, AnUnplayableTrackSaysSoAndTheNextOnePlays) {
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1099", "坏歌", "青岚乐队"), Track("1001", "晴天", "周杰伦")}));
    Open();
    PlayRow(0, 0);
    std::vector<std::wstring> seen;
    ASSERT_TRUE(WaitForTitle(L"周杰伦---晴天", seen)) << testfiles::Narrow(Title());
    EXPECT_NE(std::find(seen.begin(), seen.end(), L"打开坏歌失败,尝试下一首"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), L"加载中,请稍候..."), seen.end());
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }));
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 1);
    // The engine's report of the start can come before the command thread's changes to the
    // window, which follow it.
    EXPECT_TRUE(PumpUntil([&] { return Control(L"BtnILike")->IsEnabled(); }));
    // The stop button: the stopped state, index 0, the idle title.
    Click(L"BtnPlayStop");
    seen.clear();
    EXPECT_TRUE(WaitForTitle(L"青岚音乐，精彩生活", seen));
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 1; }));
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 0);
}

TEST_F(PlaybackFormTest, TheFirstPlayTakesTheFirstTrackAndPauseResumeKeepTheTitle) {
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1003", "So What", "Miles Davis"), Track("1001", "晴天", "周杰伦")}));
    Open();
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, -1);  // nothing played yet
    EXPECT_EQ(form->GetPlayState(), 8);
    Click(L"BtnPlay");
    std::vector<std::wstring> seen;
    ASSERT_TRUE(WaitForTitle(L"Miles Davis---So What", seen));
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }));
    Click(L"BtnPlay");
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 2; }));
    Click(L"BtnPlay");
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }));
    seen.clear();
    EXPECT_TRUE(WaitForTitle(L"Miles Davis---So What", seen));
    // The position slider follows the item: its maximum is the duration in milliseconds.
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->GetMaxValue(), 8000, 200);
    EXPECT_TRUE(PumpUntil([&] { return slider->GetValue() > 0; }));
}

TEST_F(PlaybackFormTest, ALocalTrackPlaysFromItsFolderAndFileName) {
    // The stand-in's own file of 1004 (240 s), kept on this computer: no play URL is asked for.
    TrackFields local = Track("1004", "长夜", "青岚乐队");
    local.texts[11] = testfiles::Narrow(testfiles::FromUnixPath(VELA_BIN_DIR "/../standin/files"));
    local.texts[12] = "1004.mp3";
    local.local = true;
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({local}));
    Open();
    PlayRow(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }, 15000));
    // The title and the slider follow the engine's report of the start.
    std::vector<std::wstring> seen;
    EXPECT_TRUE(WaitForTitle(L"青岚乐队---长夜", seen)) << testfiles::Narrow(Title());
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->GetMaxValue(), 240000, 500);  // past what 16 bits of a slider could say
}

TEST_F(PlaybackFormTest, MuteAndUnmuteGiveTheSliderItsValueBack) {
    Open();
    auto* volume = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderVol"));
    ASSERT_NE(volume, nullptr);
    volume->SetValue(37);
    Click(L"BtnSound");
    EXPECT_EQ(volume->GetValue(), 0);
    Click(L"BtnSound");
    EXPECT_EQ(volume->GetValue(), 37);
}

TEST_F(PlaybackFormTest, TracksAddedByThePageGetTheirRowsInTheShownList) {
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦")}));
    Open();
    Click(L"BtnTabMyMusic");
    ASSERT_EQ(List(L"ListPlayList")->GetCount(), 1);
    TrackInfo added;
    added.TrackID = L"1002";
    added.TrackName = L"Blue in Green";
    added.IsDownloading = true;
    WebTrackList.assign(1, added);
    ::PostMessageW(hWnd, WM_WEB_ADD_TRACKS, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return List(L"ListPlayList")->GetCount() == 2; }));
    EXPECT_EQ(Cell(1, 0), L"2.Blue in Green");
    EXPECT_FALSE(form->GetPlayList(0)->tracks[1].IsDownloading);
    EXPECT_FALSE(WebTrackList[0].IsDownloading);
    WebTrackList.clear();
}

// Play with nothing to play leaves the title alone; an audition opens the URL that was asked for
// its own track; a failed audition says so; a web list of no known kind changes nothing.
TEST_F(PlaybackFormTest, TitlesSayWhatHappenedAndAnAuditionOpensItsOwnTrack) {
    standin::Reset();
    Open();
    const std::wstring idle = Title();
    Click(L"BtnPlay");
    Pump(500);
    EXPECT_EQ(Title(), idle);
    EXPECT_EQ(form->GetPlayState(), 8);

    Audition(L"1002", L"Blue in Green", L"Miles Davis");
    {
        // A play request of the command thread replaces the reply before the window reads the
        // page's message.
        RestReplyLock hold(RestReply::PlayUrl);
        RestGetByProductId(RestReply::PlayUrl, RestMethod::GetTrackPlayUrl, L"1003");
    }
    std::vector<std::wstring> seen;
    ASSERT_TRUE(WaitForTitle(L"Miles Davis---Blue in Green", seen)) << testfiles::Narrow(Title());
    ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }));
    EXPECT_FALSE(standin::RequestsMatching("GET /files/1002.mp3").empty());
    EXPECT_TRUE(standin::RequestsMatching("GET /files/1003.mp3").empty());

    {
        formtest::DialogScript answer;
        answer.ThenDialog(formtest::DialogScript::Click(L"BtnOK"));
        answer.Start();
        ::PostMessageW(hWnd, WM_WEB_ADD_ALL_2, 0, 9);
        Pump(1000);
        EXPECT_TRUE(answer.Seen().empty());
    }
    EXPECT_EQ(Title(), L"Miles Davis---Blue in Green");
    EXPECT_EQ(form->GetPlayState(), 3);

    standin::Request("POST", "/_ctl/behave?prefix=/api/rest/&b=status%3D500&count=1");
    Audition(L"1001", L"晴天", L"周杰伦");
    seen.clear();
    EXPECT_TRUE(WaitForTitle(L"打开晴天失败", seen)) << testfiles::Narrow(Title());
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 8; }));
}

// "Add all" whose request brings no tracks keeps the default list and what plays, and says so.
TEST_F(PlaybackFormTest, AddAllWithoutTracksFromTheServiceKeepsTheDefaultList) {
    standin::Reset();
    ASSERT_NO_FATAL_FAILURE(Play1001Alone());
    std::vector<std::wstring> seen;
    standin::Request("POST", "/_ctl/behave?prefix=/api/rest/&b=status%3D500&count=1");
    formtest::DialogScript ok;
    ok.ThenDialog(formtest::DialogScript::Click(L"BtnOK"));
    ok.Start();
    ::PostMessageW(hWnd, WM_WEB_ADD_ALL_2, 0, 2);
    seen.clear();
    EXPECT_TRUE(WaitForTitle(L"未能获取歌曲列表,默认列表未改变", seen)) << testfiles::Narrow(Title());
    EXPECT_TRUE(ok.Finished());
    EXPECT_EQ(standin::RequestsMatching("method=Sylk42.Track.GetByArtistID&").size(), 1u);
    EXPECT_EQ(DefaultListIds(), std::vector<std::wstring>{L"1001"});
    EXPECT_EQ(form->GetPlayState(), 3);
}

// A second Next queued while the command thread wakes for the first takes its place: the list
// moves on once, and the second wake-up finds nothing more to run.
TEST_F(PlaybackFormTest, ACommandQueuedAsTheThreadWakesRunsOnce) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"),
                        PlayListFile({Track("1001", "One", "A"), Track("1002", "Two", "B"), Track("1003", "Three", "C")}));
    Open();
    PlayerCommand next;
    next.code = kCommandNext;
    {
        VelaMainForm::SharedGuard hold(form->SharedLock());
        form->QueueCommand(next);  // the thread wakes and waits for the lock to read it
        ::Sleep(300);
        form->QueueCommand(next);
    }
    ASSERT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3; }, 15000)) << timeline;
    PumpNoting(1500);
    EXPECT_EQ(standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl").size(), 1u) << timeline;
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 0);
}

// A play request whose answer trickles in does not hold up the close: the close tells the
// command thread to end, which ends its request, and the answer that was on its way opens nothing.
TEST_F(PlaybackFormTest, ClosingWhileAPlayRequestTricklesDoesNotWaitForIt) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦")}));
    Open();
    // The answer, header and all, a byte every 500 ms: a couple of minutes.
    standin::Request("POST", "/_ctl/behave?prefix=/api/rest/&b=trickle%3D500&count=1");
    PlayRow(0, 0);
    ASSERT_TRUE(PumpUntil([] { return !standin::RequestsMatching("Sylk42.Track.GetTrackPlayUrl").empty(); }));
    const DWORD start = ::GetTickCount();
    CloseWith(WM_CLOSE);
    // The hide alone takes Wine some 2 s here (it waits for a window manager); the request's own
    // limit would have held the close twice as long.
    EXPECT_LT(::GetTickCount() - start, CHttpSocket::kShortExchangeLimitMs) << "the close waited for the play request";
    Pump(1000);
    EXPECT_TRUE(standin::RequestsMatching("GET /files/1001.mp3").empty());
}

// The play URL of a track does not come (its server is silent): the user's next command, which
// ends that track, does not wait behind the request. It runs at once; the silent track is not
// counted as failed (no failure shown, no move to another track).
TEST_F(PlaybackFormTest, AUsersCommandDoesNotWaitBehindASilentPlayUrlRequest) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1003", "So What", "Miles Davis"),
                                                              Track("1002", "Blue in Green", "Miles Davis")}));
    PlayUrlBehaves(L"1001", "delay=30000");
    Open();
    struct Case {
        const char* what;
        std::function<void()> command;
        std::wstring title;                // shown once the command has run
        int state;                         // then
        int index;                         // the current index then
        std::vector<std::string> playUrls;  // asked for, from the silent track's on
        bool listFails;                    // the command's own list could not be had
    } cases[] = {
        {"double-click on another row", [&] { PlayRow(0, 2); }, L"Miles Davis---Blue in Green", 3, 2, {"1001", "1002"},
         false},
        {"next", [&] { Click(L"BtnPlayNext"); }, L"Miles Davis---So What", 3, 1, {"1001", "1003"}, false},
        // The list fails: it says so, the default list stays, and nothing plays (the silent
        // track was given up, the one before it ended by the double-click).
        {"add all, the list fails",
         [&] {
             standin::Request("POST", "/_ctl/behave?count=1&prefix=" +
                                          standin::Escape("/api/rest/?method=Sylk42.Track.GetByArtistID&") +
                                          "&b=status%3D500");
             AddAllOfArtist(L"13");
         },
         L"未能获取歌曲列表,默认列表未改变", 1, 0, {"1001"}, true},
        {"stop", [&] { Click(L"BtnPlayStop"); }, L"青岚音乐，精彩生活", 1, 0, {"1001"}, false},
        // Artist 12's tracks (1002, 1003) replace the default list.
        {"add all", [&] { AddAllOfArtist(L"12"); }, L"Miles Davis---Blue in Green", 3, 0, {"1001", "1002"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = PlayUrlIds().size();
        PlayRow(0, 0);
        ASSERT_TRUE(PumpNoting([&] { return PlayUrlIds().size() > before; }, 15000)) << timeline;
        PumpNoting(500);  // the request waits for the silent server now
        const DWORD queued = ::GetTickCount();
        timeline += "\n  +" + std::to_string(queued - timelineStart) + " ms: " + c.what;
        c.command();
        Watched watched;
        EXPECT_TRUE(PumpWatching([&] { return Title() == c.title && form->GetPlayState() == c.state; }, watched, 30000))
            << timeline;
        const DWORD ran = ::GetTickCount() - queued;
        std::printf("[ give way ] %s: done after %lu ms\n", c.what, ran);
        // Well before the silent request's own limit (12 s), with room for a busy machine (and for
        // the question that "add all" asks first).
        EXPECT_LT(ran, CHttpSocket::kStallLimitMs * 2 / 3) << timeline;
        PumpWatching([] { return false; }, watched, 1500);
        EXPECT_FALSE(watched.ShowsATrackFailure()) << timeline;
        EXPECT_EQ(watched.ShowsAListFailure(), c.listFails) << timeline;
        EXPECT_EQ(Title(), c.title) << timeline;
        EXPECT_EQ(form->GetPlayState(), c.state) << timeline;
        EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, c.index) << timeline;
        const std::vector<std::string> ids = PlayUrlIds();
        EXPECT_EQ(std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()), c.playUrls)
            << timeline;
    }
}

// "Add all" whose list does not come (its server is silent) gives way to a double-click on a row
// as a play request does: the row plays at once, the default list stays as it was, and the list's
// request that was given up is not reported as a failure.
TEST_F(PlaybackFormTest, AWebListWhoseServerIsSilentGivesWayToADoubleClick) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1003", "So What", "Miles Davis")}));
    Open();
    PlayRow(0, 0);
    ASSERT_TRUE(PumpNoting([&] { return Title() == L"周杰伦---晴天" && form->GetPlayState() == 3; }, 15000)) << timeline;
    standin::Request("POST", "/_ctl/behave?prefix=" + standin::Escape("/api/rest/?method=Sylk42.Track.GetByArtistID&") +
                                 "&b=delay%3D30000");
    ASSERT_NO_FATAL_FAILURE(AddAllOfArtist(L"12"));
    PumpNoting(500);  // the request waits for the silent server now
    // The row's own play URL takes a second: whatever the list's end showed stays that long.
    PlayUrlBehaves(L"1003", "delay=1000");
    const DWORD queued = ::GetTickCount();
    PlayRow(0, 1);
    Watched watched;
    EXPECT_TRUE(PumpWatching([&] { return Title() == L"Miles Davis---So What" && form->GetPlayState() == 3; }, watched,
                             30000))
        << timeline;
    const DWORD ran = ::GetTickCount() - queued;
    std::printf("[ give way ] a double-click after add all: done after %lu ms\n", ran);
    EXPECT_LT(ran, CHttpSocket::kStallLimitMs * 2 / 3) << timeline;
    PumpWatching([] { return false; }, watched, 1500);
    EXPECT_FALSE(watched.ShowsATrackFailure()) << timeline;
    EXPECT_FALSE(watched.ShowsAListFailure()) << timeline;
    EXPECT_EQ(DefaultListIds(), (std::vector<std::wstring>{L"1001", L"1003"}));
    EXPECT_EQ(PlayUrlIds(), (std::vector<std::string>{"1001", "1003"})) << timeline;
    EXPECT_EQ(form->GetPlayState(), 3);
}

// The page's audition while the command thread's play request for another track gets its answer
// a byte a second: the window, which asks for the audition's URL through the same reply file, does
// not wait behind that request. The audition plays; the request that gave way for it shows nothing
// (no failure, no move to another track) and opens nothing.
TEST_F(PlaybackFormTest, ThePagesAuditionDoesNotWaitBehindATricklingPlayRequest) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1003", "So What", "Miles Davis")}));
    PlayUrlBehaves(L"1001", "trickle=1000");
    Open();
    PlayRow(0, 0);
    ASSERT_TRUE(PumpNoting([&] { return !PlayUrlIds().empty(); }, 15000)) << timeline;
    PumpNoting(500);  // the request waits for its answer's bytes now
    DWORD waited = 0;
    {
        // Should the window wait behind the request, the stand-in's reset ends the trickle.
        standin::ResetUnlessDoneWithin letGo(20000);
        const DWORD began = ::GetTickCount();
        ASSERT_NO_FATAL_FAILURE(Audition(L"1002", L"Blue in Green", L"Miles Davis"));
        waited = ::GetTickCount() - began;
        EXPECT_FALSE(letGo.Fired()) << "the window waited until the stand-in was reset";
    }
    timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: the audition's call returned";
    std::printf("[ reply    ] the page's audition held the window %lu ms\n", waited);
    EXPECT_LT(waited, 2000u) << "the window waited behind the command thread's request";
    Watched watched;
    EXPECT_TRUE(PumpWatching([&] { return Title() == L"Miles Davis---Blue in Green" && form->GetPlayState() == 3; },
                             watched, 15000))
        << timeline;
    PumpWatching([] { return false; }, watched, 1500);
    EXPECT_FALSE(watched.ShowsATrackFailure()) << timeline;
    EXPECT_EQ(Title(), L"Miles Davis---Blue in Green") << timeline;
    EXPECT_EQ(form->GetPlayState(), 3);
    // The request that gave way may have been made again before the audition's command came.
    const std::vector<std::string> ids = PlayUrlIds();
    ASSERT_GE(ids.size(), 2u) << timeline;
    EXPECT_EQ(ids[0], "1001");
    EXPECT_EQ(ids[1], "1002");
    for (size_t i = 2; i < ids.size(); ++i) EXPECT_EQ(ids[i], "1001") << timeline;
    EXPECT_TRUE(standin::RequestsMatching("GET /files/1001.mp3").empty());
    EXPECT_FALSE(standin::RequestsMatching("GET /files/1002.mp3").empty());
}

// The same silent server with no command after it: the request ends at its stall limit, the
// track counts as failed, and the next one plays.
TEST_F(PlaybackFormTest, ASilentPlayUrlRequestAloneEndsAtItsLimitAndTheNextTrackPlays) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1002", "Blue in Green", "Miles Davis")}));
    PlayUrlBehaves(L"1001", "delay=30000");
    Open();
    PlayRow(0, 0);
    ASSERT_TRUE(PumpNoting([&] { return !PlayUrlIds().empty(); }, 15000)) << timeline;
    const DWORD asked = ::GetTickCount();
    Watched watched;
    EXPECT_TRUE(PumpWatching([&] { return watched.ShowsATrackFailure(); }, watched, 30000)) << timeline;
    const DWORD failedAfter = ::GetTickCount() - asked;
    std::printf("[ give way ] alone: the silent track failed after %lu ms\n", failedAfter);
    EXPECT_GE(failedAfter + 1000, CHttpSocket::kStallLimitMs) << "given up with no command waiting";
    EXPECT_LT(failedAfter, CHttpSocket::kStallLimitMs + 6000);
    EXPECT_TRUE(PumpWatching([&] { return Title() == L"Miles Davis---Blue in Green" && form->GetPlayState() == 3; },
                             watched, 15000))
        << timeline;
    EXPECT_NE(std::find(watched.titles.begin(), watched.titles.end(), L"打开晴天失败,尝试下一首"), watched.titles.end())
        << timeline;
    EXPECT_EQ(PlayUrlIds(), (std::vector<std::string>{"1001", "1002"})) << timeline;
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 1);
}

// Messages that any program on the desktop can post carry no pointer the window follows: the
// time text is the window's own, from the position and the engine's duration, and "add all"
// takes its list from what the page asked for.
TEST_F(PlaybackFormTest, PlayerMessagesFromOutsideCarryNoPointerItFollows) {
    Open();
    const std::wstring forgedText = L"forged";
    ::SendMessageW(hWnd, WM_PLAYER_PROGRESS, 0, 65000);
    ::SendMessageW(hWnd, WM_PLAYER_PROGRESS, 1, reinterpret_cast<LPARAM>(forgedText.c_str()));
    EXPECT_STREQ(Control(L"LablePlayTime")->GetText().GetData(), L"01:05 / 00:00");

    // Every question is answered yes.
    int asked = 0;
    HWND answered = nullptr;
    Script answer({[&] {
        HWND tip = FindThreadWindow(L"VelaUI::VelaCloseSetForm");
        if (tip != nullptr && tip != answered) {
            answered = tip;
            ++asked;
            ClickControl(tip, FormOf<VelaDialogForm>(tip)->GetManager(), L"BtnOK");
        }
        return false;
    }});
    ASSERT_NE(form->GetWebBrowser(), nullptr);
    std::unique_ptr<std::wstring> forgedId(new std::wstring(L"66"));
    ::PostMessageW(hWnd, WM_WEB_ADD_ALL, reinterpret_cast<WPARAM>(forgedId.get()), 2);
    form->GetWebBrowser()->OnClientCall(2, 2, L"12");  // the page asks for artist 12's tracks
    EXPECT_TRUE(PumpUntil([] { return !standin::RequestsMatching("artistID=12").empty(); }, 15000));
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(hWnd) != FALSE; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(standin::RequestsMatching("artistID=66").empty());
}

// The track that plays ends while the service is asked for a list the page chose: its end moves
// nothing on while the list may replace it. When the list comes, its first track plays, and
// plays on; when it does not come, the ended track moves on after all, as the play mode says.
TEST_F(PlaybackFormTest, AnEndWhileAWebListIsAskedForMovesOnOnlyWhenTheListFails) {
    standin::Reset();
    ASSERT_NO_FATAL_FAILURE(Play1001Alone());
    struct Case {
        const char* what;
        const wchar_t* artist;
        const char* reply;  // how the list's request is answered
        std::vector<std::string> plays;
        std::wstring title;
    } cases[] = {
        // 1002 and 1003 replace the default list.
        {"the list comes", L"12", "delay=3000", {"1001", "1002"}, L"Miles Davis---Blue in Green"},
        // The default list stays 1002, 1003: the end of 1002 moves on to 1003.
        {"the list fails", L"13", "delay=3000;status=500", {"1001", "1002", "1003"}, L"Miles Davis---So What"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3; }, 15000)) << timeline;
        standin::Request("POST", "/_ctl/behave?prefix=/api/rest/&count=1&b=" + standin::Escape(c.reply));
        AddAllOfArtist(c.artist);
        // The end of the track that plays, reported while the list's request is on its way.
        ::PostMessageW(hWnd, WM_PLAYER_STATE, 12, 12);
        timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: the end is reported";
        EXPECT_TRUE(PumpNoting([&] { return Title() == c.title; }, 15000)) << timeline;
        EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3; })) << timeline;
        PumpNoting(2000);
        EXPECT_EQ(PlayUrlIds(), c.plays) << timeline;
        EXPECT_EQ(Title(), c.title);
    }
}

// "Add all" of a topic of 150 tracks whose reply (35 KB) comes at 6 KB/s, six seconds: the
// command thread asks for it on its own, so the reply is taken whole however long it takes to
// come, and the list's first track plays.
TEST_F(PlaybackFormTest, AWebListWhoseLongReplyComesSlowlyPlaysItsFirstTrack) {
    standin::Reset();
    for (int i = 0; i < 150; ++i) {
        standin::Track track;
        track.id = std::to_string(7000 + i);
        track.name = "Slow Topic Track " + track.id;
        track.artists = "Topic Artist";
        track.artistIds = "7777";
        track.album = "A Slow Topic Album Of Tracks";
        track.albumId = "7700";
        track.topics = "77";
        track.play = "/files/1002.mp3";
        standin::SetTrack(track);
    }
    const std::string method = "method=Sylk42.Track.GetByTopicID&";
    const std::string url = BuildRestByProductId(RestMethod::GetByTopicID, L"77").url;
    const standin::Reply reply = standin::Request("GET", url.substr(url.find("/api/rest/")));
    ASSERT_EQ(reply.body.size() / 1000, 35u) << "not the reply that the test means";
    Open();
    standin::Request("POST", "/_ctl/behave?count=1&prefix=" + standin::Escape("/api/rest/?" + method) + "&b=slow%3D6000");
    const DWORD began = ::GetTickCount();
    ASSERT_NO_FATAL_FAILURE(AddAll(3, L"77", method));
    EXPECT_TRUE(PumpNoting([&] { return Title() == L"Topic Artist---Slow Topic Track 7000"; }, 30000)) << timeline;
    EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3; }, 15000)) << timeline;
    std::printf("[ web list ] the first track of the slow list played after %lu ms\n", ::GetTickCount() - began);
    EXPECT_EQ(PlayUrlIds(), std::vector<std::string>{"7000"}) << timeline;
    VelaMainForm::SharedGuard guard(form->SharedLock());
    EXPECT_EQ(form->GetPlayList(0)->tracks.size(), 150u);
}

// A command that fails with an exception ends as failed: the player shows that it stopped, and
// the next command plays as usual.
TEST_F(PlaybackFormTest, ACommandThatThrowsEndsAsFailedAndTheNextOnePlays) {
    standin::Reset();
    TrackFields odd = Track("1003", "So What", "Miles Davis");
    odd.texts[13] = std::string(3001, 'u');  // FileURL: copied, in a block of its own size, when it is to play
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({odd, Track("1001", "晴天", "周杰伦")}));
    Open();
    failingalloc::FailNextOnAnyThread((3001 + 1) * sizeof(wchar_t));
    PlayRow(0, 0);
    std::vector<std::wstring> seen;
    EXPECT_TRUE(WaitForTitle(L"播放失败", seen)) << testfiles::Narrow(Title());
    EXPECT_TRUE(failingalloc::HasFailed());
    failingalloc::Disarm();
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 1; }));
    PlayRow(0, 1);
    seen.clear();
    EXPECT_TRUE(WaitForTitle(L"周杰伦---晴天", seen)) << testfiles::Narrow(Title());
    EXPECT_TRUE(PumpUntil([&] { return form->GetPlayState() == 3; }));
}

// "收藏" adds the track that plays. The stop button makes the list's first track the one that
// Play begins with, but no track is current then: with nothing played before, or after a track.
TEST_F(PlaybackFormTest, FavouritesAfterTheStopButtonAddNothing) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"), Track("1003", "So What", "Miles Davis")}));
    Open();
    auto stop = [&] {
        Click(L"BtnPlayStop");
        std::vector<std::wstring> seen;
        ASSERT_TRUE(WaitForTitle(L"青岚音乐，精彩生活", seen));
        ASSERT_TRUE(PumpUntil([&] { return form->GetPlayState() == 1; }));
        EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 0);
    };
    auto favourites = [&] {
        VelaMainForm::SharedGuard guard(form->SharedLock());
        std::vector<std::wstring> ids;
        for (const TrackInfo& track : form->GetPlayList(1)->tracks) ids.push_back(track.TrackID);
        return ids;
    };
    stop();  // nothing has played
    Click(L"BtnILike");
    EXPECT_TRUE(favourites().empty());

    PlayRow(0, 1);
    std::vector<std::wstring> seen;
    ASSERT_TRUE(WaitForTitle(L"Miles Davis---So What", seen));
    stop();
    Click(L"BtnILike");
    EXPECT_TRUE(favourites().empty());

    PlayRow(0, 1);  // a track that plays again is current
    seen.clear();
    ASSERT_TRUE(WaitForTitle(L"Miles Davis---So What", seen));
    ASSERT_TRUE(PumpUntil([&] { return Control(L"BtnILike")->IsEnabled(); }));
    Click(L"BtnILike");
    EXPECT_EQ(favourites(), std::vector<std::wstring>{L"1003"});
}

// A click on the position slider: until the engine plays from there, a report of the position
// it played before (one that was on its way) does not move the slider back.
TEST_F(PlaybackFormTest, AReportOfThePositionBeforeASeekLeavesTheSliderWhereItWasPut) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1003", "So What", "Miles Davis")}));
    Open();
    PlayRow(0, 0);
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return slider->GetValue() >= 500; }, 15000));
    {
        // The seek waits in the queue meanwhile: the command thread cannot take it.
        VelaMainForm::SharedGuard hold(form->SharedLock());
        slider->SetValue(6000);
        form->GetManager().SendNotify(slider, L"valuechanged");
        ::SendMessageW(hWnd, WM_PLAYER_PROGRESS, 0, 700);
        EXPECT_EQ(slider->GetValue(), 6000);
    }
    EXPECT_TRUE(PumpUntil([&] { return slider->GetValue() > 6100; }, 5000)) << slider->GetValue();
    EXPECT_GE(slider->GetValue(), 6000);
}


// Commands given one right after the other, and reports of the engine that arrive after the
// command that ends their item: every command takes effect in the order given, and a report of
// an ended item moves nothing.
class CommandOrderTest : public PlaybackFormTest {
protected:
    // Three tracks, the first playing.
    void PlayFirstOfThree() {
        standin::Reset();
        testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"),
                                                                  Track("1002", "Blue in Green", "Miles Davis"),
                                                                  Track("1003", "So What", "Miles Davis")}));
        Open();
        PlayRow(0, 0);
        ASSERT_TRUE(PumpNoting([&] { return Title() == L"周杰伦---晴天" && form->GetPlayState() == 3; }, 15000))
            << timeline;
    }

    // Next, and pumps until its play URL has been asked for (the service answers it slowly).
    void NextWhileItsUrlIsAskedFor() {
        PlayUrlBehaves(L"1002", "delay=1500");
        const size_t before = PlayUrlIds().size();
        Click(L"BtnPlayNext");
        ASSERT_TRUE(PumpNoting([&] { return PlayUrlIds().size() > before; }, 15000)) << timeline;
    }

    // The engine's reports of the item that played, late: its start, then its end.
    void LateReportsOfThePlayingItem() {
        ::PostMessageW(hWnd, WM_PLAYER_STATE, 3, 3);
        ::PostMessageW(hWnd, WM_PLAYER_STATE, 12, 12);
        timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: late reports posted";
    }
};

TEST_F(CommandOrderTest, StopThenPlayGivenTogetherWhileTheNextTrackOpensPlays) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    ASSERT_NO_FATAL_FAILURE(NextWhileItsUrlIsAskedFor());
    // A quick hand, or a busy machine that delivers both at once: neither has run when the other
    // comes.
    {
        VelaMainForm::SharedGuard hold(form->SharedLock());
        Click(L"BtnPlayStop");
        Click(L"BtnPlay");
    }
    timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: stop, play";
    // The stop leaves the list at its first track, where the play begins.
    EXPECT_TRUE(PumpNoting(
        [&] { return PlayUrlIds().size() == 3 && form->GetPlayState() == 3 && Title() == L"周杰伦---晴天"; }, 20000))
        << timeline;
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 0) << timeline;
    EXPECT_EQ(PlayUrlIds(), (std::vector<std::string>{"1001", "1002", "1001"})) << timeline;
}

TEST_F(CommandOrderTest, LateReportsOfTheItemAStopEndsStartNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    const size_t asked = PlayUrlIds().size();
    Click(L"BtnPlayStop");
    LateReportsOfThePlayingItem();
    EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 1 && Title() == L"青岚音乐，精彩生活"; }, 15000))
        << timeline;
    PumpNoting(1500);  // an unasked Next would ask for the next track's URL by now
    EXPECT_EQ(PlayUrlIds().size(), asked) << timeline;
    EXPECT_EQ(form->GetPlayState(), 1) << timeline;
}

TEST_F(CommandOrderTest, LateReportsOfTheItemANextEndsSkipNothing) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    ASSERT_NO_FATAL_FAILURE(NextWhileItsUrlIsAskedFor());
    LateReportsOfThePlayingItem();
    EXPECT_TRUE(PumpNoting(
        [&] { return form->GetPlayState() == 3 && Title() == L"Miles Davis---Blue in Green"; }, 20000))
        << timeline;
    PumpNoting(1500);
    EXPECT_EQ(PlayUrlIds(), (std::vector<std::string>{"1001", "1002"})) << timeline;
    EXPECT_EQ(form->GetCurrentPlayList()->currentIndex, 1) << timeline;
}

// Twenty presses of play/pause while the next track opens (a held Space key repeats as fast),
// then Stop and Play: no press is lost, the stop ends the opening, and the play after it plays
// the list's first track, with sound.
TEST_F(CommandOrderTest, ABurstOfPressesNeverLosesTheStopAndThePlayAfterIt) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    ASSERT_NO_FATAL_FAILURE(NextWhileItsUrlIsAskedFor());
    {
        VelaMainForm::SharedGuard hold(form->SharedLock());
        for (int i = 0; i < 20; ++i) Click(L"BtnPlay");
        Click(L"BtnPlayStop");
        Click(L"BtnPlay");
    }
    timeline += "\n  +" + std::to_string(::GetTickCount() - timelineStart) + " ms: 20 presses, stop, play";
    EXPECT_TRUE(PumpNoting(
        [&] { return form->GetPlayState() == 3 && Title() == L"周杰伦---晴天" && PlayUrlIds().size() == 3; }, 20000))
        << timeline;
    EXPECT_EQ(PlayUrlIds(), (std::vector<std::string>{"1001", "1002", "1001"})) << timeline;
    // It is heard: the position moves on.
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    const int at = slider->GetValue();
    EXPECT_TRUE(PumpNoting([&] { return slider->GetValue() >= at + 500; }, 10000)) << timeline;
    EXPECT_EQ(form->GetPlayState(), 3) << timeline;
}

// Presses of play/pause given while the next track opens: each means what the button showed
// (the pause picture while the track before played), the next one the opposite. The player ends
// as the last press asked, and shows what it does.
TEST_F(CommandOrderTest, PressesWhileTheNextTrackOpensEndAsTheLastOneAsks) {
    struct Case {
        int presses;
        int state;  // the state the player ends in: paused (2) or playing (3)
    } cases[] = {{1, 2}, {2, 3}, {3, 2}};
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses");
        ASSERT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3; }, 15000)) << timeline;
        ASSERT_NO_FATAL_FAILURE(NextWhileItsUrlIsAskedFor());
        for (int i = 0; i < c.presses; ++i) Click(L"BtnPlay");
        EXPECT_TRUE(PumpNoting(
            [&] { return Title() == L"Miles Davis---Blue in Green" && form->GetPlayState() == c.state; }, 20000))
            << timeline;
        // The engine's own report of its start comes later: the state stays what the press made it,
        // and the position moves only while it plays.
        const int at = slider->GetValue();
        PumpNoting(2000);
        EXPECT_EQ(form->GetPlayState(), c.state) << timeline;
        if (c.state == 3) {
            EXPECT_GE(slider->GetValue(), at + 500) << timeline;
        } else {
            EXPECT_LE(slider->GetValue(), at + 300) << timeline;
            Click(L"BtnPlay");  // the play picture: sound again
            EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3 && slider->GetValue() >= at + 500; }, 10000))
                << timeline;
        }
        PlayRow(0, 0);
        ASSERT_TRUE(PumpNoting([&] { return Title() == L"周杰伦---晴天"; }, 15000)) << timeline;
    }
}

// From stopped, a double-click on a row whose play URL comes slowly, then a press on the play
// button (which shows the play picture): the press asks for sound, and the track is heard.
TEST_F(CommandOrderTest, APressOnThePlayPictureWhileARowOpensAsksForSound) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1001", "晴天", "周杰伦"),
                                                              Track("1002", "Blue in Green", "Miles Davis")}));
    Open();
    PlayUrlBehaves(L"1002", "delay=1500");
    PlayRow(0, 1);
    ASSERT_TRUE(PumpNoting([&] { return !PlayUrlIds().empty(); }, 15000)) << timeline;
    Click(L"BtnPlay");
    EXPECT_TRUE(PumpNoting(
        [&] { return Title() == L"Miles Davis---Blue in Green" && form->GetPlayState() == 3; }, 20000))
        << timeline;
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    const int at = slider->GetValue();
    EXPECT_TRUE(PumpNoting([&] { return slider->GetValue() >= at + 500; }, 10000)) << timeline;
    EXPECT_EQ(form->GetPlayState(), 3) << timeline;
    EXPECT_EQ(PlayUrlIds(), std::vector<std::string>{"1002"}) << timeline;
}

// A command that ends the playing item and opens none (a stop, a step past the end of a serial
// list) ends the hold on the item's reports: a late end of the stopped track, and a list of the
// page's that then cannot be had, start nothing.
TEST_F(CommandOrderTest, AnEndHeldForACommandThatStoppedStartsNothingLater) {
    struct Case {
        const char* what;
        std::function<void()> stop;
    } cases[] = {
        {"the stop button", [&] { Click(L"BtnPlayStop"); }},
        {"next past the end of the list", [&] { Click(L"BtnPlayNext"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
        if (std::string(c.what).find("next") != std::string::npos) {
            PlayRow(0, 2);
            ASSERT_TRUE(PumpNoting([&] { return Title() == L"Miles Davis---So What" && form->GetPlayState() == 3; }, 15000))
                << timeline;
        }
        const size_t asked = PlayUrlIds().size();
        c.stop();
        EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 1 && Title() == L"青岚音乐，精彩生活"; }, 15000))
            << timeline;
        LateReportsOfThePlayingItem();  // they were on their way
        standin::Request("POST", "/_ctl/behave?prefix=/api/rest/&count=1&b=" + standin::Escape("status=500"));
        AddAllOfArtist(L"13");
        EXPECT_TRUE(PumpNoting([&] { return Title() == L"未能获取歌曲列表,默认列表未改变"; }, 15000)) << timeline;
        PumpNoting(1500);  // an unasked Next would ask for a track's URL by now
        EXPECT_EQ(PlayUrlIds().size(), asked) << timeline;
        EXPECT_EQ(form->GetPlayState(), 1) << timeline;
        CloseWith(WM_CLOSE);
    }
}

// A click on the position slider while a Next waits: the seek was for the track that the Next
// ends, so it is given up, and the slider shows where that track plays at once, not where it was
// clicked until the next track opens.
TEST_F(CommandOrderTest, ASeekBehindANextLeavesTheSliderWhereTheTrackPlays) {
    standin::Reset();
    testfiles::WriteAll(DataFile(L"PLDefault"), PlayListFile({Track("1003", "So What", "Miles Davis"),
                                                              Track("1002", "Blue in Green", "Miles Davis")}));
    Open();
    PlayRow(0, 0);
    auto* slider = dynamic_cast<UIToolkit::CSliderUI*>(Control(L"SliderPlayProgress"));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(PumpNoting([&] { return form->GetPlayState() == 3 && slider->GetValue() >= 300; }, 15000)) << timeline;
    PlayUrlBehaves(L"1002", "delay=4000");
    Click(L"BtnPlayNext");
    const int clickedAt = slider->GetMaxValue() - 100;
    ASSERT_GT(clickedAt, slider->GetValue() + 2000);
    slider->SetValue(clickedAt);
    form->GetManager().SendNotify(slider, L"valuechanged");
    EXPECT_TRUE(PumpNoting([&] { return slider->GetValue() < clickedAt - 1000 || Title() == L"Miles Davis---Blue in Green"; },
                           20000))
        << timeline;
    EXPECT_LT(slider->GetValue(), clickedAt - 1000) << timeline;
    EXPECT_NE(Title(), L"Miles Davis---Blue in Green") << "the slider stayed until the next track opened" << timeline;
}

// A command that finds the queue full is refused with a word to the user, and a stop still finds
// its place.
TEST_F(CommandOrderTest, ACommandThatFindsNoPlaceIsRefusedAloud) {
    ASSERT_NO_FATAL_FAILURE(PlayFirstOfThree());
    {
        VelaMainForm::SharedGuard hold(form->SharedLock());
        for (int i = 0; i < 64; ++i) Click(i % 2 == 0 ? L"BtnPlayPre" : L"BtnPlayNext");
        Click(L"BtnPlay");
        EXPECT_EQ(Title(), L"操作过于频繁,请稍候再试");
        Click(L"BtnPlayStop");
    }
    EXPECT_TRUE(PumpNoting([&] { return form->GetPlayState() == 1 && Title() == L"青岚音乐，精彩生活"; }, 30000))
        << timeline;
}

}  // namespace
