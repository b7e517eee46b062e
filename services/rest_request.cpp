#include "rest_request.h"

#include <windows.h>

#include <condition_variable>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "http_fetch.h"
#include "local_helpers.h"
#include "md5.h"
#include "vela_deployment.h"

// One reply file's lock: recursive, and a thread that must not wait goes before the workers.
struct RestReplyState {
    std::mutex mutex;
    std::condition_variable freed;
    DWORD owner = 0;       // the holding thread's id; 0: free
    unsigned depth = 0;    // the holder's holds, nested
    unsigned wanted = 0;   // threads that must not wait, waiting for the lock
    unsigned gaveWay = 0;  // calls that ended because the lock was wanted (the holder counts them)
    bool stale = false;    // the file holds an older call's reply, which could not be removed

    void SetStale(bool value) {
        std::lock_guard<std::mutex> guard(mutex);
        stale = value;
    }
    bool IsStale() {
        std::lock_guard<std::mutex> guard(mutex);
        return stale;
    }

    bool IsWanted() {
        std::lock_guard<std::mutex> guard(mutex);
        return wanted != 0;
    }
};

namespace {

// Process-wide state of this file is allocated once and never freed: threads that the player
// does not wait for at exit may still be inside a call while static objects are destroyed.
struct Parameter {
    std::string name;
    std::string value;  // raw bytes, as signed
};

// Signs the parameters given in the order of their names and builds the URL with the
// parameters in the given URL order.
RestRequestText BuildRequest(const std::string& method, const std::vector<Parameter>& urlOrder,
                             const std::vector<Parameter>& signOrder) {
    RestRequestText request;
    request.signingText = VELA_API_SECRET;
    for (const Parameter& p : signOrder) request.signingText += p.name + p.value;
    MD5 digest;
    digest.Update(request.signingText);

    std::string& url = request.url;
    url = "http://" VELA_REST_HOST "/api/rest/?method=" + PercentEncode(method);
    url += std::string("&api_key=") + VELA_API_KEY;
    for (const Parameter& p : urlOrder) url += "&" + p.name + "=" + PercentEncode(p.value);
    url += "&api_sig=" + digest.ToString();
    return request;
}

// A thread whose calls a window waits for: it does not wait behind a worker's call.
bool ThreadMustNotWait() { return ThreadExchangeBound() != HttpExchangeBound::kProgress; }

// The state of a reply's lock, found by the reply's name without regard to case.
RestReplyState& ReplyState(const std::wstring& replyName) {
    static std::mutex* guard = new std::mutex;
    static auto* states = new std::map<std::wstring, std::unique_ptr<RestReplyState>>;
    std::wstring key;
    for (wchar_t c : replyName) key += static_cast<wchar_t>(std::towlower(c));
    std::lock_guard<std::mutex> hold(*guard);
    std::unique_ptr<RestReplyState>& slot = (*states)[key];
    if (!slot) slot.reset(new RestReplyState);
    return *slot;
}

// Deletes the reply file, sends the request and leaves its reply in the file.
void FetchReply(const std::wstring& replyName, const std::string& url) {
    RestReplyLock hold(replyName);
    const std::wstring path = RestReplyPath(replyName);
    if (path.empty()) return;
    CreateDirectoryTree(path.substr(0, path.rfind(L'\\')));
    DeleteFileW(path.c_str());
    // Another program may hold the old reply open, so that it cannot be removed (nor written).
    const bool oldReplyGone = ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;

    // A worker's call gives way to a thread that must not wait for the file.
    RestReplyState& state = ReplyState(replyName);
    bool askedToGiveWay = false;
    std::optional<CHttpThreadLimits> giveWay;
    if (!ThreadMustNotWait()) {
        giveWay.emplace(nullptr, ThreadExchangeBound(), [&state, &askedToGiveWay] {
            if (state.IsWanted()) askedToGiveWay = true;
            return askedToGiveWay;
        });
    }
    auto down = std::make_shared<MusicDown>();
    down->SetRedirectLocation(std::string());
    down->SetSpareText(std::wstring());
    down->SetTargetFile(path);
    // The URL holds nothing but ASCII once its values are percent-encoded.
    const bool answered = down->DownloadToFile(AsciiToWide(url), 1024000);
    if (!answered) DeleteFileW(path.c_str());
    // An older reply that stayed is no answer to this call: its readers are told so until a
    // call of this reply leaves its own.
    state.SetStale((!answered || !oldReplyGone) && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    if (!answered && askedToGiveWay) ++state.gaveWay;
}

}  // namespace

std::string PercentEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '_' || b == '.' || b == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

RestRequestText BuildRestByProductId(const std::string& method, const std::wstring& productId) {
    std::vector<Parameter> params = {{"ProductID", WideToAnsi(productId)}};
    return BuildRequest(method, params, params);
}

RestRequestText BuildRestByArtistId(const std::string& method, const std::wstring& artistId) {
    std::vector<Parameter> params = {{"artistID", WideToAnsi(artistId)}, {"page", "1"}, {"per_page", "100"}};
    return BuildRequest(method, params, params);
}

RestRequestText BuildRestForUser(const std::string& method, const std::wstring& userName,
                                 const std::string& paramName, const std::wstring& paramValue,
                                 bool paramSortsFirst) {
    Parameter user{"u_name", WideToAnsi(userName)};
    Parameter param{paramName, WideToAnsi(paramValue)};
    std::vector<Parameter> urlOrder = {user, param};
    std::vector<Parameter> signOrder = paramSortsFirst ? std::vector<Parameter>{param, user} : urlOrder;
    return BuildRequest(method, urlOrder, signOrder);
}

RestRequestText BuildRestWithParam(const std::string& method, const std::string& paramName,
                                   const std::wstring& paramValue) {
    std::vector<Parameter> params = {{paramName, WideToAnsi(paramValue)}};
    return BuildRequest(method, params, params);
}

int RestGetByProductId(const std::wstring& replyName, const std::string& method, const std::wstring& productId) {
    FetchReply(replyName, BuildRestByProductId(method, productId).url);
    return 1;
}

int RestGetByArtistId(const std::wstring& replyName, const std::string& method, const std::wstring& artistId) {
    FetchReply(replyName, BuildRestByArtistId(method, artistId).url);
    return 1;
}

int RestGetForUser(const std::wstring& replyName, const std::string& method, const std::wstring& userName,
                   const std::string& paramName, const std::wstring& paramValue, bool paramSortsFirst) {
    FetchReply(replyName, BuildRestForUser(method, userName, paramName, paramValue, paramSortsFirst).url);
    return 1;
}


std::wstring RestReplyPath(const std::wstring& replyName) {
    std::wstring folder;
    if (!GetUserDataFolder(folder) || folder.empty()) return std::wstring();
    return folder + L"\\" + replyName;
}

std::wstring RestReplyToRead(const std::wstring& replyName) {
    return ReplyState(replyName).IsStale() ? std::wstring() : RestReplyPath(replyName);
}

RestReplyLock::RestReplyLock(const std::wstring& replyName) : state_(ReplyState(replyName)), gaveWayBefore_(0) {
    const DWORD self = ::GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(state_.mutex);
    if (state_.owner != self) {
        if (ThreadMustNotWait()) {
            // The holder's call (a worker's) sees this and ends.
            ++state_.wanted;
            state_.freed.wait(lock, [this] { return state_.depth == 0; });
            --state_.wanted;
        } else {
            state_.freed.wait(lock, [this] { return state_.depth == 0 && state_.wanted == 0; });
        }
        state_.owner = self;
    }
    ++state_.depth;
    gaveWayBefore_ = state_.gaveWay;
}

RestReplyLock::~RestReplyLock() {
    std::lock_guard<std::mutex> lock(state_.mutex);
    if (--state_.depth != 0) return;
    state_.owner = 0;
    state_.freed.notify_all();
}

bool RestReplyLock::GaveWay() const { return state_.gaveWay != gaveWayBefore_; }
