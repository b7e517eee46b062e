/*
 * Builds the addresses of usage-statistics and share reports and sends them as HTTP GET requests
 * whose answers are ignored. There are three ways to send: directly from the caller
 * (SendStatReport, SendShareReport), on a detached thread per batch with a per-report time bound
 * and a cap on running threads (SendReportsAside), and by the heartbeat thread. The heartbeat
 * thread reads the shared StatReportInfo record under its critical section, sends each report on a
 * helper thread, and sleeps on the record's wake event. RequestStop sets the stop flag and signals
 * that event, so the heartbeat ends without waiting for a slow host.
 */
#include "stat_report.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "http_fetch.h"
#include "local_helpers.h"
#include "rest_request.h"
#include "vela_deployment.h"
#include "win_owners.h"

// Until InitLock runs, its critical section is only zero-filled and must not be entered.
StatReportInfo g_StatReportInfo;

namespace {

const char kClientVersion[] = "v0.9.0.9";
const char kNoMacAddress[] = "00-00-00-00-00-00";

std::string StatReportUrl(const std::string& query) { return std::string("http://") + VELA_STAT_HOST + "/datasta/?" + query; }

// Reads the record's six strings, so the caller must hold the record's Lock, as the heartbeat
// does.
std::string StatReportUrl(const StatReportInfo& info) {
    return StatReportUrl(StatReportQuery(info.TypeID, info.ModId, info.OperationID, info.MacAddress, info.UserName,
                                         info.ChannelNo));
}

// Sends one report on a thread of its own and waits for it to end or for wake, whichever comes
// first. False when wake came first: the report's thread then ends by itself later, holding
// nothing but its own copy of the address.
bool SendReportUnlessWoken(const std::string& url, HANDLE wake) {
    struct Report {
        std::string url;
        CScopedHandle done;
    };
    // Shared ownership lets the detached thread keep the address and the event alive after this
    // function has returned on a wake.
    auto report = std::make_shared<Report>();
    report->url = url;
    // Manual-reset, so the event stays signalled once the report's thread sets it.
    report->done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    bool detached = false;
    if (report->done.IsValid()) {
        try {
            std::thread([report] {
                HttpPost post;
                post.Get(report->url);
                SetEvent(report->done.Get());
            }).detach();
            detached = true;
        } catch (const std::system_error&) {
            // No thread to spare: the report goes out from here.
        }
    }
    // Without an event or a thread the report is sent here, synchronously; the result is true
    // because no wake could come first.
    if (!detached) {
        HttpPost post;
        post.Get(url);
        return true;
    }
    const HANDLE ends[2] = {report->done.Get(), wake};
    // Returns true only when the report's event ends the wait; with no wake handle the wait is on
    // that event alone.
    return WaitForMultipleObjects(wake != nullptr ? 2 : 1, ends, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void SendEach(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        HttpPost post;
        post.Get(url);
    }
}

// The threads of SendReportsAside that run.
std::atomic<int> g_reportsAside{0};

// Each report within kReportAsideLimitMs in all, however its host answers.
void SendEachWithinItsLimit(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        // Each report restarts the clock; the unsigned DWORD subtraction stays correct across a
        // GetTickCount wrap.
        const DWORD began = GetTickCount();
        const CHttpThreadLimits limited(nullptr, HttpExchangeBound::kProgress,
                                        [began] { return GetTickCount() - began >= kReportAsideLimitMs; });
        HttpPost post;
        post.Get(url);
    }
}

}  // namespace

// Zero-fills the critical section before InitLock makes it usable.
StatReportInfo::StatReportInfo() : Lock() {}

// Only the event is closed here; the heartbeat thread deletes the critical section itself.
StatReportInfo::~StatReportInfo() {
    if (WakeEvent != nullptr) CloseHandle(WakeEvent);
}

void StatReportInfo::InitLock() {
    InitializeCriticalSection(&Lock);
    // The event is reused across restarts and reset, so the signal from an earlier RequestStop
    // does not end the new thread at once.
    if (WakeEvent == nullptr) {
        WakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(WakeEvent);
    }
}

void StatReportInfo::RequestStop() {
    // The flag is set before the event, so a thread woken by the event already sees the stop.
    StopFlag = true;
    if (WakeEvent != nullptr) SetEvent(WakeEvent);
}

bool GetMacAddress(std::string& macAddress) {
    macAddress = kNoMacAddress;
    // The list usually fits the first buffer; a longer one is read again into a buffer of the
    // size the system asks for.
    ULONG size = 10368;
    std::vector<unsigned char> buffer;
    DWORD result = ERROR_BUFFER_OVERFLOW;
    // On overflow GetAdaptersInfo writes the needed size into size, so the next try allocates that
    // much; there are at most three tries.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.assign(size, 0);
        result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != ERROR_SUCCESS) return false;
    // Only the first adapter in the list is used.
    const IP_ADAPTER_INFO* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
    const BYTE* a = adapter->Address;
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    macAddress = text;
    return true;
}

std::string StatReportQuery(const std::string& typeId, const std::string& modId, const std::string& operationId,
                            const std::string& macAddress, const std::string& userName,
                            const std::string& channelNo) {
    std::string query = "TypeID=" + PercentEncode(typeId);
    query += "&ModId=" + PercentEncode(modId);
    query += "&OperationID=" + PercentEncode(operationId);
    query += "&MacAddress=" + PercentEncode(macAddress);
    query += "&UserName=" + PercentEncode(userName);
    // An empty channel is sent as the literal "000".
    query += "&ChannelNo=" + (channelNo.empty() ? std::string("000") : PercentEncode(channelNo));
    query += std::string("&VersionNo=") + kClientVersion;
    return query;
}

std::string StatReportAddress(const std::string& typeId, const std::string& modId, const std::string& operationId,
                              const std::string& macAddress, const std::string& userName, const std::string& channelNo) {
    return StatReportUrl(StatReportQuery(typeId, modId, operationId, macAddress, userName, channelNo));
}

std::string ShareReportAddress(const std::string& macAddress, const std::wstring& userName, const std::wstring& trackId,
                               const std::wstring& trackName) {
    std::string url = std::string("http://") + VELA_STAT_HOST + "/share/?method=add";
    url += "&MacAddress=" + PercentEncode(macAddress);
    url += "&UserName=" + PercentEncode(WideToUtf8(userName));
    url += "&TrackID=" + PercentEncode(WideToUtf8(trackId));
    // The quotes are added around the already encoded name, so they reach the host unencoded.
    url += "&TrackName=\"" + PercentEncode(WideToAnsi(trackName)) + "\"";
    return url;
}

bool SendReportsAside(std::vector<std::string> addresses) {
    // fetch_add returns the earlier count: with four threads running, the fifth call sees 4,
    // undoes its increment and drops its reports.
    if (g_reportsAside.fetch_add(1) >= kMaxReportsAside) {
        // The host holds the reports before these: it would hold these too.
        --g_reportsAside;
        return false;
    }
    const auto urls = std::make_shared<const std::vector<std::string>>(std::move(addresses));
    try {
        std::thread([urls] {
            SendEachWithinItsLimit(*urls);
            // The slot is freed only after the whole batch has been sent.
            --g_reportsAside;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        // The count is undone before the inline send, because no thread holds this slot.
        --g_reportsAside;
        // No thread to spare: the reports go out from here, each within a short request's bound.
        SendEach(*urls);
        return false;
    }
}

bool SendStatReport(const std::string& typeId, const std::string& modId, const std::string& operationId,
                    const std::string& macAddress, const std::string& userName, const std::string& channelNo) {
    HttpPost post;
    return post.Get(StatReportAddress(typeId, modId, operationId, macAddress, userName, channelNo));
}

bool SendShareReport(const std::string& macAddress, const std::wstring& userName, const std::wstring& trackId,
                     const std::wstring& trackName) {
    HttpPost post;
    return post.Get(ShareReportAddress(macAddress, userName, trackId, trackName));
}

unsigned __stdcall StatHeartbeatThread(void* reportInfo) {
    StatReportInfo* info = static_cast<StatReportInfo*>(reportInfo);
    info->Running = true;
    while (!info->StopFlag) {
        EnterCriticalSection(&info->Lock);
        // The address is copied under the lock, so the main window may change the strings while
        // the report is sent.
        const std::string url = StatReportUrl(*info);
        LeaveCriticalSection(&info->Lock);
        // Ends when the wake came before the report finished, or when a stop arrived while it was
        // being sent.
        if (!SendReportUnlessWoken(url, info->WakeEvent) || info->StopFlag) break;
        if (info->WakeEvent != nullptr) {
            // Once RequestStop has signalled the manual-reset event, this wait returns at once;
            // otherwise it times out after IntervalMs and the next report goes out.
            WaitForSingleObject(info->WakeEvent, info->IntervalMs);
        } else {
            Sleep(info->IntervalMs);
        }
    }
    // Deleting the lock here means InitLock must run again before each new start of the thread.
    DeleteCriticalSection(&info->Lock);
    info->Running = false;
    return 0;
}
