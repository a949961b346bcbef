#pragma once
// The HTTP side of the server: POST /Client/<Call>, HTTP/1.1 with kept connections, handed to
// the Backend. One thread owns every connection (epoll): a slow or idle connection costs a
// descriptor and a small buffer, never a thread. Each request's head is read within a deadline
// and judged (its size, its call, its media type, its declared body size, the address's and
// the player's rate limits, the ticket) before a byte of its body is read; the body is read
// within a deadline that grows with its size, then a worker thread runs the call.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "server/backend.hpp"

namespace zs {

struct HttpLimits {
    size_t max_request_line = 4096;  // longer: 414
    size_t max_head = 16 * 1024;     // request line and headers; more: 431
    int max_headers = 64;            // more: 431
    double head_timeout_sec = 10;    // from a request's first byte to the end of its head
    double body_timeout_sec = 10;    // a body's time, plus what it takes at body_min_rate
    double body_min_rate = 32 * 1024;
    double idle_timeout_sec = 60;      // a kept connection between requests
    double busy_idle_timeout_sec = 2;  // ... once half the connections allowed are open
    double write_timeout_sec = 10;
    int max_connections = 20000;     // over every address (the descriptor limit may cut it)
    int max_per_address = 512;       // open at once from one address (carrier NAT: many players)
    int workers = 32;                // threads running calls
    size_t body_budget = 64u << 20;  // body bytes held at once over every connection
};

class HttpServer {
  public:
    explicit HttpServer(Backend& backend, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (port 0 picks a free one); returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); returns false if the server could not run.
    bool run();
    // Safe from any thread, before or during run().
    void stop();
    bool is_running() const { return running_; }
    // One line per request on standard error (call, status, time); never tickets or ids.
    bool log_requests = false;

  private:
    struct Impl;
    Backend& backend_;
    HttpLimits limits_;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> running_{false};
};

}  // namespace zs
