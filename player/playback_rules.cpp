/*
 * Holds the player's rules as plain functions. They cover which command codes end the playing
 * item, how a new command merges into the waiting queue, how mode buttons change the play mode,
 * how track indexes step in order or through a shuffled round, and how slider values map to volume
 * and to time in ticks of 100 ns. RandomRound keeps a shuffled order of a list's indexes and a
 * position in it. Take records a track the user picked, and Step moves through the order, drawing
 * a new round when the list changes or runs out.
 */
#include "playback_rules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <numeric>
#include <random>

namespace VelaUI {

namespace {

const unsigned long long kTicksPerMillisecond = 10000;
const unsigned long long kTicksPerSecond = 10000000;

// Hours show only when there are any: 125 s gives "02:05" and 3725 s gives "1:02:05".
void AppendClock(std::wstring& text, unsigned long long ticks) {
    const unsigned long long seconds = ticks / kTicksPerSecond;
    wchar_t part[40] = {};
    const unsigned long long hours = seconds / 3600;
    if (hours != 0) {
        std::swprintf(part, 40, L"%llu:", hours);
        text += part;
    }
    std::swprintf(part, 40, L"%02u:%02u", static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    text += part;
}

}  // namespace

bool EndsThePlayingItem(int code) {
    switch (code) {
    case kCommandPrevious:
    case kCommandNext:
    case kCommandPlayCurrent:
    case kCommandLoadWebList:
    case kCommandPlayRow:
    case kCommandAudition:
    case kCommandStop:
        return true;
    default:
        return false;
    }
}

// A load of a web list ends the item, but not at once. So it neither makes waiting commands moot
// nor makes a new seek give up.
bool EndsThePlayingItemAtOnce(int code) { return EndsThePlayingItem(code) && code != kCommandLoadWebList; }

bool AnyEndsThePlayingItem(const std::deque<PlayerCommand>& queue) {
    return std::any_of(queue.begin(), queue.end(),
                       [](const PlayerCommand& command) { return EndsThePlayingItem(command.code); });
}

namespace {

// The waiting commands that a newer command of code makes moot (see EnqueueCommand).
bool MadeMootBy(int code, const PlayerCommand& waiting) {
    // Among commands that do not end the item at once, only a new play/pause removes anything,
    // namely the waiting play/pause commands. Only the newest of those remains.
    if (!EndsThePlayingItemAtOnce(code)) {
        return code == kCommandPlayOrPause && waiting.code == kCommandPlayOrPause;
    }
    // Play/pause, seek and audition are dropped by any command that ends the item at once.
    // Previous, next, play-current and stop are dropped only by a newer stop or row play, and a
    // row play only by a newer row play. Other codes stay.
    switch (waiting.code) {
    case kCommandPlayOrPause:
    case kCommandSeek:
    case kCommandAudition:
        return true;
    case kCommandPrevious:
    case kCommandNext:
    case kCommandPlayCurrent:
    case kCommandStop:
        return code == kCommandStop || code == kCommandPlayRow;
    case kCommandPlayRow:
        return code == kCommandPlayRow;
    default:
        return false;
    }
}

}  // namespace

QueueChange EnqueueCommand(std::deque<PlayerCommand>& queue, const PlayerCommand& command, unsigned serial,
                           bool itemEndingRuns) {
    QueueChange change;
    const bool itemEnding = itemEndingRuns || std::any_of(queue.begin(), queue.end(), [](const PlayerCommand& waiting) {
                                return EndsThePlayingItemAtOnce(waiting.code);
                            });
    // The item counts as ending when the caller says an ending run is under way, or when a waiting
    // command ends it at once. A seek into it is then not queued.
    if (command.code == kCommandSeek && itemEnding) {
        change.outcome = QueueOutcome::kMoot;
        change.seekGivenUp = true;
        return change;
    }
    // Example: the queue is [next, seek] and a stop arrives. The seek goes (seekGivenUp), the next
    // goes because the newcomer is a stop, and the stop lands in an empty queue.
    const auto moot = std::remove_if(queue.begin(), queue.end(), [&](const PlayerCommand& waiting) {
        if (!MadeMootBy(command.code, waiting)) return false;
        if (waiting.code == kCommandSeek) change.seekGivenUp = true;
        return true;
    });
    queue.erase(moot, queue.end());
    PlayerCommand queued = command;
    queued.serial = serial;
    // A command with the same code as the last waiting one takes its place with the new serial.
    // Two quick presses of next therefore leave a single next.
    if (!queue.empty() && queue.back().code == command.code) {
        queue.back() = queued;
    } else if (queue.size() >= kMaxWaitingCommands && command.code != kCommandStop && command.code != kCommandPlayRow) {
        change.outcome = QueueOutcome::kRefused;
    } else {
        queue.push_back(queued);
    }
    return change;
}

bool EnqueueNextAfterFailure(std::deque<PlayerCommand>& queue, unsigned serial) {
    // The automatic next is queued only when every waiting command is a seek or a play/pause
    // asking for sound, which includes an empty queue. It goes to the front.
    const bool userAskedOtherwise = std::any_of(queue.begin(), queue.end(), [](const PlayerCommand& c) {
        return c.code != kCommandSeek && !(c.code == kCommandPlayOrPause && c.wantSound);
    });
    if (userAskedOtherwise) return false;
    PlayerCommand next;
    next.code = kCommandNext;
    next.afterFailure = true;
    next.serial = serial;
    queue.push_front(next);
    return true;
}

PlayModeChange ChangePlayMode(int mode, int button) {
    // Rows: the mode now; columns: circular, single repeat, random. The serial button (hidden
    // in the layout) changes nothing.
    struct Row {
        int mode;
        PlayModeChange circular, single, random;
    };
    static const Row kRows[] = {
        {kModeSerial, {kModeCircular, true, false, false}, {kModeSingleRepeat, false, true, false},
         {kModeRandom, false, false, true}},
        {kModeCircular, {kModeSerial, true, false, false}, {kModeSingleRepeat, true, true, false},
         {kModeRandomCircular, false, false, true}},
        {kModeSingleRepeat, {kModeCircular, true, true, false}, {kModeSerial, false, true, false},
         {kModeRandom, false, true, true}},
        {kModeRandom, {kModeRandomCircular, true, false, false}, {kModeSingleRepeat, false, true, true},
         {kModeSerial, false, false, true}},
        {kModeRandomCircular, {kModeRandom, true, false, false}, {kModeSingleRepeat, true, true, true},
         {kModeCircular, false, false, true}},
    };
    for (const Row& row : kRows) {
        if (row.mode != mode) continue;
        switch (button) {
        case kModeCircular: return row.circular;
        case kModeSingleRepeat: return row.single;
        case kModeRandom: return row.random;
        default: break;
        }
    }
    // An unknown mode, or a button with no column, such as the serial one, leaves the mode
    // unchanged with all flags false.
    return {mode, false, false, false};
}

int StepTrackIndex(int index, int count, int direction, bool wrap) {
    if (count <= 0) return -1;
    // index is clamped to the range -1 (nothing played yet) through count, and the sum is taken in
    // long long so that a large direction cannot overflow.
    if (index < -1) index = -1;
    if (index > count) index = count;
    long long next = static_cast<long long>(index) + direction;
    if (next >= 0 && next < count) return static_cast<int>(next);
    if (!wrap) return -1;
    // With wrap, the step goes to an end and not by the overshoot. For count 5, index 4 with +1
    // gives 0, and index -1 with -1 gives 4. Without wrap, both give -1.
    return next < 0 ? count - 1 : 0;
}

std::vector<int> MakeRandomOrder(int count, std::mt19937& draw) {
    std::vector<int> order(count > 0 ? static_cast<size_t>(count) : 0);
    std::iota(order.begin(), order.end(), 0);
    // This is a Fisher–Yates shuffle: from the back, each place swaps with a uniformly drawn place
    // at or before it.
    for (size_t i = order.size(); i > 1; --i) {
        std::uniform_int_distribution<size_t> pick(0, i - 1);
        std::swap(order[i - 1], order[pick(draw)]);
    }
    return order;
}

void RandomRound::Reset() {
    m_list.clear();
    m_order.clear();
    m_position = -1;
    m_over = false;
}

void RandomRound::Draw(const std::vector<std::wstring>& list, int first) {
    m_list = list;
    m_order = MakeRandomOrder(static_cast<int>(list.size()), m_draw);
    m_position = -1;
    m_over = false;
    // With no valid first, position -1 makes the next forward Step give order[0]. A valid first is
    // swapped to the front and counts as played, and find always succeeds for it because order
    // holds every index.
    if (first < 0 || first >= static_cast<int>(m_order.size())) return;
    std::swap(m_order.front(), *std::find(m_order.begin(), m_order.end(), first));
    m_position = 0;
}

void RandomRound::Take(const std::vector<std::wstring>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    const bool sameRound = !m_over && !m_order.empty() && list == m_list;
    if (sameRound && m_position >= 0 && m_order[static_cast<size_t>(m_position)] == index) return;  // the step's own
    // A track chosen after the round was over, or in another list, begins a new round.
    if (!sameRound || m_position + 1 >= static_cast<int>(m_order.size())) {
        // A pick made while the round's last track is current also begins a new round.
        Draw(list, index);
        return;
    }
    // Example: order [3,0,2,1] at position 1 and a pick of 1. It sits past the position, so it
    // moves into place 2, giving [3,0,1,2] at position 2.
    const auto at = std::find(m_order.begin(), m_order.end(), index);
    // A track of the round that has not played yet joins the played ones; one that has played
    // leaves the round as it is.
    if (at - m_order.begin() > m_position) std::swap(m_order[static_cast<size_t>(++m_position)], *at);
}

int RandomRound::Step(const std::vector<std::wstring>& list, int playing, int direction, bool wrap) {
    if (list.empty()) return -1;
    if (m_order.empty() || list != m_list) Draw(list, playing);
    // After a round ended without wrap, the next step starts a fresh shuffle with nothing played,
    // so a forward step gives that shuffle's first track.
    if (m_over) Draw(list, -1);
    const int count = static_cast<int>(m_order.size());
    const int next = m_position + direction;
    if (next >= 0 && next < count) {
        m_position = next;
        return m_order[static_cast<size_t>(next)];
    }
    if (direction > 0) {
        if (!wrap) {
            m_over = true;
            return -1;
        }
        // A new round, which does not begin with the track that ended the last one.
        const int last = m_order.back();
        Draw(list, -1);
        // With a single track the repeat cannot be avoided.
        if (count > 1 && m_order.front() == last) std::swap(m_order.front(), m_order.back());
        m_position = 0;
        return m_order.front();
    }
    if (!wrap) return -1;
    m_position = count - 1;
    return m_order.back();
}

bool IsStreamAddress(const std::wstring& url) {
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t length = std::wcslen(scheme);
        if (url.size() > length && _wcsnicmp(url.c_str(), scheme, length) == 0) return true;
    }
    return false;
}

DWORD VolumeForSlider(int value) {
    if (value < 0) value = 0;
    if (value > 100) value = 100;
    // The value is scaled to 0..65535 and put in both the low and the high word: 50 gives 32767,
    // that is 0x7FFF7FFF.
    const DWORD level = static_cast<DWORD>(value) * 65535u / 100u;
    return level | (level << 16);
}

unsigned long long SeekStartTime(unsigned milliseconds) {
    return static_cast<unsigned long long>(milliseconds) * kTicksPerMillisecond;
}

int SliderMaximumFor(unsigned long long duration) {
    const unsigned long long ms = duration / kTicksPerMillisecond;
    // Items longer than INT_MAX milliseconds, about 24.8 days, pin the slider maximum at INT_MAX.
    return ms > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

std::wstring SeekTimeText(unsigned long long duration, int value, int maximum) {
    if (maximum <= 0) return L"00:00";
    if (value < 0) value = 0;
    if (value > maximum) value = maximum;
    // duration * value in two parts, so that a long item cannot overflow the product.
    const unsigned long long position = duration / static_cast<unsigned long long>(maximum) * static_cast<unsigned>(value) +
                                        duration % static_cast<unsigned long long>(maximum) * static_cast<unsigned>(value) /
                                            static_cast<unsigned long long>(maximum);
    // Example: a 300 s item (3,000,000,000 ticks) with maximum 300000 and value 150000 gives 10000
    // × 150000 = 1,500,000,000 ticks, shown as "02:30 / 05:00".
    std::wstring text;
    AppendClock(text, position);
    text += L" / ";
    AppendClock(text, duration);
    return text;
}

}  // namespace VelaUI
