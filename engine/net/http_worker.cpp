#include "engine/net/http_worker.hpp"

#include <curl/curl.h>

#include <map>
#include <memory>

namespace zl::net {

namespace {

struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_body;
    std::string body;
    bool too_long = false;
};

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

void global_init() {
    static bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

}  // namespace

HttpWorker::HttpWorker() {
    global_init();
}

HttpWorker::~HttpWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    {
        std::lock_guard lock(multi_mutex_);
        if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
    if (thread_.joinable()) thread_.join();
}

uint64_t HttpWorker::submit(HttpRequest r) {
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = ++next_id_;
        queued_.push_back({id, std::move(r)});
        ++in_flight_;
        if (!thread_.joinable()) {
            CURLM* m = curl_multi_init();
            {
                std::lock_guard ml(multi_mutex_);
                multi_ = m;
            }
            thread_ = std::thread([this] { run(); });
            return id;
        }
    }
    std::lock_guard ml(multi_mutex_);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return id;
}

std::vector<HttpResponse> HttpWorker::take_finished() {
    std::lock_guard lock(mutex_);
    std::vector<HttpResponse> out;
    out.swap(finished_);
    in_flight_ -= out.size();
    return out;
}

size_t HttpWorker::in_flight() const {
    std::lock_guard lock(mutex_);
    return in_flight_;
}

bool HttpWorker::wait_all_finished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_cv_.wait_for(lock, timeout, [this] { return finished_.size() == in_flight_; });
}

void HttpWorker::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    for (;;) {
        std::deque<Job> jobs;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            jobs.swap(queued_);
        }
        for (auto& job : jobs) {
            auto t = std::make_unique<Transfer>();
            t->id = job.id;
            t->easy = curl_easy_init();
            t->request_body = std::move(job.req.body);
            for (auto& h : job.req.headers) t->headers = curl_slist_append(t->headers, h.c_str());
            CURL* e = t->easy;
            curl_easy_setopt(e, CURLOPT_URL, job.req.url.c_str());
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->request_body.size()));
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, job.req.timeout_ms);
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.req.timeout_ms);
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_data);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl_multi_add_handle(multi, e);
            running[e] = std::move(t);
        }
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            auto it = running.find(e);
            if (it == running.end()) continue;
            Transfer& t = *it->second;
            HttpResponse r;
            r.id = t.id;
            if (msg->data.result == CURLE_OK) {
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
                r.body = std::move(t.body);
            } else {
                r.transport_error =
                    t.too_long ? "answer too long" : curl_easy_strerror(msg->data.result);
            }
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
            curl_slist_free_all(t.headers);
            running.erase(it);
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(r));
            finished_cv_.notify_all();
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [e, t] : running) {
        curl_multi_remove_handle(multi, e);
        curl_easy_cleanup(e);
        curl_slist_free_all(t->headers);
    }
    std::lock_guard ml(multi_mutex_);
    curl_multi_cleanup(multi);
    multi_ = nullptr;
}

}  // namespace zl::net
