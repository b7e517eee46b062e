// The rules of playback that need no window: the play modes and their buttons, the steps through
// a playlist, the random order, the volume and position arithmetic and the seek-time text.
#pragma once

#include <windows.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace VelaUI {

// A command of the player command thread. Everything a command needs is copied into it when it
// is queued, so that the command thread never looks at controls (a row may be gone by the time
// the command runs).
struct PlayerCommand {
    int code = 0;               // 0: none; the codes are PlayerCommandCode
    std::wstring webId;         // load a web list: the id of the list
    int webKind = 0;            // load a web list: its kind
    int clickedList = -1;       // play a row: the shown playlist's index when it was double-clicked
    int clickedRow = -1;        // play a row: the row's index
    bool trackEnded = false;    // previous, next: queued when the last track had played to its end
    bool afterFailure = false;  // next: queued by the command thread because a track failed
    std::wstring url;           // audition: the stream to open
    std::wstring title;         // audition: the title text while it plays
    std::wstring trackName;     // audition: the track's name, for the texts of a failure
    bool wantSound = true;      // play/pause: what the press asked for (the button's picture then)
    unsigned seekMs = 0;        // seek: the position in milliseconds
    unsigned itemSerial = 0;    // seek: the item whose position the slider showed
    unsigned serial = 0;        // set by the queue: tells a newer command from an older one
};

enum PlayerCommandCode {
    kCommandPrevious = 1,
    kCommandPlayOrPause = 2,
    kCommandNext = 3,
    kCommandPlayCurrent = 4,    // the current track of the current playlist, from its start
    kCommandLoadWebList = 5,
    kCommandPlayRow = 6,
    kCommandAudition = 7,
    kCommandStop = 8,
    kCommandSeek = 9,
};

// The commands after which the item that plays now is over. A web list ends it once the service
// has given the list (until then it plays on).
bool EndsThePlayingItem(int code);
bool AnyEndsThePlayingItem(const std::deque<PlayerCommand>& queue);
// The commands that end the playing item as soon as they run (all but a web list).
bool EndsThePlayingItemAtOnce(int code);

// The most commands that wait for the command thread at once. The rules below keep the queue
// short (a command made moot by a newer one leaves it), so only a flood of commands that each
// still mean something can fill it.
const size_t kMaxWaitingCommands = 64;

// What queueing a command did.
enum class QueueOutcome {
    kQueued,    // it waits for the command thread
    kMoot,      // it would act on an item that a waiting command ends: nothing to do
    kRefused,   // the queue is full: the command is not taken, and the user must be told
};
struct QueueChange {
    QueueOutcome outcome = QueueOutcome::kQueued;
    bool seekGivenUp = false;   // a seek (this one or a waiting one) will not run
};

// Queues a command given by the user. The commands run in the order given; a waiting command
// that a newer one makes moot leaves the queue:
// - a command that ends the playing item (except a web list, which ends it only once the
//   service has given the list) takes out the play/pause presses, seeks and auditions that wait
//   for that item; a stop also the steps, plays and stops that would begin an item it ends at
//   once, and a double-click on a row the steps, plays, stops and rows before it;
// - a play/pause press takes the place of a waiting one: the newest press says what is wanted;
// - a seek while a command that ends the item at once waits, or runs (itemEndingRuns), is moot
//   (kMoot, seekGivenUp): it was given for that item;
// - any other command of the same kind as the last one waiting takes that one's place (a second
//   Next while the first waits, a seek after a seek: the newest values count).
// A full queue refuses a command (kRefused), except a stop or a row, which always find a place.
QueueChange EnqueueCommand(std::deque<PlayerCommand>& queue, const PlayerCommand& command, unsigned serial,
                           bool itemEndingRuns = false);

// The command thread's own Next after a track failed: it runs before what waits, unless the user
// asked meanwhile for anything but a seek or for sound (then that runs instead). False: not queued.
bool EnqueueNextAfterFailure(std::deque<PlayerCommand>& queue, unsigned serial);

// Play modes (3 is never used).
const int kModeSerial = 0;
const int kModeCircular = 1;
const int kModeSingleRepeat = 2;
const int kModeRandom = 4;
const int kModeRandomCircular = 5;

// A press of a play-mode button: the new mode and the mode buttons whose pressed look changes.
struct PlayModeChange {
    int mode;
    bool toggleCircular;
    bool toggleSingle;
    bool toggleRandom;
};
// button: kModeSerial, kModeCircular, kModeSingleRepeat or kModeRandom.
PlayModeChange ChangePlayMode(int mode, int button);

// One step from a track index through a list of count tracks (direction +1 or -1). With wrap the
// step goes round; without, a step past either end gives -1. An index outside the list steps
// as if it were at the nearer end's outside (-1 + 1 is the first track).
int StepTrackIndex(int index, int count, int direction, bool wrap);

// Every index 0..count-1 once, in an order drawn from draw.
std::vector<int> MakeRandomOrder(int count, std::mt19937& draw);

// One round of the random modes over a list: every track of the list once, in an order drawn
// when the round begins. The tracks that played in this round come first in the order; the
// position names the one that plays (-1: none yet). A list that is no longer the one the round
// was drawn for (its track ids differ) begins a new round.
class RandomRound {
public:
    explicit RandomRound(unsigned seed) : m_draw(seed) {}

    // The next step begins a new round.
    void Reset();
    // The track at index of the list sets out to play (whatever chose it): it belongs to this
    // round from now on, so no later step of the round plays it again.
    void Take(const std::vector<std::wstring>& list, int index);
    // The track to play for a step (+1 next, -1 previous) through the list; -1: stop. playing is
    // the track that plays now (-1: none): a new round begins with it. Past the end of a round,
    // wrap (random circular) begins a new round; without it the step stops and the following
    // step begins a new round. Before the first track, wrap goes to the round's last track.
    int Step(const std::vector<std::wstring>& list, int playing, int direction, bool wrap);

private:
    // A new round over list, beginning with first when it is a track of the list.
    void Draw(const std::vector<std::wstring>& list, int first);

    std::mt19937 m_draw;
    std::vector<std::wstring> m_list;  // the track ids the round was drawn for
    std::vector<int> m_order;
    int m_position = -1;
    bool m_over = false;               // the round ended with a stop
};

// True for an address that the player may open as a stream: http or https. Play URLs come from
// the service's replies, which must not make the player open a file or a share of any kind.
bool IsStreamAddress(const std::wstring& url);

// The device volume for a volume-slider value 0..100: the same level on both channels.
DWORD VolumeForSlider(int value);

// The start time of a seek (100-ns units) for a position-slider value in milliseconds.
unsigned long long SeekStartTime(unsigned milliseconds);

// The position-slider maximum (milliseconds) for a duration in 100-ns units, within int range.
int SliderMaximumFor(unsigned long long duration);

// The play-time text shown while the position slider is dragged: the position that the slider
// value stands for, then the duration, "[h:]mm:ss / [h:]mm:ss"; "00:00" when the maximum is not
// positive.
std::wstring SeekTimeText(unsigned long long duration, int value, int maximum);

}  // namespace VelaUI
