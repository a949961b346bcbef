/*
 * Sends HTTP POSTs through one background thread that drives libcurl's multi interface. submit()
 * queues a job under the shared mutex and wakes the thread; run() turns queued jobs into
 * transfers, drives them together and pushes each result onto the finished list, which
 * take_finished() empties for the caller. The shared state is held by both sides through a
 * shared_ptr, so it outlives whichever ends first. Where both locks are needed, the state mutex is
 * taken before the multi mutex.
 */
#include "engine/net/http_worker.hpp"

#include "engine/net/curl_api.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>

namespace zl::net {

namespace {

// One request while libcurl works on it. libcurl keeps raw pointers to this object, its header
// list and its body, so it stays at one heap address until the easy handle is cleaned up.
struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_body;
    std::string body;
    bool too_long = false;
};

// Returning fewer bytes than were offered makes libcurl fail the transfer, and too_long lets run()
// report the real cause. With 8,388,000 bytes held and 1,000 arriving, 8,389,000 exceeds the
// 8,388,608 limit, so the piece is refused; a body of exactly the limit is kept.
size_t on_data(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    if (t->body.size() + len > HttpWorker::kMaxBody) {
        t->too_long = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, len);
    return len;
}

}  // namespace

// What the worker and its thread share: the thread holds it too, so a thread left running by
// the destructor still has everything it touches.
struct HttpWorker::Shared {
    struct Job {
        uint64_t id;
        HttpRequest req;
    };
    std::mutex mutex;
    std::condition_variable finished_cv;
    std::deque<Job> queued;
    std::vector<HttpResponse> finished;
    uint64_t next_id = 0;
    // Counts queued, running and finished requests alike; it drops only when take_finished() hands
    // results over, so it is at least finished.size().
    size_t in_flight = 0;
    bool stopping = false;
    bool thread_done = false;
    std::condition_variable done_cv;
    std::function<void()> stop_hook;
    void* multi = nullptr;  // CURLM*
    // Guards the life of the multi handle, so that a wakeup from another thread cannot reach it
    // while run() is freeing it.
    std::mutex multi_mutex;
};

namespace {
std::atomic<uint64_t> g_left_running{0};
std::mutex g_ca_mutex;
std::string g_ca_file;
}  // namespace

void set_ca_file(std::string path) {
    std::lock_guard lock(g_ca_mutex);
    g_ca_file = std::move(path);
}

std::string ca_file() {
    std::lock_guard lock(g_ca_mutex);
    return g_ca_file;
}

HttpWorker::HttpWorker() : shared_(std::make_shared<Shared>()) {}

HttpWorker::~HttpWorker() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    {
        std::lock_guard lock(shared_->multi_mutex);
        if (shared_->multi) curl_api()->multi_wakeup(static_cast<CURLM*>(shared_->multi));
    }
    // No thread exists if nothing was submitted or libcurl could not be loaded.
    if (!thread_.joinable()) return;
    bool done;
    {
        std::unique_lock lock(shared_->mutex);
        done = shared_->done_cv.wait_for(lock, kStopWait, [&] { return shared_->thread_done; });
    }
    // thread_done is set in the thread's last steps, so this join is short. A detached thread goes
    // on using Shared through its own reference.
    if (done) {
        thread_.join();
    } else {
        ++g_left_running;
        thread_.detach();
    }
}

uint64_t HttpWorker::threads_left_running() {
    return g_left_running.load();
}

void HttpWorker::set_stop_hook_for_tests(std::function<void()> hook) {
    std::lock_guard lock(shared_->mutex);
    shared_->stop_hook = std::move(hook);
}

uint64_t HttpWorker::submit(HttpRequest r) {
    Shared& sh = *shared_;
    uint64_t id;
    {
        std::lock_guard lock(sh.mutex);
        id = ++sh.next_id;
        // The bundle is settled at submission, so a later set_ca_file() affects only later
        // requests.
        if (r.ca_file.empty()) r.ca_file = ca_file();
        sh.queued.push_back({id, std::move(r)});
        ++sh.in_flight;
        const CurlApi* curl = curl_api();
        if (!curl) {
            // No libcurl: every request fails at once, as a transport error.
            sh.queued.pop_back();
            HttpResponse r;
            r.id = id;
            r.transport_error = "no network library (libcurl could not be loaded)";
            // The failure takes the normal route through the finished list, so callers need no
            // second error path and in_flight stays balanced.
            sh.finished.push_back(std::move(r));
            sh.finished_cv.notify_all();
            return id;
        }
        if (!thread_.joinable()) {
            CURLM* m = curl->multi_init();
            {
                std::lock_guard ml(sh.multi_mutex);
                sh.multi = m;
            }
            thread_ = std::thread(&HttpWorker::run, shared_);
            return id;
        }
    }
    // The wakeup cuts short the thread's poll; without it a new job could sit for up to a second.
    std::lock_guard ml(sh.multi_mutex);
    if (sh.multi) curl_api()->multi_wakeup(static_cast<CURLM*>(sh.multi));
    return id;
}

std::vector<HttpResponse> HttpWorker::take_finished() {
    std::lock_guard lock(shared_->mutex);
    std::vector<HttpResponse> out;
    out.swap(shared_->finished);
    shared_->in_flight -= out.size();
    return out;
}

size_t HttpWorker::in_flight() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->in_flight;
}

bool HttpWorker::wait_all_finished(std::chrono::milliseconds timeout) {
    Shared& sh = *shared_;
    std::unique_lock lock(sh.mutex);
    // Finished but untaken results still count as in flight, so the two are equal when nothing is
    // left running. After three submissions and one taken, it waits for two finished; with none
    // outstanding it returns true at once.
    return sh.finished_cv.wait_for(lock, timeout,
                                   [&] { return sh.finished.size() == sh.in_flight; });
}

void HttpWorker::run(std::shared_ptr<Shared> shared) {
    Shared& sh = *shared;
    const CurlApi& curl = *curl_api();  // loaded: the thread starts only when it is
    // Readable without the lock: submit() stores the handle before starting the thread, and only
    // this thread clears it.
    auto* multi = static_cast<CURLM*>(sh.multi);
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::function<void()> stop_hook;
    for (;;) {
        std::deque<Shared::Job> jobs;
        {
            std::lock_guard lock(sh.mutex);
            if (sh.stopping) {
                stop_hook = sh.stop_hook;
                break;
            }
            jobs.swap(sh.queued);
        }
        for (auto& job : jobs) {
            auto t = std::make_unique<Transfer>();
            t->id = job.id;
            t->easy = curl.easy_init();
            t->request_body = std::move(job.req.body);
            for (auto& h : job.req.headers) t->headers = curl.slist_append(t->headers, h.c_str());
            CURL* e = t->easy;
            curl.easy_setopt(e, CURLOPT_URL, job.req.url.c_str());
            curl.easy_setopt(e, CURLOPT_POST, 1L);
            // libcurl does not copy POSTFIELDS, hence the body's place in the Transfer. The
            // explicit size lets it contain zero bytes.
            curl.easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
            curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->request_body.size()));
            curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
            curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, job.req.timeout_ms);
            curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.req.timeout_ms);
            // Keeps libcurl from using signals for timeouts, which is unsuitable off the main
            // thread.
            curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
            curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!job.req.ca_file.empty())
                curl.easy_setopt(e, CURLOPT_CAINFO, job.req.ca_file.c_str());
            curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            // A redirect is not followed; the caller gets its 3xx status as the answer.
            curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
            curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_data);
            curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl.multi_add_handle(multi, e);
            running[e] = std::move(t);
        }
        int still = 0;
        curl.multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            auto it = running.find(e);
            if (it == running.end()) continue;
            Transfer& t = *it->second;
            HttpResponse r;
            r.id = t.id;
            if (msg->data.result == CURLE_OK) {
                curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
                r.body = std::move(t.body);
            } else {
                r.transport_error =
                    t.too_long ? "answer too long" : curl.easy_strerror(msg->data.result);
            }
            // Removing the handle invalidates msg, so the result is read before this. The header
            // list may be freed only after the easy handle that uses it.
            curl.multi_remove_handle(multi, e);
            curl.easy_cleanup(e);
            curl.slist_free_all(t.headers);
            running.erase(it);
            std::lock_guard lock(sh.mutex);
            sh.finished.push_back(std::move(r));
            sh.finished_cv.notify_all();
        }
        // Sleeps until there is socket activity, a wakeup or one second has passed. A wakeup sent
        // before the poll begins still ends it, so a job queued since the swap is not delayed.
        curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (stop_hook) stop_hook();
    // Abandoned transfers are freed without a response; jobs still queued go with Shared.
    for (auto& [e, t] : running) {
        curl.multi_remove_handle(multi, e);
        curl.easy_cleanup(e);
        curl.slist_free_all(t->headers);
    }
    {
        std::lock_guard ml(sh.multi_mutex);
        curl.multi_cleanup(multi);
        sh.multi = nullptr;
    }
    std::lock_guard lock(sh.mutex);
    sh.thread_done = true;
    sh.done_cv.notify_all();
}

}  // namespace zl::net
