// The player's own HTTP/1.1 client on WinSock TCP sockets: plain http, one request per
// connection. CHttpSocket holds the connection, builds the request text, reads the response
// header and hands out the body (chunked bodies decoded); CHttpRequest adds the default request
// headers, URL splitting and the simple GET.
// WinSock must have been started by the program (WSAStartup 2.2) before any request.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// The User-Agent that the player's requests carry (this client and the segmented downloader).
const char kHttpUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0; Vela Client)";

// One wait for a socket: readable (forWrite: writable, or its connect has ended), failed (an
// error is pending on it), or neither within timeoutMs (INFINITE: no limit); Error when the wait
// itself failed.
enum class SocketWait { Ready, Failed, TimedOut, Error };
SocketWait WaitForSocket(SOCKET s, bool forWrite, DWORD timeoutMs);

// How the short requests of a thread (CHttpRequest's GETs and MusicDown's downloads: a REST call,
// a page, a report, the version file) are bounded in time. Whoever waits for them decides:
enum class HttpExchangeBound {
    kWhole,     // a window waits and answers nothing meanwhile: each exchange ends within
                // kShortExchangeLimitMs however its answer trickles (a thread with no limits)
    kPaced,     // a window waits, disabled but painting, for a worker's call: the answer must
                // begin within kShortExchangeLimitMs and then keep a floor pace
                // (kPacedFloorBytesPerSecond on the whole, never kShortExchangeLimitMs silent)
    kProgress,  // a worker's own work: no clock; the exchange ends when nothing has come (or
                // could be sent) for a stall limit (kStallLimitMs), or at the thread's abort event
};

// Limits that every HTTP exchange of the calling thread keeps while an object of this class lives:
//  - abortEvent (may be null): once it is set, each exchange ends at its next wait as a timed-out
//    one does, and none begins (a worker's stop request ends the requests it waits for);
//  - bound: how the thread's short requests are bounded in time (HttpExchangeBound). A thread
//    without any object of this class has kWhole and no abort event;
//  - giveUp (may be empty): asked on the thread at each wait of its exchanges, as often as the
//    abort event is looked at; while it says true, the exchange ends as at the abort, and none
//    begins (a worker whose newer work makes the answer it waits for useless).
// The objects of a thread nest: an inner one's bound takes the place of the outer one's, and its
// abort event, when given, takes the place of theirs; its give-up check adds to the outer ones
// (the exchange ends when any of them says so); the destructor restores the limits from before.
class CHttpThreadLimits {
public:
    explicit CHttpThreadLimits(HANDLE abortEvent, HttpExchangeBound bound = HttpExchangeBound::kProgress,
                               std::function<bool()> giveUp = nullptr);
    ~CHttpThreadLimits();
    CHttpThreadLimits(const CHttpThreadLimits&) = delete;
    CHttpThreadLimits& operator=(const CHttpThreadLimits&) = delete;

private:
    HANDLE m_outerAbort;
    HttpExchangeBound m_outerBound;
    const std::function<bool()>* m_outerGiveUp;
    std::function<bool()> m_giveUp;  // the thread's check while this object lives: its own and the outer ones
};

// The bound of the calling thread's short requests (its innermost CHttpThreadLimits' bound;
// kWhole without any).
HttpExchangeBound ThreadExchangeBound();

class CHttpSocket {
public:
    // Bytes of the response header that are kept, every field of it. A header that runs on
    // beyond them ends the connection: nothing after it can be trusted as body.
    static constexpr int kHeaderCapacity = 64 * 1024;
    static constexpr int kHeaderReadLimit = kHeaderCapacity;
    // How long a GET's connection may stay silent (receive) or blocked (send) before it fails.
    static constexpr int kGetReceiveTimeoutMs = 30000;
    static constexpr int kGetSendTimeoutMs = 20000;
    // A short request (a REST call, a page, a report, the version file) that a window waits for
    // ends within this time however its answer trickles in (kWhole), or must have begun its
    // answer within it (kPaced): longer and the window would seem hung.
    static constexpr DWORD kShortExchangeLimitMs = 4000;
    // kPaced: the floor pace. Each byte received adds 1/kPacedFloorBytesPerSecond s to the
    // exchange's time, so an answer that comes at least this fast on the whole (slower than a
    // modem) is taken whole, however long it is.
    static constexpr DWORD kPacedFloorBytesPerSecond = 2048;
    // kProgress: how long nothing may come (or be sent) before a worker's request fails. Work in
    // the background is waited for patiently, a server that keeps sending never cut.
    static constexpr DWORD kStallLimitMs = 12000;

    CHttpSocket();
    ~CHttpSocket();  // closes the socket when one is open
    CHttpSocket(const CHttpSocket&) = delete;
    CHttpSocket& operator=(const CHttpSocket&) = delete;

    // Creates the stream socket when not connected; false when connected (the socket is kept)
    // or when the socket cannot be created.
    bool CreateSocket();
    // Closes the socket (when there is one) and forgets the response header. False only when
    // the close itself failed, in which case nothing changes.
    bool Close();
    // Resolves host (name or dotted address) and connects to its first IPv4 address. Closes an
    // earlier connection first and creates the socket when needed. On a failed connect the
    // socket stays open for the caller to close. The exchange, and its bound, begin here: the
    // name's look-up is waited for no longer than the bound and the thread's abort allow.
    bool Connect(const char* host, unsigned short port = 80);
    // Every later exchange (from its connect to its close: name look-up, connect, request,
    // header and body) is a short request, bounded in time as the thread that connects
    // says (HttpExchangeBound). Without it (the default) only the time-outs of each receive and
    // send, and the thread's abort event, bound an exchange.
    void SetShortExchange(bool isShort = true) { m_short = isShort; }
    bool IsConnected() const { return m_connected; }

    // Sends data (length 0: up to its terminator); with no data sends the request text built by
    // FormatRequest. Every byte must be sent, else false (no header is read). Then reads the
    // response header.
    bool SendRequest(const char* data = nullptr, int length = 0);
    // At most size bytes of the response body (before a header was read: of the connection):
    // the byte count, 0 at the end of the body (the peer closed, or the last chunk of a chunked
    // body arrived), -1 on an error, a time-out or a chunked body that was cut short or garbled.
    // 0 and -1 close the connection. Not connected: 0. Bytes that arrived with the header come
    // first; a chunked body comes decoded.
    int Receive(char* buffer, int size);

    // Reads the response header once per connection (in blocks, up to and including the empty
    // line; bytes after it are kept for Receive) and returns it zero-terminated with its stored
    // length. Later calls return the stored header. A header that has not ended within
    // kHeaderCapacity bytes is kept as read and ends the connection.
    const char* ReadResponseHeader(int& length);
    bool HeaderRead() const { return m_headerRead; }
    // Whether the header read reached its empty line (false when the connection closed or timed
    // out in the middle of the header, or when none was read).
    bool HeaderComplete() const { return m_headerComplete; }
    // Whether the body of the header read is chunked (Transfer-Encoding "chunked" alone), so
    // that Receive decodes it and its end is the last chunk, not a length or the peer's close.
    bool BodyChunked() const { return m_chunked; }

    // The value of the header field name: the field name must start a header line and is
    // matched ignoring case; blanks around the value are not part of it. Copies at most
    // size - 1 bytes zero-terminated into out and returns the count copied, or -1 when no header
    // was read or no such field exists.
    int GetHeaderValue(const char* name, char* out, int size) const;
    // The same, whole, into a string.
    bool GetHeaderValue(const char* name, std::string& out) const;
    // The Content-Length field as a number; false when it is missing or not a decimal number.
    bool GetContentLengthField(unsigned long long& length) const;
    // -1 when no header was read; else the three-digit status of the status line, 0 when the
    // status line is too short or malformed.
    int GetStatusCode() const;

    // Builds the request text (request line, header fields, empty line) and returns it with
    // its length. Null texts leave their field out; a Range field is sent only when rangeFrom
    // is not 0 ("bytes=from-" and rangeTo when from < to). An empty path is sent as "/". Texts
    // holding CR or LF are refused: the result is null, length 0 and no request is kept.
    const char* FormatRequest(const char* host, const char* path, int& length, const char* cookie,
                              const char* referer, const char* userAgent, const char* accept,
                              const char* acceptEncoding, const char* acceptLanguage,
                              unsigned long rangeFrom, unsigned long rangeTo);

    enum TimeoutKind { kReceiveTimeout = 0, kSendTimeout = 1 };
    // Sets the time-out of each receive (kind 0) or send (kind 1) of the open socket, in
    // milliseconds (0: none); false when there is no socket. A new socket starts without.
    bool SetTimeout(int milliseconds, int kind);
    // Sets the socket's receive and send buffer sizes.
    bool SetBufferSizes(int receiveBytes, int sendBytes);
    // The short send time-out and the large buffers of a connection whose response body is
    // read next.
    void PrepareBodyTransfer();

    // Dotted address of the host of the last successful name look-up.
    const char* GetHostAddress() const { return m_hostAddress.c_str(); }
    unsigned short GetPort() const { return m_port; }

private:
    enum ChunkStep { kChunkSize, kChunkData, kChunkDataEnd, kChunkTrailer };

    bool SendAll(const char* data, size_t length);
    // One receive of at most size bytes from the socket: the byte count, 0 when the peer closed,
    // -1 on an error, a time-out or the thread's abort or give-up.
    int ReceiveSome(char* buffer, int size);
    // Waits until the socket can be read (forWrite: written, or a connect has ended), at most
    // timeoutMs from began and within the exchange's and the thread's limits; false when a limit
    // ran out, the thread's abort event was set, its give-up check said so or the wait failed.
    bool WaitReady(bool forWrite, DWORD timeoutMs, DWORD began) const;
    // Milliseconds left of the exchange's time under its bound (INFINITE: unbounded).
    DWORD ExchangeTimeLeft() const;
    // Bytes moved: the exchange has made progress now.
    void NoteProgress(int bytes, bool received);
    void ReadHeaderFromSocket();
    // Body bytes as they came: those kept from the header read first, then the socket's.
    int ReceiveRaw(char* buffer, int size);
    int ReceiveChunked(char* buffer, int size);
    // One line of the chunk framing, without its CR LF; false when the connection ended first
    // or the line is too long to be framing.
    bool ReadFramingLine(std::string& line);
    // Closes after a body that cannot be read on: -1.
    int FailBody();

    SOCKET m_socket;
    bool m_connected;
    bool m_headerRead;
    bool m_headerComplete;
    bool m_chunked;
    int m_headerLength;
    std::string m_request;
    std::string m_header;
    std::string m_pending;        // received after the header, not yet handed out
    size_t m_pendingUsed;
    ChunkStep m_chunkStep;
    unsigned long long m_chunkLeft;  // bytes of the current chunk still to come
    unsigned short m_port;
    std::string m_hostAddress;
    DWORD m_receiveTimeoutMs;  // INFINITE: none
    DWORD m_sendTimeoutMs;
    bool m_short;                   // the exchanges are short requests (SetShortExchange)
    HttpExchangeBound m_bound;      // of the thread that connected, for a short request
    DWORD m_exchangeStart;          // tick count of the exchange's connect
    DWORD m_lastProgress;           // tick count of the exchange's last byte sent or received
    unsigned long long m_received;  // bytes received in the exchange, header included
};

class CHttpRequest : public CHttpSocket {
public:
    CHttpRequest();
    ~CHttpRequest();

    // Splits an http URL. scheme and host are upper-cased; path keeps the URL's case and begins
    // with its '/', empty when the URL has none; port is 80 unless the host names one. A URL
    // without ':' gets the scheme "HTTP". False when no host is found or the port is not a
    // number from 1 to 65535.
    static bool SplitUrl(const std::string& url, std::string& scheme, std::string& host,
                         std::string& path, unsigned short& port);
    // The same over UTF-16 text, without upper-casing.
    static bool SplitUrl(const std::wstring& url, std::wstring& scheme, std::wstring& host,
                         std::wstring& path, unsigned short& port);
    // A letter, digit, '-', '.' or ':'.
    static bool IsHostChar(int c);

    // One GET of url. True when the request was sent (whatever the status). When buffer is
    // given, the start of the response body (at most size bytes, never past the body's
    // announced length) is copied into it; otherwise the first block is read and dropped.
    // The connection is closed before returning; the exchange is a short request (bounded as
    // the thread's HttpExchangeBound says).
    bool Get(const std::string& url, char* buffer = nullptr, size_t size = 1024);

    const std::string& GetCookie() const { return m_cookie; }
    const std::string& GetUserAgent() const { return m_userAgent; }
    const std::string& GetAccept() const { return m_accept; }
    const std::string& GetReferer() const { return m_referer; }
    // The Location of the last redirect answer that MusicDown met.
    const std::string& GetRedirectLocation() const { return m_redirectLocation; }
    void SetRedirectLocation(const std::string& location) { m_redirectLocation = location; }

protected:
    // Splits url, formats the default GET, connects and sends it, reading the header; the
    // exchange is a short request (SetShortExchange). False when the URL is unusable or the
    // connection cannot be made (closed then).
    bool OpenGet(const std::string& url);

    std::string m_cookie;
    std::string m_userAgent;
    std::string m_accept;
    std::string m_referer;
    std::string m_redirectLocation;
};
