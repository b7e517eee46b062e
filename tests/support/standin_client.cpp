#include "standin_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "vela_deployment.h"

namespace standin {
namespace {

// Closes the socket on every early return of Request; it cannot be copied, so the handle is closed
// exactly once.
class Socket {
public:
    Socket() : s_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    ~Socket() { if (s_ != INVALID_SOCKET) closesocket(s_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }
private:
    SOCKET s_;
};

// send may take only part of the buffer, so this loops until every byte is sent, and gives up on
// the first error or zero return.
bool SendAll(SOCKET s, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

const char kLogSeparator[] = "\n-----8<-----\n";

}  // namespace

int Port() { return VELA_STANDIN_PORT; }
int AltPort() { return VELA_STANDIN_ALT_PORT; }
std::string BaseUrl() { return "http://127.0.0.1:" + std::to_string(Port()); }
std::string AltBaseUrl() { return "http://localhost:" + std::to_string(AltPort()); }

// Every failure before the header's end is found (no socket, no connection, a failed send, no
// blank line) returns the reply with status 0.
Reply Request(const std::string& method, const std::string& path, const std::string& body) {
    Reply reply;
    Socket sock;
    if (sock.get() == INVALID_SOCKET) return reply;
    // SO_RCVTIMEO is in milliseconds on Windows: a recv that waits 30 s fails, which ends the read
    // loop below.
    DWORD timeout = 30000;
    setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return reply;
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    // Content-Length is sent even for an empty body, as "Content-Length: 0".
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!SendAll(sock.get(), request)) return reply;
    std::string raw;
    char buf[8192];
    // HTTP/1.0 without keep-alive: the server closes the connection after its reply, which ends
    // the loop with recv returning 0.
    for (;;) {
        int n = recv(sock.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        raw.append(buf, static_cast<size_t>(n));
    }
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return reply;
    reply.header = raw.substr(0, end + 4);
    reply.body = raw.substr(end + 4);
    // The status code starts after "HTTP/1.x " at offset 9; "HTTP/1.0 404 Not Found" gives 404.
    if (reply.header.size() > 12) reply.status = std::atoi(reply.header.c_str() + 9);
    return reply;
}

void Reset() { Request("POST", "/_ctl/reset"); }

// thread_ is declared after mutex_, doneChanged_, done_ and fired_, so they exist before the
// thread starts. The predicate form of wait_for returns true only when done_ was set, even after a
// spurious wakeup.
ResetUnlessDoneWithin::ResetUnlessDoneWithin(unsigned long timeoutMs)
    : thread_([this, timeoutMs] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (doneChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; })) return;
          fired_ = true;
          // The lock is released before the HTTP request, so the destructor can set done_ without
          // waiting for Reset.
          lock.unlock();
          Reset();
      }) {}

// join also waits for a Reset that is already running.
ResetUnlessDoneWithin::~ResetUnlessDoneWithin() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    doneChanged_.notify_all();
    thread_.join();
}

std::vector<std::string> Requests() {
    std::vector<std::string> out;
    std::string log = Request("GET", "/_ctl/log").body;
    size_t pos = 0;
    // Empty pieces, e.g. between two separators in a row, are skipped. After the last piece pos
    // passes log.size(), which ends the loop.
    while (pos < log.size()) {
        size_t next = log.find(kLogSeparator, pos);
        if (next == std::string::npos) next = log.size();
        if (next > pos) out.push_back(log.substr(pos, next - pos));
        pos = next + sizeof kLogSeparator - 1;
    }
    return out;
}

std::vector<std::string> RequestsMatching(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& r : Requests()) {
        // Only the request line, the text before the first CRLF, is searched, so header fields
        // never match.
        std::string line = r.substr(0, r.find("\r\n"));
        if (line.find(text) != std::string::npos) out.push_back(r);
    }
    return out;
}

void PutFile(const std::string& name, const std::string& bytes) {
    Request("PUT", "/_ctl/file/" + name, bytes);
}

std::string Control(const std::string& what, const std::string& query) {
    return Request("POST", "/_ctl/" + what + (query.empty() ? "" : "?" + query)).body;
}

// Letters, digits and "-_.~" are kept as they are; every other byte becomes %XX in uppercase hex.
// "a b" gives "a%20b", and each byte of a multi-byte UTF-8 character is encoded on its own.
std::string Escape(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace standin
