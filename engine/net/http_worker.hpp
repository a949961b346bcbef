#pragma once
// HTTP requests on a worker thread (libcurl's multi interface): the main loop hands requests over
// and collects the finished ones when it chooses, so no frame ever waits on the network and no
// answer arrives in the middle of a step. Requests run side by side and may finish in any order.
// The thread starts with the first request and stops when the worker is destroyed (requests still
// running are abandoned and never reported; the destructor waits for the thread a bounded time).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zl::net {

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // POSTed
    long timeout_ms = 10000;
    // The certificates TLS answers are checked against: a PEM bundle (CURLOPT_CAINFO). Empty:
    // the one set_ca_file names, else libcurl's own (the system's on the desktop).
    std::string ca_file;
};

// The certificate bundle of every request that names none. A phone's libcurl has no store of
// its own: the platform layer writes the system's certificates to a file and names it here
// before the first request.
void set_ca_file(std::string path);
std::string ca_file();

struct HttpResponse {
    uint64_t id = 0;
    long status = 0;  // HTTP status; 0 when no complete answer came
    std::string body;
    std::string transport_error;  // curl's message when status is 0
};

class HttpWorker {
  public:
    HttpWorker();
    // Tells the thread to stop and gives it kStopWait to end: the requests still running are
    // abandoned and never reported. A thread busy past that (libcurl waiting out a name lookup
    // while it cleans up a transfer) is left to finish on its own with the state it shares, so
    // quitting the game never waits on the network.
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    static constexpr std::chrono::milliseconds kStopWait{100};

    // Queues a request; returns its id.
    uint64_t submit(HttpRequest r);
    // The requests finished since the last call, in the order they finished.
    std::vector<HttpResponse> take_finished();
    // Requests submitted and not yet taken back.
    size_t in_flight() const;
    // Blocks until every request submitted has finished (or the time is up); true if they have.
    // For tests and tools that want each answer in the frame after its request.
    bool wait_all_finished(std::chrono::milliseconds timeout);

    // Largest answer body kept; a longer one fails as a transport error.
    static constexpr size_t kMaxBody = 8 * 1024 * 1024;

    // For tests: runs on the thread once it has been told to stop, before it cleans up the
    // transfers still running (where libcurl may block).
    void set_stop_hook_for_tests(std::function<void()> hook);
    // The destructor's thread was still busy at the end of kStopWait and was left to finish.
    static uint64_t threads_left_running();

  private:
    struct Shared;
    static void run(std::shared_ptr<Shared> s);
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace zl::net
