// Test-side control of the local stand-in service (tools/standin). It uses its own tiny HTTP/1.0
// client on WinSock so that tests of the product's HTTP code do not depend on that code.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

int Port();                  // the stand-in's main port
int AltPort();               // its second port (another "host" for redirects)
std::string BaseUrl();       // "http://127.0.0.1:<port>"
std::string AltBaseUrl();    // "http://localhost:<alt port>"

struct Reply {
    int status = 0;          // 0 when the stand-in could not be reached
    std::string header;      // status line and header fields, raw
    std::string body;
};

// One request to the stand-in (any path, also the product's endpoints).
Reply Request(const std::string& method, const std::string& path, const std::string& body = "");

// Clears the request log, the uploaded files, the behaviours and the test catalogue.
void Reset();

// Raw text (request line and header fields) of every request logged since the last Reset,
// control requests excluded, in arrival order.
std::vector<std::string> Requests();

// The request log entries whose request line contains the given text.
std::vector<std::string> RequestsMatching(const std::string& text);

// Serves bytes at /files/<name> (ranges, behaviours and all).
void PutFile(const std::string& name, const std::string& bytes);

// Sets stand-in state through /_ctl/<what>?<query>; returns the reply body. Routes that
// tests can drive say which controls they offer (see tools/standin/routes/).
std::string Control(const std::string& what, const std::string& query = "");

// Percent-encodes a value for a control query.
std::string Escape(const std::string& value);

// Resets the stand-in, which ends every answer that it trickles or holds back, unless this object
// is destroyed within timeoutMs: code that waits behind such an answer is let go, and its test
// ends with a failure rather than a hang.
class ResetUnlessDoneWithin {
public:
    explicit ResetUnlessDoneWithin(unsigned long timeoutMs);
    ~ResetUnlessDoneWithin();
    ResetUnlessDoneWithin(const ResetUnlessDoneWithin&) = delete;
    ResetUnlessDoneWithin& operator=(const ResetUnlessDoneWithin&) = delete;
    // Whether the time ran out (and the stand-in was reset).
    bool Fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace standin
