/*
 * Runs HTTP GET exchanges over a non-blocking IPv4 TCP socket, where every wait goes through
 * WaitReady and is bounded by per-call time-outs, by the exchange limits that ExchangeTimeLeft
 * works out, and by the thread's abort event or give-up check. CHttpThreadLimits installs those
 * limits per thread and nests, restoring the outer ones when it goes. A CHttpSocket exchange runs
 * in order: CreateSocket and Connect, FormatRequest, SendRequest (which also reads the reply
 * header and keeps the bytes after it), then Receive, which serves the body raw or unchunked.
 * Close resets the per-response state so that the object can connect again. CHttpRequest adds URL
 * splitting, default field values and the OpenGet and Get calls built on these steps.
 */
#include "http_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "host_lookup.h"

namespace {

// Stored as CHttpRequest's m_cookie; it is sent only when a caller passes it to FormatRequest, and
// OpenGet passes no cookie.
const char kDefaultCookie[] =
    "__utma=173295441.1960843012.1291687201.1291687201.1291687201.1; "
    "__utmz=173295441.1291687201.1.1.utmcsr=(direct)|utmccn=(direct)|utmcmd=(none); "
    "__utmc=173295441; PHPSESSID=6b1a39e4c0d2f8a7e5b3c1d9f0a2b4c6; vela_client=1.0.0.1234";

const char kAccept[] =
    "image/jpeg, application/x-ms-application, image/gif, application/xaml+xml, image/pjpeg, "
    "application/x-ms-xbap, */*";
const char kAcceptLanguage[] = "zh-cn";

// PrepareBodyTransfer sets this as the send time-out once the header has been read.
const int kBodySendTimeoutMs = 1000;
// PrepareBodyTransfer asks for these socket buffer sizes; it ignores whether setsockopt accepts
// them.
const int kReceiveBufferBytes = 0x400000;
const int kSendBufferBytes = 0x80000;
// Block size for Get's reads into the caller's buffer and for the drain when there is no buffer.
const int kBlockBytes = 1024;
// Header reads and the chunk framing take the socket's bytes in blocks of this size.
const int kHeaderBlockBytes = 4096;
// A chunk-size line or trailer line longer than this is no framing of ours to follow.
const size_t kMaxFramingLine = 4096;

// While a thread has an abort event or a give-up check, its waits look at them this often.
const DWORD kAbortCheckMs = 50;

// The limits of CHttpThreadLimits, per thread. The check belongs to the object that set it, which
// outlives its use here.
struct ThreadExchangeLimits {
    // Event handle checked without waiting; null when the thread has none.
    HANDLE abort;
    // Which limit ExchangeTimeLeft applies to a short exchange; Connect copies it into the socket.
    HttpExchangeBound bound;
    // Points at the innermost CHttpThreadLimits' check, which already includes the outer ones.
    const std::function<bool()>* giveUp;
};
// Each thread starts with no abort, the kWhole bound and no check, until a CHttpThreadLimits
// changes them.
thread_local ThreadExchangeLimits t_limits = {nullptr, HttpExchangeBound::kWhole, nullptr};

// The most time that received bytes can buy a paced exchange (tick counts are compared as signed
// differences, so no deadline may lie further than about 24 days ahead).
const unsigned long long kMaxPacedCreditMs = 24ull * 60 * 60 * 1000;

// Milliseconds from now to a tick count (0 once it has passed; tick counts wrap).
DWORD MsUntil(DWORD tick) {
    // The signed difference survives wrap-around: with tick 0x00000010 and now 0xFFFFFFF0 the
    // difference is 0x20, so 32 ms remain, not about four billion.
    const LONG left = static_cast<LONG>(tick - ::GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

// The thread's abort event is set, or its give-up check says to end the exchange.
bool ThreadAborted() {
    // A zero time-out only polls the event, so this check never blocks.
    if (t_limits.abort != nullptr && ::WaitForSingleObject(t_limits.abort, 0) == WAIT_OBJECT_0) return true;
    return t_limits.giveUp != nullptr && (*t_limits.giveUp)();
}

// Whether the thread's waits must look at the abort event or the give-up check as they wait.
bool ThreadMayAbort() { return t_limits.abort != nullptr || t_limits.giveUp != nullptr; }

// Lowers ASCII letters only, with no locale, so header names compare the same way everywhere.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// CR or LF in a value would end its field early and begin another, so FormatRequest refuses such
// text; null counts as having no break.
bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The hexadecimal size at the start of a chunk-size line (extensions after ';' ignored); false
// when the line holds no sound size.
bool ParseChunkSize(const std::string& line, unsigned long long& size) {
    // Example: "1a;name=x" gives 26, "  1A  " gives 26, while "1a x" and an empty line are
    // refused.
    size = 0;
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t digits = 0;
    for (; i < line.size(); ++i, ++digits) {
        char c = AsciiLower(line[i]);
        int value = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (value < 0) break;
        // Above 2^60-1 one more hex digit would overflow 64 bits, so the line is refused first.
        if (size > (~0ull >> 4)) return false;
        size = size * 16 + static_cast<unsigned>(value);
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    // At least one digit, then only blanks before an extension or the end of the line.
    return digits > 0 && (i == line.size() || line[i] == ';');
}

// Writes "name: value" and CRLF; FormatRequest has already refused values with line breaks.
void AppendField(std::string& request, const char* name, const char* value) {
    request += name;
    request += ": ";
    request += value;
    request += "\r\n";
}

template <typename Char>
Char UpperAscii(Char c) {
    // Templated so that the narrow and the wide SplitUrl share one routine.
    return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename String>
bool SplitUrlText(const String& url, bool upperCase, String& scheme, String& host, String& path,
                  unsigned short& port) {
    scheme.clear();
    host.clear();
    path.clear();
    port = 80;
    // Only scheme and host come from the copy; upper-casing keeps the length, so indices found in
    // it hold for url too.
    String copy = url;
    if (upperCase) {
        for (auto& c : copy) c = UpperAscii(c);
    }
    size_t rest = 0;
    size_t colon = copy.find(':');
    if (colon != String::npos) {
        scheme = copy.substr(0, colon);
        rest = colon + 1;
    } else {
        // Without any colon the scheme is HTTP and the host starts at the beginning.
        const char http[] = "HTTP";
        scheme.assign(http, http + 4);
    }
    // String(2, '/') builds "//" for either character type; the slashes are skipped when present.
    if (copy.compare(rest, 2, String(2, '/')) == 0) rest += 2;
    size_t hostEnd = rest;
    while (hostEnd < copy.size() && CHttpRequest::IsHostChar(copy[hostEnd])) ++hostEnd;
    host = copy.substr(rest, hostEnd - rest);
    path = url.substr(hostEnd);
    size_t portColon = host.find(':');
    if (portColon != String::npos) {
        unsigned long number = 0;
        size_t digits = 0;
        for (size_t i = portColon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9'; ++i) {
            number = number * 10 + static_cast<unsigned long>(host[i] - '0');
            // Stops as soon as the number passes 65535 rather than after the last digit.
            if (number > 65535) return false;
            ++digits;
        }
        host.erase(portColon);
        // "host:" with no digits or with port 0 is refused; otherwise the digits that came before
        // the first non-digit give the port.
        if (digits == 0 || number == 0) return false;
        port = static_cast<unsigned short>(number);
    }
    return !host.empty();
}

}  // namespace

// One select call on the socket, which also sits in the exception set so that a failed
// non-blocking connect wakes the wait; Failed means only that set marked it. INFINITE passes no
// timeval and blocks until the socket turns ready or fails.
SocketWait WaitForSocket(SOCKET s, bool forWrite, DWORD timeoutMs) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    // Example: 1500 ms becomes one second and 500000 microseconds.
    timeval wait = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000 * 1000)};
    const int n = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed,
                         timeoutMs == INFINITE ? nullptr : &wait);
    if (n == SOCKET_ERROR) return SocketWait::Error;
    if (n == 0) return SocketWait::TimedOut;
    return FD_ISSET(s, &ready) ? SocketWait::Ready : SocketWait::Failed;
}

// ---------------------------------------------------------------------------------------------
// CHttpThreadLimits

CHttpThreadLimits::CHttpThreadLimits(HANDLE abortEvent, HttpExchangeBound bound, std::function<bool()> giveUp)
    : m_outerAbort(t_limits.abort), m_outerBound(t_limits.bound), m_outerGiveUp(t_limits.giveUp),
      m_giveUp(std::move(giveUp)) {
    // A null event keeps the outer object's event; the bound is always replaced.
    if (abortEvent != nullptr) t_limits.abort = abortEvent;
    t_limits.bound = bound;
    // Without a check of its own, the outer check stays installed unchanged.
    if (!m_giveUp) return;
    // The outer objects' checks still count: the outer object outlives this one.
    if (const std::function<bool()>* outer = m_outerGiveUp) {
        // The combined check holds the outer pointer, which stays valid because the outer object
        // lives longer.
        m_giveUp = [own = std::move(m_giveUp), outer] { return own() || (*outer)(); };
    }
    // The thread's state points into this object, so objects on one thread must end in reverse
    // order of creation.
    t_limits.giveUp = &m_giveUp;
}

CHttpThreadLimits::~CHttpThreadLimits() {
    // Puts back what was in place at construction, which is right only when objects on a thread
    // nest.
    t_limits.abort = m_outerAbort;
    t_limits.bound = m_outerBound;
    t_limits.giveUp = m_outerGiveUp;
}

// Connect reads this, so a changed bound reaches only exchanges that connect afterwards.
HttpExchangeBound ThreadExchangeBound() { return t_limits.bound; }

// ---------------------------------------------------------------------------------------------
// CHttpSocket

CHttpSocket::CHttpSocket()
    : m_socket(INVALID_SOCKET), m_connected(false), m_headerRead(false), m_headerComplete(false),
      m_chunked(false), m_headerLength(-1), m_pendingUsed(0), m_chunkStep(kChunkSize), m_chunkLeft(0),
      m_port(80), m_receiveTimeoutMs(INFINITE), m_sendTimeoutMs(INFINITE), m_short(false),
      m_bound(HttpExchangeBound::kWhole), m_exchangeStart(0), m_lastProgress(0), m_received(0) {}

// Closing here also releases the socket when the caller forgot to.
CHttpSocket::~CHttpSocket() { Close(); }

// Refuses a connected object, and reuses a socket created but not yet connected.
bool CHttpSocket::CreateSocket() {
    if (m_connected) return false;
    if (m_socket != INVALID_SOCKET) return true;
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET) return false;
    // Never blocking: every wait of the connection is one of WaitReady, which keeps the time-outs
    // and limits and ends at the thread's abort.
    u_long nonBlocking = 1;
    if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) != 0) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
        return false;
    }
    // Each new socket starts with no time-outs, so SetTimeout must come after it exists.
    m_receiveTimeoutMs = INFINITE;
    m_sendTimeoutMs = INFINITE;
    return true;
}

// Short exchanges only. kWhole: a fixed span from Connect. kPaced: received bytes extend the span,
// but silence longer than the short limit still ends it. kProgress and any other bound: the stall
// limit after the last progress.
DWORD CHttpSocket::ExchangeTimeLeft() const {
    if (!m_short) return INFINITE;
    switch (m_bound) {
    case HttpExchangeBound::kWhole:
        return MsUntil(m_exchangeStart + kShortExchangeLimitMs);
    case HttpExchangeBound::kPaced: {
        // With a floor of F bytes per second, receiving 3F bytes adds 3000 ms to the deadline.
        const unsigned long long credit =
            std::min(m_received * 1000 / kPacedFloorBytesPerSecond, kMaxPacedCreditMs);
        const DWORD paced = MsUntil(m_exchangeStart + kShortExchangeLimitMs + static_cast<DWORD>(credit));
        return std::min(paced, MsUntil(m_lastProgress + kShortExchangeLimitMs));
    }
    case HttpExchangeBound::kProgress:
        break;
    }
    return MsUntil(m_lastProgress + kStallLimitMs);
}

// Sent bytes count as progress against stalls but buy no paced credit; only received bytes do.
void CHttpSocket::NoteProgress(int bytes, bool received) {
    if (bytes <= 0) return;
    m_lastProgress = ::GetTickCount();
    if (received) m_received += static_cast<unsigned long long>(bytes);
}

// Waits in slices so that the thread's abort and the exchange deadline are checked again before
// each select.
bool CHttpSocket::WaitReady(bool forWrite, DWORD timeoutMs, DWORD began) const {
    for (;;) {
        if (ThreadAborted()) return false;
        DWORD left = ExchangeTimeLeft();
        // began plus timeoutMs is this call's own deadline, whichever of the two limits comes
        // first wins.
        if (timeoutMs != INFINITE) left = std::min(left, MsUntil(began + timeoutMs));
        if (left == 0) return false;
        // With an abort source present, no slice exceeds kAbortCheckMs, so an abort is seen within
        // about that time.
        if (ThreadMayAbort()) left = std::min(left, kAbortCheckMs);
        const SocketWait result = WaitForSocket(m_socket, forWrite, left);
        // A Failed result counts as ready; the recv, send or getsockopt that follows reports the
        // error.
        if (result == SocketWait::Error) return false;
        // Ready, or failed: the operation that follows tells which.
        if (result != SocketWait::TimedOut) return true;
    }
}

// began is fixed once, so m_receiveTimeoutMs bounds the whole call, not each of its waits.
int CHttpSocket::ReceiveSome(char* buffer, int size) {
    const DWORD began = ::GetTickCount();
    for (;;) {
        // A fast answer that would outlast the limits ends with them too.
        if (ThreadAborted() || ExchangeTimeLeft() == 0) return -1;
        // recv returns 0 for the peer's orderly close, which is passed on as 0; only
        // WSAEWOULDBLOCK leads to a wait.
        const int got = recv(m_socket, buffer, size, 0);
        if (got >= 0) {
            NoteProgress(got, true);
            return got;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitReady(false, m_receiveTimeoutMs, began)) return -1;
    }
}

// Clears the header, pending body and chunk state; the formatted request, host address, time-outs
// and received count are not reset here.
bool CHttpSocket::Close() {
    if (m_socket != INVALID_SOCKET) {
        if (closesocket(m_socket) == SOCKET_ERROR) return false;
    }
    m_socket = INVALID_SOCKET;
    m_connected = false;
    m_headerRead = false;
    m_headerComplete = false;
    m_chunked = false;
    m_headerLength = -1;
    m_header.clear();
    m_pending.clear();
    m_pendingUsed = 0;
    m_chunkStep = kChunkSize;
    m_chunkLeft = 0;
    return true;
}

bool CHttpSocket::Connect(const char* host, unsigned short port) {
    if (!host || !*host) return false;
    if (m_connected) Close();
    // The exchange clock, the paced byte count and the thread's bound are all taken at Connect.
    m_exchangeStart = ::GetTickCount();
    m_lastProgress = m_exchangeStart;
    m_received = 0;
    m_bound = t_limits.bound;
    if (ThreadAborted()) return false;
    m_port = port;
    // A resolver that hangs is not waited for beyond the exchange's time or the thread's abort
    // (or give-up).
    std::vector<HostAddress> found;
    // The lookup gets the exchange's remaining time and ThreadAborted as its cancel check; only
    // the first IPv4 address found is tried.
    if (LookUpHost(host, AF_INET, 0, ExchangeTimeLeft(), ThreadAborted, found) != HostLookupResult::kFound)
        return false;
    sockaddr_in address;
    std::memcpy(&address, &found.front().address, sizeof address);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address.sin_addr);
    char dotted[32];
    // Keeps the dotted form of the address actually connected to.
    std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    m_hostAddress = dotted;
    address.sin_port = htons(port);
    // Created after the lookup; a socket made earlier by CreateSocket is reused here.
    if (!CreateSocket()) return false;
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        // A non-blocking connect reports WSAEWOULDBLOCK; the wait has no limit of its own, only
        // the exchange limits and the thread's abort, and SO_ERROR then tells success from
        // failure.
        if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitReady(true, INFINITE, m_exchangeStart)) return false;
        int error = 0;
        int size = sizeof error;
        if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    // The finished connect counts as progress for the stall limit.
    m_lastProgress = ::GetTickCount();
    m_connected = true;
    return true;
}

// began is fixed once, so the send time-out bounds the whole send.
bool CHttpSocket::SendAll(const char* data, size_t length) {
    const DWORD began = ::GetTickCount();
    while (length > 0) {
        if (ThreadAborted() || ExchangeTimeLeft() == 0) return false;
        // Each send call gets at most 1 MiB (0x100000) and fits an int.
        int chunk = length > 0x100000 ? 0x100000 : static_cast<int>(length);
        int sent = send(m_socket, data, chunk, 0);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitReady(true, m_sendTimeoutMs, began)) return false;
            continue;
        }
        // A send that moves no bytes is taken as failure, so the loop cannot spin.
        if (sent <= 0) return false;
        NoteProgress(sent, false);
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Null data sends the request FormatRequest built; a length of zero or less measures data with
// strlen.
bool CHttpSocket::SendRequest(const char* data, int length) {
    if (!m_connected) return false;
    size_t size;
    if (data) {
        size = length > 0 ? static_cast<size_t>(length) : std::strlen(data);
    } else {
        data = m_request.c_str();
        size = m_request.size();
    }
    if (size == 0 || !SendAll(data, size)) return false;
    int headerLength = 0;
    // The header is read at once but its result is not returned: true means only that the request
    // went out, and callers check the header themselves.
    ReadResponseHeader(headerLength);
    return true;
}

// 0 means end of body or no connection, since Close clears m_connected; -1 means failure.
int CHttpSocket::Receive(char* buffer, int size) {
    if (!m_connected || !buffer || size <= 0) return 0;
    return m_chunked ? ReceiveChunked(buffer, size) : ReceiveRaw(buffer, size);
}

// Bytes that came along with the header are served before the socket is read again.
int CHttpSocket::ReceiveRaw(char* buffer, int size) {
    if (m_pendingUsed < m_pending.size()) {
        size_t count = m_pending.size() - m_pendingUsed;
        if (count > static_cast<size_t>(size)) count = static_cast<size_t>(size);
        std::memcpy(buffer, m_pending.data() + m_pendingUsed, count);
        m_pendingUsed += count;
        if (m_pendingUsed == m_pending.size()) {
            m_pending.clear();
            m_pendingUsed = 0;
        }
        return static_cast<int>(count);
    }
    int got = ReceiveSome(buffer, size);
    if (got <= 0) {
        // After the close or failure the socket is closed, so later Receive calls return 0.
        Close();
        return got < 0 ? -1 : 0;
    }
    return got;
}

int CHttpSocket::FailBody() {
    Close();
    return -1;
}

// Framing lines come from m_pending, topped up from the socket; bytes past the line stay there for
// ReceiveRaw.
bool CHttpSocket::ReadFramingLine(std::string& line) {
    line.clear();
    for (;;) {
        size_t lf = m_pending.find('\n', m_pendingUsed);
        if (lf != std::string::npos) {
            line.assign(m_pending, m_pendingUsed, lf - m_pendingUsed);
            m_pendingUsed = lf + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line.size() <= kMaxFramingLine;
        }
        // An unfinished line already beyond the limit is refused before reading more, so m_pending
        // cannot grow without bound.
        if (m_pending.size() - m_pendingUsed > kMaxFramingLine) return false;
        // Drops consumed bytes before appending, so m_pending holds only unread data.
        m_pending.erase(0, m_pendingUsed);
        m_pendingUsed = 0;
        char block[kHeaderBlockBytes];
        int got = ReceiveSome(block, sizeof block);
        if (got <= 0) return false;
        m_pending.append(block, static_cast<size_t>(got));
    }
}

// Example: "5\r\nhello\r\n0\r\n\r\n" returns the five bytes of hello, reads the empty line after
// them and size 0, then the empty trailer line closes the socket and returns 0.
int CHttpSocket::ReceiveChunked(char* buffer, int size) {
    std::string line;
    for (;;) {
        switch (m_chunkStep) {
        case kChunkSize:
            if (!ReadFramingLine(line) || !ParseChunkSize(line, m_chunkLeft)) return FailBody();
            m_chunkStep = m_chunkLeft == 0 ? kChunkTrailer : kChunkData;
            break;
        case kChunkData: {
            // Never past the chunk's end, so the next framing line stays unread.
            int want = m_chunkLeft < static_cast<unsigned long long>(size) ? static_cast<int>(m_chunkLeft) : size;
            int got = ReceiveRaw(buffer, want);
            // The peer's close inside a chunk cuts the body short: not its end.
            if (got <= 0) return FailBody();
            m_chunkLeft -= static_cast<unsigned long long>(got);
            if (m_chunkLeft == 0) m_chunkStep = kChunkDataEnd;
            return got;
        }
        case kChunkDataEnd:
            // The line after a chunk's data must be empty, or the framing is broken.
            if (!ReadFramingLine(line) || !line.empty()) return FailBody();
            m_chunkStep = kChunkSize;
            break;
        case kChunkTrailer:
            // Trailer fields are not used; the empty line ends the body.
            if (!ReadFramingLine(line)) return FailBody();
            if (line.empty()) {
                Close();
                return 0;
            }
            break;
        }
    }
}

void CHttpSocket::ReadHeaderFromSocket() {
    // In blocks: what follows the empty line is the start of the body and is kept for Receive.
    char block[kHeaderBlockBytes];
    for (;;) {
        // The header may grow to at most kHeaderCapacity bytes.
        size_t room = static_cast<size_t>(kHeaderCapacity) - m_header.size();
        if (room == 0) {
            // No end within the capacity: nothing after it can be trusted as body. The socket
            // goes; the header stays readable as it came.
            std::string kept;
            kept.swap(m_header);
            Close();
            m_header.swap(kept);
            break;
        }
        int got = ReceiveSome(block, static_cast<int>(room < sizeof block ? room : sizeof block));
        // On close or failure m_headerComplete stays false and the bytes so far stay in m_header.
        if (got <= 0) break;
        // Starting three bytes back finds a "\r\n\r\n" split across two blocks.
        size_t searchFrom = m_header.size() < 3 ? 0 : m_header.size() - 3;
        m_header.append(block, static_cast<size_t>(got));
        size_t end = m_header.find("\r\n\r\n", searchFrom);
        if (end != std::string::npos) {
            // What follows the empty line is the body's start, served first by Receive.
            m_pending.assign(m_header, end + 4, std::string::npos);
            m_pendingUsed = 0;
            m_header.erase(end + 4);
            m_headerComplete = true;
            break;
        }
    }
}

// Reads the header once per connection; later calls return the stored text and length.
const char* CHttpSocket::ReadResponseHeader(int& length) {
    if (!m_headerRead && m_connected) {
        m_header.clear();
        ReadHeaderFromSocket();
        m_headerRead = true;
        m_headerLength = static_cast<int>(m_header.size());
        std::string coding;
        // Chunked only when the whole value is "chunked" in any letter case; a list such as "gzip,
        // chunked" leaves the body raw.
        m_chunked = m_headerComplete && GetHeaderValue("Transfer-Encoding", coding) && coding.size() == 7;
        for (size_t i = 0; m_chunked && i < coding.size(); ++i) m_chunked = AsciiLower(coding[i]) == "chunked"[i];
        m_chunkStep = kChunkSize;
        m_chunkLeft = 0;
    }
    length = m_headerRead ? m_headerLength : 0;
    return m_header.c_str();
}

// Returns the first field whose name matches in any letter case with the colon right after it, and
// trims blanks from the value: "content-length:  42 " gives "42".
bool CHttpSocket::GetHeaderValue(const char* name, std::string& out) const {
    out.clear();
    if (!m_headerRead || !name || !*name) return false;
    const size_t nameLength = std::strlen(name);
    // Starts after the status line, which is not a field.
    size_t lineStart = m_header.find('\n');  // the status line is not a field
    while (lineStart != std::string::npos) {
        ++lineStart;
        size_t lineEnd = m_header.find('\n', lineStart);
        if (lineEnd == std::string::npos) break;  // a line that never ended is not a field
        size_t end = lineEnd;
        if (end > lineStart && m_header[end - 1] == '\r') --end;
        if (end - lineStart > nameLength && m_header[lineStart + nameLength] == ':') {
            bool same = true;
            for (size_t i = 0; i < nameLength && same; ++i)
                same = AsciiLower(m_header[lineStart + i]) == AsciiLower(name[i]);
            if (same) {
                size_t begin = lineStart + nameLength + 1;
                while (begin < end && IsBlank(m_header[begin])) ++begin;
                while (end > begin && IsBlank(m_header[end - 1])) --end;
                out.assign(m_header, begin, end - begin);
                return true;
            }
        }
        lineStart = lineEnd;
    }
    return false;
}

// -1 when the field is missing; otherwise the copied length, cut to size-1: "keep-alive" into 5
// bytes gives "keep" and 4.
int CHttpSocket::GetHeaderValue(const char* name, char* out, int size) const {
    if (out && size > 0) out[0] = '\0';
    std::string value;
    if (!GetHeaderValue(name, value)) return -1;
    if (!out || size <= 0) return 0;
    size_t copied = value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, value.data(), copied);
    out[copied] = '\0';
    return static_cast<int>(copied);
}

// Digits only: an empty value, "+5" or "12a" is refused.
bool CHttpSocket::GetContentLengthField(unsigned long long& length) const {
    length = 0;
    std::string value;
    if (!GetHeaderValue("Content-Length", value) || value.empty()) return false;
    unsigned long long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        // Keeps number*10+9 within 64 bits.
        if (number > (~0ull - 9) / 10) return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    length = number;
    return true;
}

// -1 before any header read, 0 for text that is not "HTTP/x.y" plus three digits; "HTTP/1.1 206
// Partial" gives 206.
int CHttpSocket::GetStatusCode() const {
    if (!m_headerRead) return -1;
    if (m_header.size() < 12 || m_header.compare(0, 5, "HTTP/") != 0) return 0;
    int code = 0;
    for (size_t i = 9; i < 12; ++i) {
        char c = m_header[i];
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

// Builds the GET request into m_request; null text fields are left out, except host, path and user
// agent, which become empty.
const char* CHttpSocket::FormatRequest(const char* host, const char* path, int& length, const char* cookie,
                                       const char* referer, const char* userAgent, const char* accept,
                                       const char* acceptEncoding, const char* acceptLanguage,
                                       unsigned long rangeFrom, unsigned long rangeTo) {
    m_request.clear();
    length = 0;
    if (!host) host = "";
    if (!path) path = "";
    if (!userAgent) userAgent = "";
    const char* texts[] = {host, path, cookie, referer, userAgent, accept, acceptEncoding, acceptLanguage};
    for (const char* text : texts) {
        // Any value with a line break yields null and an empty m_request.
        if (HasLineBreak(text)) return nullptr;
    }
    m_request = "GET ";
    // A path without a leading slash gets one, so "x" is requested as "/x".
    if (path[0] != '/') m_request += '/';
    m_request += path;
    m_request += " HTTP/1.1\r\n";
    if (accept) AppendField(m_request, "Accept", accept);
    if (referer) AppendField(m_request, "Referer", referer);
    if (acceptLanguage) AppendField(m_request, "Accept-Language", acceptLanguage);
    AppendField(m_request, "User-Agent", userAgent);
    if (acceptEncoding) AppendField(m_request, "Accept-Encoding", acceptEncoding);
    AppendField(m_request, "Host", host);
    AppendField(m_request, "Connection", "Keep-Alive");
    if (cookie) AppendField(m_request, "Cookie", cookie);
    // Example: 100 and 199 send "bytes=100-199", 100 and 0 send "bytes=100-"; a range from byte 0
    // is never sent.
    if (rangeFrom != 0) {
        std::string range = "bytes=" + std::to_string(rangeFrom) + "-";
        if (rangeFrom < rangeTo) range += std::to_string(rangeTo);
        AppendField(m_request, "Range", range.c_str());
    }
    m_request += "\r\n";
    length = static_cast<int>(m_request.size());
    return m_request.c_str();
}

// Needs a socket; a value of zero or less means no limit.
bool CHttpSocket::SetTimeout(int milliseconds, int kind) {
    if (m_socket == INVALID_SOCKET || (kind != kReceiveTimeout && kind != kSendTimeout)) return false;
    (kind == kReceiveTimeout ? m_receiveTimeoutMs : m_sendTimeoutMs) =
        milliseconds > 0 ? static_cast<DWORD>(milliseconds) : INFINITE;
    return true;
}

// Both sizes are tried even when the first is refused.
bool CHttpSocket::SetBufferSizes(int receiveBytes, int sendBytes) {
    if (m_socket == INVALID_SOCKET) return false;
    bool ok = setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBytes),
                         sizeof receiveBytes) == 0;
    ok = setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBytes),
                    sizeof sendBytes) == 0 && ok;
    return ok;
}

// Results are ignored; the exchange goes on with whatever the socket allows.
void CHttpSocket::PrepareBodyTransfer() {
    SetTimeout(kBodySendTimeoutMs, kSendTimeout);
    SetBufferSizes(kReceiveBufferBytes, kSendBufferBytes);
}

// ---------------------------------------------------------------------------------------------
// CHttpRequest

CHttpRequest::CHttpRequest() : m_cookie(kDefaultCookie), m_userAgent(kHttpUserAgent), m_accept(kAccept) {}

CHttpRequest::~CHttpRequest() { Close(); }

// No '_', '@' or '[': such characters end the host.
bool CHttpRequest::IsHostChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':';
}

// The narrow form upper-cases scheme and host; the wide form keeps their case.
bool CHttpRequest::SplitUrl(const std::string& url, std::string& scheme, std::string& host, std::string& path,
                            unsigned short& port) {
    return SplitUrlText(url, true, scheme, host, path, port);
}

bool CHttpRequest::SplitUrl(const std::wstring& url, std::wstring& scheme, std::wstring& host, std::wstring& path,
                            unsigned short& port) {
    return SplitUrlText(url, false, scheme, host, path, port);
}

// Steps run in order: format, short exchange, connect, time-outs, send (which reads the header),
// then body settings.
bool CHttpRequest::OpenGet(const std::string& url) {
    std::string scheme, host, path;
    unsigned short port = 80;
    if (!SplitUrl(url, scheme, host, path, port)) return false;
    int length = 0;
    // No Accept-Encoding: bodies are never decompressed, so none but the identity is taken.
    if (!FormatRequest(host.c_str(), path.c_str(), length, nullptr, nullptr, m_userAgent.c_str(),
                       m_accept.c_str(), nullptr, kAcceptLanguage, 0, 0)) {
        return false;
    }
    SetShortExchange();
    if (!CreateSocket() || !Connect(host.c_str(), port)) {
        Close();
        return false;
    }
    // Set once the socket exists, since SetTimeout needs it and CreateSocket resets both.
    SetTimeout(kGetReceiveTimeoutMs, kReceiveTimeout);
    SetTimeout(kGetSendTimeoutMs, kSendTimeout);
    if (!SendRequest()) {
        Close();
        return false;
    }
    PrepareBodyTransfer();
    return true;
}

// True whenever the request was sent, even if the body comes short; the buffer is not
// zero-terminated.
bool CHttpRequest::Get(const std::string& url, char* buffer, size_t size) {
    if (!OpenGet(url)) return false;
    unsigned long long bodyLength = 0;
    const bool lengthKnown = GetContentLengthField(bodyLength);
    if (buffer && size > 0) {
        size_t want = size;
        // Example: a 1024-byte buffer and Content-Length 300 read at most 300 bytes.
        if (lengthKnown && bodyLength < want) want = static_cast<size_t>(bodyLength);
        size_t filled = 0;
        while (filled < want) {
            size_t block = want - filled < static_cast<size_t>(kBlockBytes) ? want - filled : kBlockBytes;
            int got = Receive(buffer + filled, static_cast<int>(block));
            if (got <= 0) break;
            filled += static_cast<size_t>(got);
        }
    } else if (!lengthKnown || bodyLength > 0) {
        char drop[kBlockBytes];
        Receive(drop, sizeof drop);
    }
    Close();
    return true;
}
