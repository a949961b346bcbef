#pragma once
// A small HTTP proxy on loopback between the game's client and the backend server, for tests:
// by call name (and optionally a piece of the request body) it passes requests on, delays them,
// drops the connection, answers a status of its own, a truncated or garbage body, or closes the
// connection in the middle of the reply.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zl::test {

enum class Fault { Pass, Drop, Status, Truncated, Garbage, CloseMidReply };

struct FaultRule {
    std::string call = "*";  // a call name, or "*" for every call
    std::string body_has;    // only requests whose body contains this ("" for all)
    Fault fault = Fault::Pass;
    int delay_ms = 0;  // before doing the rest
    int status = 500;  // for Status
    std::string body;  // for Status (a default PlayFab error when empty)

    FaultRule& on(std::string c) {
        call = std::move(c);
        return *this;
    }
    FaultRule& matching(std::string s) {
        body_has = std::move(s);
        return *this;
    }
    FaultRule& with(Fault f) {
        fault = f;
        return *this;
    }
    FaultRule& after_ms(int ms) {
        delay_ms = ms;
        return *this;
    }
    // Answers this status and body itself.
    FaultRule& answer(int s, std::string b = {}) {
        fault = Fault::Status;
        status = s;
        body = std::move(b);
        return *this;
    }
};

class FaultProxy {
  public:
    // Forwards to 127.0.0.1:upstream_port (0: nothing behind it; Pass then fails like Drop).
    explicit FaultProxy(int upstream_port);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The first matching rule, newest first, decides; no rule passes the request on.
    void add(FaultRule r);
    void clear();
    // Requests seen per call name so far.
    int seen(const std::string& call) const;

  private:
    void accept_loop();
    void serve(int fd);
    FaultRule rule_for(const std::string& call, const std::string& body);

    int upstream_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
    std::vector<std::pair<std::string, int>> seen_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace zl::test
