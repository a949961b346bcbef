#include "server/http_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>

namespace zs {

HttpServer::HttpServer(Backend& backend, int threads)
    : backend_(backend), http_(std::make_unique<httplib::Server>()) {
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http_->set_payload_max_length(Backend::kMaxBody);
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(1000);
    http_->set_keep_alive_timeout(2);
    http_->set_read_timeout(10);
    http_->set_write_timeout(10);
    http_->Post(
        R"(/Client/([A-Za-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto t0 = std::chrono::steady_clock::now();
            Request r;
            r.call = req.matches[1];
            r.content_type = req.get_header_value("Content-Type");
            r.authorization = req.get_header_value("X-Authorization");
            r.report_error_as_success = req.get_header_value("X-ReportErrorAsSuccess") == "true";
            r.body = req.body;
            Reply reply = backend_.handle(r);
            res.status = reply.status;
            if (reply.retry_after_sec > 0)
                res.set_header("Retry-After", std::to_string(reply.retry_after_sec));
            res.set_content(reply.body, "application/json; charset=utf-8");
            if (log_requests) {
                auto ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
                std::fprintf(stderr, "%s %d %.1f ms\n", r.call.c_str(), reply.status, ms);
            }
        });
    // What cpp-httplib refuses itself (a body over the limit, an unknown path or method) gets
    // PlayFab's error envelope too, never an empty body.
    httplib::Server::HandlerWithResponse envelope = [](const httplib::Request&,
                                                       httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Reply r;
        switch (res.status) {
            case 413:
                r = error_reply(413, "BodyTooLarge", 1068, "The request body is too large");
                break;
            case 404:
            case 405:
                r = error_reply(404, "InvalidAPIEndpoint", 1131, "No such API method");
                break;
            default:
                r = error_reply(res.status >= 500 ? 500 : 400,
                                res.status >= 500 ? "InternalServerError" : "InvalidRequest",
                                res.status >= 500 ? 1110 : 1071, "The request was not understood");
        }
        res.status = r.status;
        res.set_content(r.body, "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    };
    http_->set_error_handler(envelope);
}

HttpServer::~HttpServer() = default;

namespace {

// cpp-httplib listens with a backlog of 5, fixed when the library was built: a burst of players
// connecting at once would be turned away. Listening again on the same socket widens the queue;
// the socket is found among this process's descriptors by its port and its listening state.
void widen_listen_queue(int port) {
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t len = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening)
            continue;
        sockaddr_storage addr{};
        socklen_t alen = sizeof addr;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
        int bound =
            addr.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
            : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                         : -1;
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

}  // namespace

int HttpServer::bind(const std::string& host, int port) {
    int bound =
        port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    if (bound > 0) widen_listen_queue(bound);
    return bound;
}

bool HttpServer::run() {
    return http_->listen_after_bind();
}

void HttpServer::stop() {
    http_->stop();
}

bool HttpServer::is_running() const {
    return http_->is_running();
}

}  // namespace zs
