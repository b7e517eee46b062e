/*
 * Implements the reader interfaces by generating a sine tone as 16-bit stereo PCM in 40 ms
 * samples, delivered through the caller's callback from a worker thread. Open starts that thread,
 * which reports opened and then waits on the condition variable for orders. Start, Stop and Close
 * each overwrite one pending order under the mutex and notify, so only the latest order is acted
 * on. A run delivers samples when they fall due, either by the steady clock or by times given
 * through DeliverTime, and Pause, Resume, HoldSamples and new orders change that waiting. Test
 * accessors read the run's counters under the same mutex.
 */
#include "paced_reader.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

using WmReader::QWORD;

namespace {

// WM times count 100 ns ticks, so one second is ten million ticks.
const QWORD kTicksPerSecond = 10000000;
// At 44.1 kHz a full sample is 400000 * 44100 / 10000000 = 1764 frames, or 7056 bytes.
const QWORD kSampleTicks = 400000;  // 40 ms
const DWORD kRate = 44100;
const double kPi = 3.14159265358979323846;
// Written as the media type's format type to say that pbFormat holds a WAVEFORMATEX.
const GUID kWaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};

// A sample's bytes.
class Buffer : public WmReader::INSSBuffer {
public:
    // Takes ownership of the bytes; the count starts at 1 for the creator, which DeliverSample
    // releases after handing the buffer on.
    explicit Buffer(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    virtual ~Buffer() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, WmReader::IID_INSSBuffer)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE GetLength(DWORD* length) override {
        *length = static_cast<DWORD>(m_bytes.size());
        return S_OK;
    }
    // The length is fixed at construction, so resizing is refused.
    HRESULT STDMETHODCALLTYPE SetLength(DWORD) override { return E_NOTIMPL; }
    // The buffer never grows, so its maximum length equals its length.
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* length) override { return GetLength(length); }
    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** buffer) override {
        *buffer = m_bytes.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBufferAndLength(BYTE** buffer, DWORD* length) override {
        // GetBuffer always succeeds, so only GetLength's result is returned.
        GetBuffer(buffer);
        return GetLength(length);
    }

private:
    volatile LONG m_refCount = 1;
    std::vector<BYTE> m_bytes;
};

// The one output: 16-bit stereo PCM at 44.1 kHz.
class OutputProps : public WmReader::IWMOutputMediaProps {
public:
    virtual ~OutputProps() = default;
    // Answers no interface, not even IUnknown; callers use it only through the pointer they were
    // given.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE GetType(GUID* type) override {
        *type = WmReader::WMMEDIATYPE_Audio;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMediaType(WmReader::WM_MEDIA_TYPE* type, DWORD* size) override {
        // The media type and its WAVEFORMATEX share one caller block, with the format stored right
        // after the header.
        const DWORD needed = sizeof(WmReader::WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX);
        // A null type is a size query: the caller learns the needed size and calls again with a
        // block that large.
        if (!type) {
            *size = needed;
            return S_OK;
        }
        if (*size < needed) return E_INVALIDARG;
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        // Two channels of two bytes make 4 bytes per frame, so 44100 * 4 = 176400 bytes per
        // second.
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = kRate * 4;
        // Zeroing the whole block leaves every field not set below, such as the format's cbSize,
        // at zero.
        std::memset(type, 0, needed);
        type->majortype = WmReader::WMMEDIATYPE_Audio;
        type->formattype = kWaveFormatEx;
        type->bFixedSizeSamples = TRUE;
        type->lSampleSize = 4;
        type->cbFormat = sizeof(WAVEFORMATEX);
        // pbFormat points just past the header inside the same block, so the block stays
        // self-contained.
        type->pbFormat = reinterpret_cast<BYTE*>(type + 1);
        std::memcpy(type->pbFormat, &format, sizeof format);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMediaType(WmReader::WM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamGroupName(WCHAR*, WORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectionName(WCHAR*, WORD*) override { return E_NOTIMPL; }

private:
    volatile LONG m_refCount = 1;
};

}  // namespace

namespace {

// Rounds to the nearest tick: 0.04 s becomes 400000.
QWORD Ticks(double seconds) { return static_cast<QWORD>(seconds * kTicksPerSecond + 0.5); }

// Only tone, length and clock support are set; the item's other fields keep their defaults.
PacedItem ToneItem(double hz, double seconds, bool acceptsUserClock) {
    PacedItem item;
    item.hz = hz;
    item.seconds = seconds;
    item.acceptsUserClock = acceptsUserClock;
    return item;
}

}  // namespace

// The duration is fixed in ticks here and bounds every run and the last sample's length.
PacedReader::PacedReader(const PacedItem& item) : m_item(item), m_duration(Ticks(item.seconds)) {}

PacedReader::PacedReader(double hz, double seconds, bool acceptsUserClock)
    : PacedReader(ToneItem(hz, seconds, acceptsUserClock)) {}

// The thread calls the callbacks, so it is closed and joined before they are released.
PacedReader::~PacedReader() {
    if (m_thread.joinable()) {
        Close();
        m_thread.join();
    }
    if (m_callbackAdvanced) m_callbackAdvanced->Release();
    if (m_callback) m_callback->Release();
}

int PacedReader::PauseCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pauseCalls;
}

// Waking the thread lets a waiting run re-check whether it may deliver.
void PacedReader::HoldSamples(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samplesHeld = hold;
    }
    m_changed.notify_all();
}

int PacedReader::SamplesOfRun() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samplesOfRun;
}

bool PacedReader::RunEnded() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runEnded;
}

void* PacedReader::StartContext() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_startContext;
}

// Runs on the caller's thread with no pacing or state checks: count samples at 0, 40 ms, 80 ms and
// so on, framed by started and end-of-file statuses.
void PacedReader::ReportLateRun(void* context, double hz, int count) {
    Status(WmReader::WMT_STARTED, context);
    for (int i = 0; i < count; ++i) DeliverSample(hz, static_cast<QWORD>(i) * kSampleTicks, context);
    Status(WmReader::WMT_EOF, context);
}

// Each interface is returned through its own base cast, so the pointer fits the asked interface.
HRESULT STDMETHODCALLTYPE PacedReader::QueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, WmReader::IID_IWMReader)) {
        *object = static_cast<WmReader::IWMReader*>(this);
    } else if (IsEqualIID(iid, WmReader::IID_IWMReaderAdvanced)) {
        *object = static_cast<WmReader::IWMReaderAdvanced*>(this);
    } else if (IsEqualIID(iid, WmReader::IID_IWMHeaderInfo)) {
        *object = static_cast<WmReader::IWMHeaderInfo*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE PacedReader::Release() {
    LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// Reopening first closes and joins any earlier thread, so only one Run thread ever uses the
// callbacks.
HRESULT STDMETHODCALLTYPE PacedReader::Open(const WCHAR*, WmReader::IWMReaderCallback* callback, void*) {
    if (m_thread.joinable()) {
        Close();
        m_thread.join();
    }
    if (m_callbackAdvanced) m_callbackAdvanced->Release();
    m_callbackAdvanced = nullptr;
    if (m_callback) m_callback->Release();
    m_callback = callback;
    m_callback->AddRef();
    m_callback->QueryInterface(WmReader::IID_IWMReaderCallbackAdvanced, reinterpret_cast<void**>(&m_callbackAdvanced));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A stale order from an earlier session must not reach the new thread.
        m_order = Order::None;
        m_paused = false;
        m_open = true;
    }
    // The thread uses this object, so the destructor or the next Open joins it.
    m_thread = std::thread([this] { Run(); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return E_UNEXPECTED;  // nothing open: no status comes
        m_open = false;
        m_order = Order::Close;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::GetOutputCount(DWORD* outputs) {
    *outputs = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::GetOutputProps(DWORD outputNum, WmReader::IWMOutputMediaProps** output) {
    if (outputNum != 0) return E_INVALIDARG;
    *output = new OutputProps();
    return S_OK;
}

// End time and rate are ignored; a run in progress stops waiting as soon as this order is pending.
HRESULT STDMETHODCALLTYPE PacedReader::Start(QWORD start, QWORD, float, void* context) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return E_UNEXPECTED;
        m_order = Order::Start;
        m_orderStart = start;
        m_orderContext = context;
        // Kept apart from the order context so tests can still read it after the thread takes the
        // order.
        m_startContext = context;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return E_UNEXPECTED;
        m_order = Order::Stop;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::Pause() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the support check, so refused calls are counted too.
    ++m_pauseCalls;
    if (!m_item.pauses) return E_NOTIMPL;
    // Repeated pauses keep the first pause instant, so the whole pause is made up later.
    if (!m_paused) {
        m_paused = true;
        m_pausedSince = std::chrono::steady_clock::now();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::Resume() {
    if (!m_item.pauses) return E_NOTIMPL;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_paused) {
            // Moves the run's start forward by the paused time; after a 2 s pause a sample due 1 s
            // into the run falls due 3 s after the old start.
            m_runBegan += std::chrono::steady_clock::now() - m_pausedSince;
            m_paused = false;
        }
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::SetUserProvidedClock(BOOL userClock) {
    if (!m_item.acceptsUserClock) return E_NOTIMPL;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_userClock = userClock != FALSE;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::GetUserProvidedClock(BOOL* userClock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *userClock = m_userClock ? TRUE : FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::DeliverTime(QWORD time) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Times are accepted only while the user clock is on; samples up to this time then fall
        // due.
        if (!m_userClock) return E_UNEXPECTED;
        m_userTime = time;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PacedReader::GetAttributeByName(WORD*, const WCHAR* name, WmReader::WMT_ATTR_DATATYPE* type,
                                                          BYTE* value, WORD* length) {
    // Locals outlive the copy below, so source may point at them.
    BOOL seekable = TRUE;
    BOOL broadcast = TRUE;
    const BYTE* source = nullptr;
    WORD size = 0;
    if (std::wcscmp(name, L"Duration") == 0) {
        *type = WmReader::WMT_TYPE_QWORD;
        source = reinterpret_cast<const BYTE*>(&m_duration);
        size = sizeof(QWORD);
    } else if (std::wcscmp(name, L"Seekable") == 0) {
        *type = WmReader::WMT_TYPE_BOOL;
        source = reinterpret_cast<const BYTE*>(&seekable);
        size = sizeof(BOOL);
    } else if (std::wcscmp(name, L"Broadcast") == 0 && m_item.broadcast) {
        *type = WmReader::WMT_TYPE_BOOL;
        source = reinterpret_cast<const BYTE*>(&broadcast);
        size = sizeof(BOOL);
    } else {
        return WmReader::ASF_E_NOTFOUND;
    }
    // A null value is a size query; only the length is written.
    if (value) {
        // A short buffer is refused and its length left unchanged.
        if (*length < size) return E_INVALIDARG;
        std::memcpy(value, source, size);
    }
    *length = size;
    return S_OK;
}

// The reader's thread: opened, then the orders one by one; a run delivers its samples as they
// are due until its end, or until the next order.
void PacedReader::Run() {
    Status(WmReader::WMT_OPENED, nullptr);
    std::unique_lock<std::mutex> lock(m_mutex);
    void* context = nullptr;
    for (;;) {
        // Only the latest order is kept, since each setter overwrites m_order.
        m_changed.wait(lock, [&] { return m_order != Order::None; });
        const Order order = m_order;
        // Clearing the order before acting lets an order set during the callbacks below interrupt
        // this one.
        m_order = Order::None;
        if (order == Order::Close) {
            // Callbacks run unlocked so they can call back into the reader without deadlock.
            lock.unlock();
            Status(WmReader::WMT_CLOSED, nullptr);
            return;
        }
        if (order == Order::Stop) {
            lock.unlock();
            // Stop reports the last run's context, or null if no run has started.
            Status(WmReader::WMT_STOPPED, context);
            lock.lock();
            continue;
        }
        context = m_orderContext;
        // A start inside the hole begins at its end.
        QWORD time = SampleTimeFrom(m_orderStart);
        m_runStart = m_orderStart;
        m_runBegan = std::chrono::steady_clock::now();
        m_paused = false;
        m_samplesOfRun = 0;
        m_runEnded = false;
        lock.unlock();
        Status(WmReader::WMT_STARTED, context);
        lock.lock();
        bool ended = true;
        // Each step adds 40 ms and then skips the hole; with jumpAt 1.0 and jumpSeconds 0.5 a step
        // landing on 10000000 moves to 15000000.
        for (; time < m_duration; time = SampleTimeFrom(time + kSampleTicks)) {
            if (!WaitUntilDue(lock, time, context)) {
                ended = false;
                break;
            }
            ++m_samplesOfRun;
            lock.unlock();
            DeliverSample(m_item.hz, time, context);
            lock.lock();
        }
        // End of file is reported only when every sample was delivered; an interrupted run sends
        // none and its new order is taken on the next pass.
        if (ended) {
            m_runEnded = true;
            lock.unlock();
            Status(WmReader::WMT_EOF, context);
            lock.lock();
        }
    }
}

void PacedReader::Status(WmReader::WMT_STATUS status, void* context) {
    DWORD zero = 0;
    // Every status carries S_OK and a DWORD value of zero.
    m_callback->OnStatus(status, S_OK, WmReader::WMT_TYPE_DWORD, reinterpret_cast<BYTE*>(&zero), context);
}

QWORD PacedReader::SampleTimeFrom(QWORD time) const {
    const QWORD holeStart = Ticks(m_item.jumpAt);
    const QWORD holeEnd = holeStart + Ticks(m_item.jumpSeconds);
    // Times in the half-open range [holeStart, holeEnd) move to holeEnd; a zero jumpSeconds gives
    // an empty hole.
    return time >= holeStart && time < holeEnd ? holeEnd : time;
}

bool PacedReader::WaitUntilDue(std::unique_lock<std::mutex>& lock, QWORD time, void* context) {
    // The all-ones start means nothing was reported yet, so even a user time of zero is reported
    // once.
    QWORD reported = ~0ull;  // the clock's time last told to be used up
    for (;;) {
        // Any pending order ends the wait without delivering, and the run stops.
        if (m_order != Order::None) return false;
        // Pausing or holding waits with no timeout until a notify.
        if (m_paused || m_samplesHeld) {
            m_changed.wait(lock);
        } else if (m_userClock) {
            if (time <= m_userTime) return true;
            // Each distinct user time is reported once through OnTime, then the loop re-checks,
            // since the callback may have delivered a later time.
            if (m_callbackAdvanced && m_userTime != reported) {
                reported = m_userTime;
                lock.unlock();
                m_callbackAdvanced->OnTime(reported, context);
                lock.lock();
                continue;
            }
            m_changed.wait(lock);
        } else {
            // Ticks over 10 give microseconds: with a run start of 0, a sample at 800000 falls due
            // 80 ms after the run began.
            const auto due = m_runBegan + std::chrono::microseconds((time - m_runStart) / 10);
            if (std::chrono::steady_clock::now() >= due) return true;
            m_changed.wait_until(lock, due);
        }
    }
}

void PacedReader::DeliverSample(double hz, QWORD time, void* context) {
    // The last sample is cut to the remaining time: with a duration of 10100000, time 10000000
    // gets 100000 ticks, or 441 frames. Times at or past the end get a full 40 ms.
    const QWORD ticks = time < m_duration ? std::min(kSampleTicks, m_duration - time) : kSampleTicks;
    const size_t frames = static_cast<size_t>(ticks * kRate / kTicksPerSecond);
    // The first frame index comes from the absolute time, so the sine's phase runs on across
    // samples and jumps.
    const QWORD first = time * kRate / kTicksPerSecond;
    std::vector<BYTE> bytes(frames * 4);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = 2 * kPi * hz * static_cast<double>(first + i) / kRate;
        // The amplitude 16384 is half of full scale, and the same value goes to both channels.
        const short value = static_cast<short>(16384 * std::sin(phase));
        std::memcpy(&bytes[i * 4], &value, 2);
        std::memcpy(&bytes[i * 4 + 2], &value, 2);
    }
    Buffer* buffer = new Buffer(std::move(bytes));
    m_callback->OnSample(0, time, ticks, 0, buffer, context);
    // Drops this function's reference; the callback must add its own to keep the buffer.
    buffer->Release();
}
