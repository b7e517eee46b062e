/*
 * Serves one HTTP exchange on a loopback port from a thread of its own. The constructor binds the
 * listener and starts Serve, which accepts one client, reads the request up to its blank line,
 * signals m_served and sends the reply, either whole or one byte per trickle period. Request waits
 * on m_served. The destructor sets m_release and closes the listener, so every wait in Serve ends
 * before the join.
 */
#include "fake_server.h"

#include "loopback.h"

FakeServer::FakeServer(const std::string& reply, bool closeAfter, DWORD trickleMs)
    : m_listen(INVALID_SOCKET), m_port(0), m_reply(reply), m_closeAfter(closeAfter), m_trickleMs(trickleMs),
      m_served(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_listen = loopback::Bind(m_port, 1);
    m_thread = std::thread(&FakeServer::Serve, this);
}

FakeServer::~FakeServer() {
    SetEvent(m_release);
    closesocket(m_listen);  // ends an accept that never came
    m_thread.join();
    CloseHandle(m_served);
    CloseHandle(m_release);
}

std::string FakeServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string FakeServer::Request() {
    WaitForSingleObject(m_served, 10000);
    return m_request;
}

void FakeServer::Serve() {
    SOCKET client = accept(m_listen, nullptr, nullptr);
    // Signalling here keeps Request from waiting its full 10 s when no client came.
    if (client == INVALID_SOCKET) {
        SetEvent(m_served);
        return;
    }
    DWORD timeout = 10000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char c;
    // Reading a byte at a time stops exactly at the header's end and leaves any body unread; 64
    // KiB caps a request that never ends.
    while (m_request.size() < 65536 && recv(client, &c, 1, 0) == 1) {
        m_request += c;
        if (m_request.size() >= 4 && m_request.compare(m_request.size() - 4, 4, "\r\n\r\n") == 0) break;
    }
    SetEvent(m_served);
    if (m_trickleMs > 0) {
        // Each byte on its way at once, not held back for the peer's acknowledgement.
        BOOL noDelay = TRUE;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    }
    size_t sent = 0;
    while (sent < m_reply.size()) {
        const int step = m_trickleMs > 0 ? 1 : static_cast<int>(m_reply.size() - sent);
        int n = send(client, m_reply.data() + sent, step, 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
        // The release wait doubles as the pause between bytes, so destruction ends a trickle at
        // once.
        if (m_trickleMs > 0 && WaitForSingleObject(m_release, m_trickleMs) == WAIT_OBJECT_0) break;
    }
    if (!m_closeAfter) WaitForSingleObject(m_release, 30000);
    shutdown(client, SD_SEND);
    closesocket(client);
}
