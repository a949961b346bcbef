#pragma once
// HTTP requests on a worker thread (libcurl's multi interface): the main loop hands requests over
// and collects the finished ones when it chooses, so no frame ever waits on the network and no
// answer arrives in the middle of a step. Requests run side by side and may finish in any order.
// The thread starts with the first request and stops when the worker is destroyed (requests still
// running are abandoned and never reported).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
};

struct HttpResponse {
    uint64_t id = 0;
    long status = 0;  // HTTP status; 0 when no complete answer came
    std::string body;
    std::string transport_error;  // curl's message when status is 0
};

class HttpWorker {
  public:
    HttpWorker();
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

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

  private:
    void run();
    struct Job {
        uint64_t id;
        HttpRequest req;
    };
    mutable std::mutex mutex_;
    std::condition_variable finished_cv_;
    std::deque<Job> queued_;
    std::vector<HttpResponse> finished_;
    uint64_t next_id_ = 0;
    size_t in_flight_ = 0;
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*, made by the thread
    std::mutex multi_mutex_;
    std::thread thread_;
};

}  // namespace zl::net
