// The play modes and their buttons, the steps through a playlist, the random order and its
// rounds, the current track of a playlist, the addresses that are opened as streams, and the
// volume, seek and time arithmetic, and the order in which the player's commands run.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <vector>

#include "playback_rules.h"
#include "playlist_info.h"

using namespace VelaUI;

namespace {

struct ModeCase {
    int mode;
    int button;
    PlayModeChange expected;
};

// Each row of the table runs alone from its start mode. Button 1 always toggles circular, 2 single
// repeat, 4 random, and 0 changes nothing. Modes 1 and 4 combine into 5, while single repeat (2)
// excludes both. For example, in mode 5 button 2 gives mode 2 and toggles all three flags:
// circular and random go off and single goes on.
TEST(PlayModes, EachButtonMovesAndTogglesAsTheTableSays) {
    const ModeCase cases[] = {
        {0, 1, {1, true, false, false}},  {0, 2, {2, false, true, false}},  {0, 4, {4, false, false, true}},
        {0, 0, {0, false, false, false}}, {1, 1, {0, true, false, false}},  {1, 2, {2, true, true, false}},
        {1, 4, {5, false, false, true}},  {1, 0, {1, false, false, false}}, {2, 1, {1, true, true, false}},
        {2, 2, {0, false, true, false}},  {2, 4, {4, false, true, true}},   {2, 0, {2, false, false, false}},
        {4, 1, {5, true, false, false}},  {4, 2, {2, false, true, true}},   {4, 4, {0, false, false, true}},
        {4, 0, {4, false, false, false}}, {5, 1, {4, true, false, false}},  {5, 2, {2, true, true, true}},
        {5, 4, {1, false, false, true}},  {5, 0, {5, false, false, false}},
    };
    // The start mode and the button are printed with each failure, so a wrong row can be found in
    // the table.
    for (const ModeCase& c : cases) {
        const PlayModeChange got = ChangePlayMode(c.mode, c.button);
        EXPECT_EQ(got.mode, c.expected.mode) << c.mode << " " << c.button;
        EXPECT_EQ(got.toggleCircular, c.expected.toggleCircular) << c.mode << " " << c.button;
        EXPECT_EQ(got.toggleSingle, c.expected.toggleSingle) << c.mode << " " << c.button;
        EXPECT_EQ(got.toggleRandom, c.expected.toggleRandom) << c.mode << " " << c.button;
    }
}

TEST(PlayModes, TheButtonsPressedLookAlwaysMatchesTheMode) {
    // Whatever the presses, a mode button looks pressed exactly when its mode is on: circular in
    // 1 and 5, single repeat in 2, random in 4 and 5.
    bool circular = false, single = false, random = false;
    int mode = 0;
    // The presses cover every button from every mode, with repeats and a 0, so that each toggle
    // path in the table is crossed at least once.
    const int presses[] = {1, 4, 2, 4, 1, 1, 2, 2, 4, 1, 2, 1, 4, 4, 2, 1, 4, 2, 0, 1};
    for (int button : presses) {
        const PlayModeChange change = ChangePlayMode(mode, button);
        // The shown states are never reset, so a single wrong toggle would stay wrong and fail
        // every later check, not only the one after its press.
        circular ^= change.toggleCircular;
        single ^= change.toggleSingle;
        random ^= change.toggleRandom;
        mode = change.mode;
        EXPECT_EQ(circular, mode == 1 || mode == 5) << "after " << button << " mode " << mode;
        EXPECT_EQ(single, mode == 2) << "after " << button << " mode " << mode;
        EXPECT_EQ(random, mode == 4 || mode == 5) << "after " << button << " mode " << mode;
    }
}

// StepTrackIndex returns -1 to mean stop. It wraps only when wrap is set, and a count of 0 gives
// -1 even with wrap.
TEST(PlayListSteps, SerialStopsAtTheEndsAndCircularGoesRound) {
    // One step: the current index (-1 when nothing has played), the number of tracks, the
    // direction as +1 or -1, whether circular mode wraps, and the index expected.
    struct Case {
        int index, count, direction;
        bool wrap;
        int expected;
    };
    // An index at or past count (7 of 3) goes to the first track when stepping forward with wrap.
    // Stepping back without wrap, it goes to the last track, 2.
    const Case cases[] = {
        {-1, 3, +1, false, 0},  // nothing played yet: the first track
        {0, 3, +1, false, 1},  {2, 3, +1, false, -1}, {0, 3, -1, false, -1}, {2, 3, -1, false, 1},
        {2, 3, +1, true, 0},   {0, 3, -1, true, 2},   {-1, 3, -1, true, 2},   {7, 3, +1, true, 0},
        {7, 3, -1, false, 2},  // tracks removed under the index: from the end
        {0, 1, +1, true, 0},   {0, 0, +1, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepTrackIndex(c.index, c.count, c.direction, c.wrap), c.expected)
            << c.index << " of " << c.count << " step " << c.direction << (c.wrap ? " wrapping" : "");
    }
}

// Sorting each order must give exactly 0..count-1, so every track appears once and none is missing
// or doubled. Count 0 must give an empty order.
TEST(RandomOrder, HoldsEveryTrackOnce) {
    std::set<std::vector<int>> orders;
    for (int count = 0; count <= 12; ++count) {
        for (unsigned seed : {1u, 7u, 1700000000u, 1700000001u}) {
            // Each order gets a fresh generator seeded the same way, so a failure can be replayed
            // from the seed that is printed.
            std::mt19937 draw(seed);
            std::vector<int> order = MakeRandomOrder(count, draw);
            // Only the 12-track orders are kept. With four seeds, at least two of them must
            // differ.
            if (count == 12) orders.insert(order);
            std::sort(order.begin(), order.end());
            std::vector<int> all(static_cast<size_t>(count));
            std::iota(all.begin(), all.end(), 0);
            EXPECT_EQ(order, all) << count << " tracks, seed " << seed;
        }
    }
    EXPECT_GT(orders.size(), 1u);  // the seed changes the order
}

// The round is given the list as track ids, "1001" upward, so a different list is told apart by
// its ids.
std::vector<std::wstring> Ids(int count) {
    std::vector<std::wstring> ids;
    for (int i = 0; i < count; ++i) ids.push_back(std::to_wstring(1001 + i));
    return ids;
}

// Steps of the round as a player takes them: every step's track sets out to play.
std::vector<int> Nexts(RandomRound& round, const std::vector<std::wstring>& list, int& playing, int steps, bool wrap) {
    // playing is passed by reference, so the caller can go on stepping from the last track
    // reached.
    std::vector<int> played;
    for (int i = 0; i < steps; ++i) {
        // Take is called only for a real track. A -1 means the round stopped, and nothing is
        // recorded for it.
        playing = round.Step(list, playing, +1, wrap);
        played.push_back(playing);
        if (playing >= 0) round.Take(list, playing);
    }
    return played;
}

// Comparing this set's size with the vector's size shows whether any index was played twice.
std::set<int> Distinct(const std::vector<int>& indexes) { return std::set<int>(indexes.begin(), indexes.end()); }

// Starting from 0 or 2 without a Take, two steps still finish a three-track round. The playing
// index given to Step therefore counts as played: otherwise the first track would come back and
// the set would hold only two.
TEST(RandomRound, NextPlaysEveryOtherTrackOnceFromThePlayingOneThenStops) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (int first : {-1, 0, 2}) {
            RandomRound round(seed);
            const std::vector<std::wstring> list = Ids(3);
            int playing = first;  // -1: nothing plays when random mode is chosen
            const std::vector<int> played = Nexts(round, list, playing, first < 0 ? 3 : 2, false);
            std::set<int> all = Distinct(played);
            if (first >= 0) all.insert(first);
            EXPECT_EQ(all, (std::set<int>{0, 1, 2})) << "seed " << seed << " from " << first;
            EXPECT_EQ(Distinct(played).size(), played.size()) << "seed " << seed << " from " << first;
            // Without wrap, a finished round returns -1 instead of beginning again.
            EXPECT_EQ(round.Step(list, playing, +1, false), -1) << "seed " << seed;  // the round is over
            // The following step begins a new round: any track of the list.
            const int again = round.Step(list, -1, +1, false);
            EXPECT_TRUE(again >= 0 && again < 3);
        }
    }
}

// Track 3 is taken first, so four steps finish the first round. Each later batch of five steps is
// one whole round.
TEST(RandomRound, CircularBeginsANewRoundOfEveryTrackThatDoesNotRepeatTheLast) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomRound round(seed);
        const std::vector<std::wstring> list = Ids(5);
        int playing = 3;
        round.Take(list, playing);
        std::vector<int> played = Nexts(round, list, playing, 4, true);
        played.insert(played.begin(), 3);
        EXPECT_EQ(Distinct(played).size(), 5u) << "seed " << seed;
        for (int r = 0; r < 3; ++r) {
            const int last = played.back();
            played = Nexts(round, list, playing, 5, true);
            EXPECT_EQ(Distinct(played).size(), 5u) << "seed " << seed << " round " << r;
            // Across a round boundary, the new round's first track differs from the old round's
            // last, so circular play never repeats a track back to back.
            EXPECT_NE(played.front(), last) << "seed " << seed << " round " << r;
        }
    }
}

TEST(RandomRound, ATrackChosenByHandIsNotPlayedAgainInTheRound) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomRound round(seed);
        const std::vector<std::wstring> list = Ids(4);
        int playing = 0;
        round.Take(list, playing);
        std::vector<int> played = Nexts(round, list, playing, 1, false);
        // A double-click on a track of the list that has not played yet.
        int chosen = 0;
        while (chosen == 0 || chosen == played[0]) ++chosen;
        playing = chosen;
        round.Take(list, chosen);
        const std::vector<int> rest = Nexts(round, list, playing, 1, false);
        // Four distinct indexes mean the single remaining step went to the only track left, so the
        // hand-chosen track was skipped.
        std::set<int> all = {0, played[0], chosen, rest[0]};
        EXPECT_EQ(all.size(), 4u) << "seed " << seed;
        // A track chosen by hand once every track played begins a new round with it.
        playing = played[0];
        round.Take(list, playing);
        const std::vector<int> next = Nexts(round, list, playing, 3, false);
        all = Distinct(next);
        all.insert(played[0]);
        EXPECT_EQ(all.size(), 4u) << "seed " << seed;
        // The new round ends after the other three tracks.
        EXPECT_EQ(round.Step(list, playing, +1, false), -1) << "seed " << seed;
    }
}

// Previous walks back along the order of the round already played, not through a new random order.
TEST(RandomRound, PreviousGoesBackThroughTheRoundAndAChangedListGetsANewOrder) {
    RandomRound round(11);
    std::vector<std::wstring> list = Ids(4);
    int playing = -1;
    const std::vector<int> played = Nexts(round, list, playing, 3, false);
    EXPECT_EQ(round.Step(list, playing, -1, false), played[1]);
    EXPECT_EQ(round.Step(list, played[1], -1, false), played[0]);
    EXPECT_EQ(round.Step(list, played[0], -1, false), -1);  // before the first: stop
    // Going forward again from played[0] returns the same played[1], so stepping back keeps the
    // round's order.
    EXPECT_EQ(round.Step(list, played[0], +1, false), played[1]);
    // Random circular wraps from the first to the round's last track.
    RandomRound wraps(12);
    playing = 2;
    wraps.Take(list, playing);
    // With wrap, stepping back from the round's first taken track (2) gives the round's last
    // track, which cannot be 2 itself.
    const int last = wraps.Step(list, playing, -1, true);
    EXPECT_TRUE(last >= 0 && last < 4 && last != 2);

    // Tracks added to the list: a new round from the one that plays, over every track.
    list = Ids(6);
    playing = played[1];
    const std::vector<int> after = Nexts(round, list, playing, 5, false);
    std::set<int> all = Distinct(after);
    all.insert(played[1]);
    EXPECT_EQ(all.size(), 6u);
    // An emptied list plays nothing.
    EXPECT_EQ(round.Step({}, -1, +1, true), -1);
}

TEST(StreamAddress, OnlyHttpAndHttpsAddressesAreOpened) {
    const struct {
        const wchar_t* url;
        bool stream;
    } cases[] = {
        {L"http://127.0.0.1:18080/files/1001.mp3", true},
        {L"HTTPS://music.example.com/a.mp3", true},
        {L"Http://x", true},
        {L"", false},
        {L"http://", false},
        {L"C:\\Windows\\win.ini", false},
        {L"\\\\host\\share\\a.mp3", false},
        {L"//host/share/a.mp3", false},
        {L"file:///C:/a.mp3", false},
        {L"mms://host/a", false},
        {L" http://x", false},
        {L"httpx://x", false},
        {L"a.mp3", false},
    };
    // The address is printed as a wide string so that a failing case can be read in the output.
    for (const auto& c : cases) EXPECT_EQ(IsStreamAddress(c.url), c.stream) << testing::PrintToString(std::wstring(c.url));
}

TEST(CurrentTrack, AnIndexOutsideTheListBecomesTheFirstTrack) {
    PlayListInfo playlist;
    // An empty playlist has no current track, whatever its index.
    EXPECT_EQ(playlist.CurrentTrack(), nullptr);
    // The three tracks are default-built, and only tracks 0 and 2 get ids to tell them apart.
    playlist.tracks.resize(3);
    playlist.tracks[0].TrackID = L"1001";
    playlist.tracks[2].TrackID = L"1003";
    for (int index : {-1, 3, 40}) {
        playlist.currentIndex = index;
        ASSERT_NE(playlist.CurrentTrack(), nullptr);
        EXPECT_EQ(playlist.CurrentTrack()->TrackID, L"1001");
        // CurrentTrack also writes the corrected index back, so the playlist's index is changed by
        // a read.
        EXPECT_EQ(playlist.currentIndex, 0);
    }
    playlist.currentIndex = 2;
    EXPECT_EQ(playlist.CurrentTrack()->TrackID, L"1003");
}

TEST(VolumeAndSeek, SliderValuesBecomeDeviceVolumesAndStartTimes) {
    // Each channel gets 65535 * value / 100, truncated, in both 16-bit halves. For example, 50
    // gives 32767.5, kept as 32767 = 0x7FFF.
    EXPECT_EQ(VolumeForSlider(50), 0x7FFF7FFFu);  // 32767 on each channel
    EXPECT_EQ(VolumeForSlider(100), 0xFFFFFFFFu);
    EXPECT_EQ(VolumeForSlider(0), 0u);
    EXPECT_EQ(VolumeForSlider(1), 0x028F028Fu);  // 655
    // Milliseconds to 100-ns units: past 3 min 34 s the product no longer fits 32 bits.
    EXPECT_EQ(SeekStartTime(120000), 1200000000ull);
    // 215000 * 10000 = 2150000000, which is above 2147483647. The result is compared as a 64-bit
    // value.
    EXPECT_EQ(SeekStartTime(215000), 2150000000ull);
    EXPECT_EQ(SeekStartTime(240000), 2400000000ull);
    EXPECT_EQ(SeekStartTime(3600000), 36000000000ull);
    // SliderMaximumFor divides the duration by 10000, giving milliseconds, and caps the result at
    // 2147483647, as the all-ones case shows.
    EXPECT_EQ(SliderMaximumFor(2400000000ull), 240000);
    EXPECT_EQ(SliderMaximumFor(0), 0);
    EXPECT_EQ(SliderMaximumFor(~0ull), 2147483647);
}

// The position shown is duration * value / maximum. Below an hour both times are mm:ss; from an
// hour on they are h:mm:ss with unpadded hours. A maximum of 0 shows only "00:00".
TEST(SeekTime, ShowsPositionAndDurationAndNeverDividesByZero) {
    struct Case {
        unsigned long long duration;  // 100-ns units
        int value, maximum;
        const wchar_t* text;
    };
    // One second in 100-ns units.
    const unsigned long long second = 10000000ull;
    // For example, 240 s with the slider at 120000 of 240000 gives 120 s, shown as "02:00 /
    // 04:00". At a hundred hours, 359999000 of 360000000 gives 359999 s, which is 99:59:59.
    const Case cases[] = {
        {240 * second, 120000, 240000, L"02:00 / 04:00"},
        {240 * second, 0, 240000, L"00:00 / 04:00"},
        {240 * second, 240000, 240000, L"04:00 / 04:00"},
        {8 * second, 3000, 8000, L"00:03 / 00:08"},
        {7200 * second, 3600000, 7200000, L"1:00:00 / 2:00:00"},
        {3725 * second, 3725000, 3725000, L"1:02:05 / 1:02:05"},
        {8 * second, 4000, 0, L"00:00"},  // a seekable item of no known length
        // A hundred hours: the product of duration and value does not fit 64 bits in one piece.
        {360000 * second, 359999000, 360000000, L"99:59:59 / 100:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeekTimeText(c.duration, c.value, c.maximum), c.text) << testing::PrintToString(c.value);
    }
}

}  // namespace

namespace {

// Builds a command with only a code and a seek time set. The tests add any other fields they need.
PlayerCommand Command(int code, unsigned seekMs = 0) {
    PlayerCommand command;
    command.code = code;
    command.seekMs = seekMs;
    return command;
}

// Reduces a queue to its codes, so a whole expected order can be compared in one check.
std::vector<int> CodesOf(const std::deque<PlayerCommand>& queue) {
    std::vector<int> codes;
    for (const PlayerCommand& command : queue) codes.push_back(command.code);
    return codes;
}

}  // namespace

// Every command given reports kQueued, even when it replaces waiting ones. For example, a stop
// removes an earlier next but not an earlier row, and a row removes a previous and a stop that
// wait before it.
TEST(CommandQueue, CommandsRunInTheOrderGivenAndOneThatANewerCommandMakesMootLeaves) {
    struct Case {
        const char* name;
        std::vector<int> given;
        std::vector<int> waiting;
    };
    const int kPP = kCommandPlayOrPause;
    const Case cases[] = {
        {"stop then play", {kCommandStop, kPP}, {kCommandStop, kPP}},
        {"the newest play/pause press says what is wanted", {kPP, kPP, kPP}, {kPP}},
        {"next twice while waiting", {kCommandNext, kCommandNext}, {kCommandNext}},
        {"a stop ends what a next would begin", {kCommandNext, kCommandStop, kCommandNext}, {kCommandStop, kCommandNext}},
        {"seeks in a row", {kCommandSeek, kCommandSeek, kCommandSeek}, {kCommandSeek}},
        {"a row, then stop and play", {kCommandPlayRow, kCommandStop, kPP}, {kCommandPlayRow, kCommandStop, kPP}},
        {"presses for the item that a next ends", {kPP, kCommandSeek, kCommandNext, kPP}, {kCommandNext, kPP}},
        {"a burst of presses, then stop and play", {kPP, kPP, kPP, kPP, kPP, kCommandStop, kPP}, {kCommandStop, kPP}},
        {"a double-click takes the place of steps and stops", {kCommandPrevious, kCommandStop, kCommandPlayRow},
         {kCommandPlayRow}},
        {"a web list ends nothing before its list comes", {kPP, kCommandSeek, kCommandLoadWebList},
         {kPP, kCommandSeek, kCommandLoadWebList}},
        {"an audition ends what waits for the item", {kCommandSeek, kCommandAudition, kCommandAudition},
         {kCommandAudition}},
    };
    for (const Case& c : cases) {
        std::deque<PlayerCommand> queue;
        unsigned serial = 0;
        for (int code : c.given) {
            const QueueChange change = EnqueueCommand(queue, Command(code), ++serial);
            // A new serial is given for each command, so the queue can be checked for order and
            // newest-last below.
            EXPECT_EQ(change.outcome, QueueOutcome::kQueued) << c.name;
        }
        EXPECT_EQ(CodesOf(queue), c.waiting) << c.name;
        // The serials grow along the queue, and the last one is the newest given.
        for (size_t i = 1; i < queue.size(); ++i) EXPECT_LT(queue[i - 1].serial, queue[i].serial) << c.name;
        // A command that took the place of older ones carries the newest serial, not theirs.
        EXPECT_EQ(queue.back().serial, serial) << c.name;
    }
}

TEST(CommandQueue, ASeekOfAnItemThatAWaitingCommandEndsIsGivenUpAndSaysSo) {
    std::deque<PlayerCommand> queue;
    // A seek alone has nothing to give up. A second seek replaces it and keeps the new time (5000)
    // without giving anything up.
    EXPECT_FALSE(EnqueueCommand(queue, Command(kCommandSeek, 1000), 1).seekGivenUp);
    QueueChange change = EnqueueCommand(queue, Command(kCommandSeek, 5000), 2);
    EXPECT_FALSE(change.seekGivenUp);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().seekMs, 5000u);

    change = EnqueueCommand(queue, Command(kCommandNext), 3);  // the seek waited for the old item
    EXPECT_TRUE(change.seekGivenUp);
    EXPECT_EQ(CodesOf(queue), std::vector<int>{kCommandNext});

    // A seek given behind a waiting next would apply to the item that the next leaves. It is
    // reported moot and given up, and the queue stays unchanged.
    change = EnqueueCommand(queue, Command(kCommandSeek, 7000), 4);  // given behind the next
    EXPECT_EQ(change.outcome, QueueOutcome::kMoot);
    EXPECT_TRUE(change.seekGivenUp);
    EXPECT_EQ(CodesOf(queue), std::vector<int>{kCommandNext});

    // The next already runs and has not yet opened its track: the slider still shows the old one.
    queue.clear();
    // The last argument says that a command ending the item is already running. The seek is
    // dropped even though the queue is empty.
    change = EnqueueCommand(queue, Command(kCommandSeek, 7000), 5, true);
    EXPECT_EQ(change.outcome, QueueOutcome::kMoot);
    EXPECT_TRUE(queue.empty());
    // A web list waiting ends nothing before its list comes: a seek of the playing item runs.
    EnqueueCommand(queue, Command(kCommandLoadWebList), 6);
    EXPECT_EQ(EnqueueCommand(queue, Command(kCommandSeek, 7000), 7).outcome, QueueOutcome::kQueued);
}

TEST(CommandQueue, APressOfThePlayButtonKeepsWhatItAskedFor) {
    std::deque<PlayerCommand> queue;
    PlayerCommand press = Command(kCommandPlayOrPause);
    for (unsigned i = 0; i < 21; ++i) {
        // Presses alternate between asking for sound and not. The 21st press, at i = 20, asks for
        // sound.
        press.wantSound = i % 2 == 0;
        EnqueueCommand(queue, press, i + 1);
    }
    ASSERT_EQ(queue.size(), 1u);
    // The one entry left holds the newest press whole, not only its serial.
    EXPECT_TRUE(queue.front().wantSound);  // the 21st press, as the first, asked for sound
    EXPECT_EQ(queue.front().serial, 21u);
}

// A full queue refuses play/pause, audition and web-list commands and leaves the queue as it was.
// A stop or a row is still queued, and it clears everything waiting before it.
TEST(CommandQueue, AFullQueueRefusesAloudButAStopOrARowAlwaysFindsAPlace) {
    std::deque<PlayerCommand> queue;
    unsigned serial = 0;
    // Steps back and forth, each of which still means something.
    for (size_t i = 0; i < kMaxWaitingCommands; ++i) {
        // Alternating previous and next keeps every one, since neither makes the other moot, so
        // the queue fills to kMaxWaitingCommands.
        const QueueChange change = EnqueueCommand(queue, Command(i % 2 == 0 ? kCommandPrevious : kCommandNext), ++serial);
        ASSERT_EQ(change.outcome, QueueOutcome::kQueued) << i;
    }
    ASSERT_EQ(queue.size(), kMaxWaitingCommands);
    for (int code : {kCommandPlayOrPause, kCommandAudition, kCommandLoadWebList}) {
        EXPECT_EQ(EnqueueCommand(queue, Command(code), ++serial).outcome, QueueOutcome::kRefused) << code;
        EXPECT_EQ(queue.size(), kMaxWaitingCommands) << code;
        EXPECT_EQ(queue.back().code, kCommandNext) << code;  // nothing waiting was overwritten
    }
    // A copy of the full queue, so the row can be tried against the same full queue after the stop
    // has cleared it.
    const std::deque<PlayerCommand> full = queue;
    EXPECT_EQ(EnqueueCommand(queue, Command(kCommandStop), ++serial).outcome, QueueOutcome::kQueued);
    EXPECT_EQ(CodesOf(queue), std::vector<int>{kCommandStop});
    queue = full;
    EXPECT_EQ(EnqueueCommand(queue, Command(kCommandPlayRow), ++serial).outcome, QueueOutcome::kQueued);
    EXPECT_EQ(CodesOf(queue), std::vector<int>{kCommandPlayRow});
}

TEST(CommandQueue, ANextAfterAFailureRunsFirstUnlessTheUserAskedForSomethingElse) {
    std::deque<PlayerCommand> queue;
    // On an empty queue the failure's next is queued with the serial given and marked as coming
    // after a failure.
    EXPECT_TRUE(EnqueueNextAfterFailure(queue, 7));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue.front().afterFailure);
    EXPECT_EQ(queue.front().serial, 7u);

    // A seek of the failed item waits behind it (and finds another item then), and so does a
    // press that asked for sound, which the next track gives.
    PlayerCommand sound = Command(kCommandPlayOrPause);
    sound.wantSound = true;
    // A seek, or a press that asks for sound, stays waiting behind the next. The next is put in
    // front of it and true is returned.
    for (const PlayerCommand& waiting : {Command(kCommandSeek, 300), sound}) {
        queue.clear();
        EnqueueCommand(queue, waiting, 8);
        EXPECT_TRUE(EnqueueNextAfterFailure(queue, 9)) << waiting.code;
        EXPECT_EQ(CodesOf(queue), (std::vector<int>{kCommandNext, waiting.code}));
    }

    PlayerCommand pause = Command(kCommandPlayOrPause);
    pause.wantSound = false;
    // A stop, a press that asks for no sound, a row or a previous means the user asked for
    // something else. False is returned and the queue is left as it was.
    for (const PlayerCommand& waiting : {Command(kCommandStop), pause, Command(kCommandPlayRow), Command(kCommandPrevious)}) {
        queue.clear();
        EnqueueCommand(queue, waiting, 10);
        EXPECT_FALSE(EnqueueNextAfterFailure(queue, 11)) << waiting.code;
        EXPECT_EQ(CodesOf(queue), std::vector<int>{waiting.code}) << waiting.code;
    }
}

// Play/pause and seek act on the playing item. Every other code checked here, including stop,
// leaves that item.
TEST(CommandQueue, OnlyCommandsThatLeaveThePlayingItemEndIt) {
    std::deque<PlayerCommand> queue;
    EXPECT_FALSE(AnyEndsThePlayingItem(queue));
    EnqueueCommand(queue, Command(kCommandPlayOrPause), 1);
    EnqueueCommand(queue, Command(kCommandSeek), 2);
    EXPECT_FALSE(AnyEndsThePlayingItem(queue));
    EnqueueCommand(queue, Command(kCommandStop), 3);
    EXPECT_TRUE(AnyEndsThePlayingItem(queue));
    for (int code : {kCommandPrevious, kCommandNext, kCommandPlayCurrent, kCommandLoadWebList, kCommandPlayRow,
                     kCommandAudition, kCommandStop})
        EXPECT_TRUE(EndsThePlayingItem(code)) << code;
}
