/*
 * Serves HTTP/1.x on one epoll loop that does the socket work, with a pool of threads that run the
 * backend calls. A connection goes from reading its head, through waiting for room in the shared
 * body budget and reading the body, to a queued job; the worker's reply comes back through a
 * second queue and an eventfd, and the loop writes it. After that the connection either starts on
 * its next request or drains and closes. bind must succeed before run, which blocks until stop is
 * called and then joins the workers.
 */
#include "server/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zs {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration secs(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// A status without a case here goes out with the text of a 500, so a new status needs its own
// line.
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Gives the text form used as the key of per_address. An address family other than IPv4 or IPv6
// gives an empty string, and such peers share one count.
std::string peer_address(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
        return buf;
    }
    if (a.ss_family == AF_INET6) {
        auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &a6.sin6_addr, buf, sizeof buf);
        std::string s = buf;
        // A dual-stack socket reports an IPv4 client as "::ffff:" plus the dotted address.
        // Dropping those seven characters gives the client the same key as over plain IPv4.
        if (s.rfind("::ffff:", 0) == 0 && s.find('.') != std::string::npos) s = s.substr(7);
        return s;
    }
    return {};
}

}  // namespace

// The thread in run() alone touches conns, by_fd, per_address and the budget, so they have no
// lock. Workers share only the two queues with their mutexes, the atomics and wake_fd.
struct HttpServer::Impl {
    // The usual path is Head, WaitBudget, Body, Working, Writing, then Head again or Draining. A
    // refusal jumps from Head straight to Writing. Working and WaitBudget are exempt from the
    // deadline.
    enum class State { Head, Body, WaitBudget, Working, Writing, Draining };

    struct Conn {
        int fd = -1;
        // Jobs and replies carry this number rather than the descriptor, because the system reuses
        // descriptors while next_id only counts up.
        uint64_t id = 0;
        std::string address;
        State state = State::Head;
        std::string in;        // the head being read, then the body
        bool started = false;  // a byte of the current request has come
        Clock::time_point deadline;
        size_t head_end = 0;     // bytes of the head in `in`
        size_t body_length = 0;  // declared
        // This connection's share of budget_used; zero until its body is admitted and again once
        // its reply is prepared.
        size_t budget_held = 0;
        bool keep_alive = true;
        bool expect_continue = false;
        Request req;
        Clock::time_point began;  // for the request log
        std::string out;
        size_t out_at = 0;
        bool close_after = false;
        size_t drain_left = 0;  // unread bytes to throw away before closing
    };

    struct Done {
        uint64_t id;
        Reply reply;
    };

    HttpServer& owner;
    Backend& backend;
    const HttpLimits& limits;
    int listen_fd = -1;
    int epoll_fd = -1;
    int wake_fd = -1;
    std::atomic<bool> stopping{false};

    // References to elements of an unordered_map survive insertions, so a Conn& stays good until
    // that very connection is erased.
    std::unordered_map<uint64_t, Conn> conns;
    std::unordered_map<int, uint64_t> by_fd;
    std::unordered_map<std::string, int> per_address;
    uint64_t next_id = 1;
    // Equals the sum of budget_held over all connections: advance adds, reply and close_conn
    // subtract.
    size_t budget_used = 0;
    std::atomic<size_t> released{0};  // bytes let go of since memory was last handed back
    Clock::time_point last_trim{};

    std::mutex jobs_mutex;
    std::condition_variable jobs_cv;
    std::deque<std::pair<uint64_t, Request>> jobs;
    std::mutex done_mutex;
    std::vector<Done> done;
    std::vector<std::thread> workers;

    Impl(HttpServer& o, Backend& b, const HttpLimits& l) : owner(o), backend(b), limits(l) {
        // Large bodies and what is parsed from them get pages of their own, returned when
        // freed; glibc would otherwise raise its threshold after the first and keep them.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        epoll_fd = epoll_create1(EPOLL_CLOEXEC);
        wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~Impl() {
        for (auto& [id, c] : conns) ::close(c.fd);
        if (listen_fd >= 0) ::close(listen_fd);
        if (wake_fd >= 0) ::close(wake_fd);
        if (epoll_fd >= 0) ::close(epoll_fd);
    }

    // Adds to the eventfd's counter, which makes epoll_wait return in the loop thread. Several
    // wakes before the loop reads merge into one, which is enough because finish_done takes the
    // whole queue.
    void wake() {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
    }

    // A modification replaces the whole event set. With events 0 the descriptor stays registered
    // but reports only EPOLLHUP and EPOLLERR, which epoll delivers unasked; that is how reading is
    // paused.
    void watch(int fd, uint32_t events, bool add) {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        epoll_ctl(epoll_fd, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
    }

    // Destroys the connection: c is a dangling reference afterwards, so callers must return or
    // move on without touching it.
    void close_conn(Conn& c) {
        budget_used -= c.budget_held;
        released += c.in.capacity() + c.out.capacity();
        epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        by_fd.erase(c.fd);
        // Entries that fall to zero are erased, so the map holds no addresses that have left.
        if (--per_address[c.address] <= 0) per_address.erase(c.address);
        // Copied first, since erase would otherwise be given a reference into the element it
        // destroys.
        uint64_t id = c.id;
        conns.erase(id);
    }

    // --- accepting ---

    // Makes room for one more connection by closing the kept connection idle the longest.
    bool evict_idle() {
        Conn* oldest = nullptr;
        for (auto& [id, c] : conns)
            if (c.state == State::Head && !c.started && (!oldest || c.deadline < oldest->deadline))
                oldest = &c;
        // Connections in the middle of a request are not candidates, so there may be nothing to
        // close even at the limit.
        if (!oldest) return false;
        close_conn(*oldest);
        return true;
    }

    // For a socket not yet entered in conns: one send attempt without waiting, then a direct
    // close, with no counters to undo.
    void refuse_now(int fd, const Reply& r) {
        std::string text = response_text(r, false);
        [[maybe_unused]] auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    void accept_all() {
        // The listening socket is non-blocking, so the loop takes every pending connection and
        // ends when accept4 reports that none is left.
        for (;;) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                // Out of descriptors: an idle connection makes way for the next one.
                if ((errno == EMFILE || errno == ENFILE) && evict_idle()) continue;
                return;
            }
            std::string who = peer_address(addr);
            if (int(conns.size()) >= limits.max_connections && !evict_idle()) {
                refuse_now(fd, error_reply(503, "ServiceUnavailable", 1123,
                                           "The server is at its connection limit"));
                continue;
            }
            // Looked up only after evict_idle has run, because closing a connection from the same
            // address may erase this entry and leave an earlier reference dangling.
            auto& n = per_address[who];
            if (n >= limits.max_per_address) {
                Reply r = error_reply(429, "APIConcurrentRequestLimitExceeded", 1342,
                                      "Too many connections from one address");
                r.retry_after_sec = 1;
                refuse_now(fd, r);
                continue;
            }
            ++n;
            int one = 1;
            // Sends small replies at once instead of letting the kernel hold them back to merge
            // with later data.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            uint64_t id = next_id++;
            Conn& c = conns[id];
            c.fd = fd;
            c.id = id;
            c.address = std::move(who);
            c.deadline = Clock::now() + secs(limits.idle_timeout_sec);
            by_fd[fd] = id;
            watch(fd, EPOLLIN | EPOLLRDHUP, true);
        }
    }

    // --- replies ---

    static std::string response_text(const Reply& r, bool keep_alive) {
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                           std::to_string(r.body.size()) + "\r\n";
        if (r.retry_after_sec > 0)
            head += "Retry-After: " + std::to_string(r.retry_after_sec) + "\r\n";
        head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        return head + r.body;
    }

    // Turns a reply into bytes and starts sending them. The send may finish at once, and the
    // connection may then be closed or already on its next request, so callers must not rely on c
    // afterwards.
    void reply(Conn& c, const Reply& r, bool close_after) {
        if (owner.log_requests && !c.req.call.empty()) {
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.began).count();
            std::fprintf(stderr, "%s %d %.1f ms\n", c.req.call.c_str(), r.status, ms);
        }
        // Settled before the text is built, because the Connection header has to say what
        // write_some will do after the last byte.
        c.close_after = close_after || !c.keep_alive;
        c.out = response_text(r, !c.close_after);
        c.out_at = 0;
        c.state = State::Writing;
        c.deadline = Clock::now() + secs(limits.write_timeout_sec);
        // The budget is given back before sending, so a slow reader of the reply does not keep
        // others waiting for body room.
        budget_used -= c.budget_held;
        c.budget_held = 0;
        released += c.in.capacity();
        std::string().swap(c.req.body);
        write_some(c);
    }

    void refuse(Conn& c, int status, const char* error, int code, const char* message) {
        reply(c, error_reply(status, error, code, message), true);
    }

    // Returns false when the connection was closed.
    bool write_some(Conn& c) {
        while (c.out_at < c.out.size()) {
            ssize_t n =
                ::send(c.fd, c.out.data() + c.out_at, c.out.size() - c.out_at, MSG_NOSIGNAL);
            if (n > 0) {
                c.out_at += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The socket buffer is full: out_at remembers how far the reply got, and the loop
                // calls again when EPOLLOUT reports room.
                watch(c.fd, EPOLLOUT | EPOLLRDHUP, false);
                return true;
            }
            close_conn(c);
            return false;
        }
        // Sent in full.
        if (c.close_after) {
            // A client still sending a body it was refused would see its connection reset
            // before it reads the answer: what it sends is read and thrown away (never kept),
            // up to a bound and for a short while, then the connection closes.
            size_t had = c.in.size() > c.head_end ? c.in.size() - c.head_end : 0;
            // With 10 MiB declared and none of it read, unread is 10 MiB and drain_left becomes 8
            // MiB, the upper bound. With nothing declared it is 64 KiB, the lower bound.
            size_t unread = c.body_length > had ? c.body_length - had : 0;
            c.drain_left = std::min<size_t>(std::max<size_t>(unread, 64 * 1024), 8u << 20);
            released += c.in.capacity() + c.out.capacity();
            std::string().swap(c.in);
            std::string().swap(c.out);
            ::shutdown(c.fd, SHUT_WR);
            c.state = State::Draining;
            // Fixed once and not moved by arriving bytes, so a client that keeps sending is still
            // cut off after about two seconds.
            c.deadline = Clock::now() + std::chrono::seconds(2);
            watch(c.fd, EPOLLIN | EPOLLRDHUP, false);
            return false;
        }
        released += c.out.capacity();
        std::string().swap(c.out);
        // What came after this request's body is the start of the next one.
        std::string rest = c.in.size() > c.head_end + c.body_length
                               ? c.in.substr(c.head_end + c.body_length)
                               : std::string();
        std::string().swap(c.in);
        // If a head of 200 bytes and a body of 50 were followed by 30 more bytes, those 30 are now
        // the whole buffer and the lengths below start again from zero.
        c.in = std::move(rest);
        c.req = Request{};
        c.state = State::Head;
        c.started = !c.in.empty();
        c.head_end = c.body_length = 0;
        c.deadline = Clock::now() + secs(c.started ? limits.head_timeout_sec : idle_timeout());
        watch(c.fd, EPOLLIN | EPOLLRDHUP, false);
        // The rest may already hold a complete request, and epoll reports only bytes still in the
        // socket, so it has to be looked at now.
        if (c.started) return advance(c);
        return true;
    }

    double idle_timeout() const {
        // Once half the connections are taken, kept ones get the shorter timeout: with a maximum
        // of 1000, from 500 on.
        return int(conns.size()) * 2 >= limits.max_connections ? limits.busy_idle_timeout_sec
                                                               : limits.idle_timeout_sec;
    }

    // --- reading ---

    void drain(Conn& c) {
        char buf[16384];
        for (;;) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                // The min keeps the unsigned counter from wrapping below zero when a read brings
                // more than is left.
                c.drain_left -= std::min(c.drain_left, size_t(n));
                if (c.drain_left == 0) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            break;
        }
        close_conn(c);
    }

    void read_some(Conn& c) {
        char buf[16384];
        for (;;) {
            // Never more than the head limit or the declared body in memory.
            size_t want = c.state == State::Head ? limits.max_head + 1 : c.head_end + c.body_length;
            // The min keeps this at zero instead of wrapping when the buffer already holds more
            // than is wanted.
            size_t room = want - std::min(want, c.in.size());
            if (room == 0) break;
            ssize_t n = ::recv(c.fd, buf, std::min(room, sizeof buf), 0);
            if (n > 0) {
                if (c.state == State::Head && !c.started) {
                    // The head deadline starts with the first byte and is not moved by later ones,
                    // so sending a head slowly does not extend it.
                    c.started = true;
                    c.deadline = Clock::now() + secs(limits.head_timeout_sec);
                }
                c.in.append(buf, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            close_conn(c);  // closed by the client, or an error
            return;
        }
        // Also reached when nothing new was read; advance then finds the same incomplete input and
        // leaves the state alone.
        advance(c);
    }

    // Moves a connection on with what it has read; false when it was closed.
    bool advance(Conn& c) {
        if (c.state == State::Head) {
            size_t end = c.in.find("\r\n\r\n");
            size_t line_end = c.in.find("\r\n");
            // Without a line end so far, everything read counts as the request line, so an
            // overlong one is refused before its end arrives.
            if ((line_end == std::string::npos ? c.in.size() : line_end) >
                limits.max_request_line) {
                refuse(c, 414, "InvalidRequest", 1071, "The request line is too long");
                return false;
            }
            if (end == std::string::npos) {
                // read_some takes at most max_head + 1 bytes in this state; that one extra byte is
                // what shows the limit was passed.
                if (c.in.size() > limits.max_head) {
                    refuse(c, 431, "InvalidRequest", 1071, "The request head is too large");
                    return false;
                }
                return true;
            }
            // The terminator can end on that extra byte, so a complete head is measured as well.
            if (end + 4 > limits.max_head) {
                refuse(c, 431, "InvalidRequest", 1071, "The request head is too large");
                return false;
            }
            c.head_end = end + 4;
            // The view keeps the line break of the last header but not the empty line, so
            // take_head finds a break after every line. It points into c.in and is not to be used
            // after a refusal, which may free the buffer.
            if (!take_head(c, std::string_view(c.in).substr(0, end + 2))) return false;
        }
        if (c.state == State::WaitBudget) {
            // A body larger than the whole budget is let in when nothing else is held; without the
            // second condition it would wait forever. With a budget of 100 and 80 in use, a body
            // of 30 waits, while one of 20 goes through.
            if (budget_used + c.body_length > limits.body_budget && budget_used > 0) {
                watch(c.fd, 0, false);  // read on once there is room
                return true;
            }
            budget_used += c.body_length;
            c.budget_held = c.body_length;
            c.state = State::Body;
            // The time allowed grows with the size: a base of 10 seconds and a minimum rate of
            // 1000 bytes per second give a body of 50000 bytes 60 seconds.
            c.deadline = Clock::now() + secs(limits.body_timeout_sec +
                                             double(c.body_length) / limits.body_min_rate);
            c.in.reserve(c.head_end + c.body_length);
            watch(c.fd, EPOLLIN | EPOLLRDHUP, false);
            if (c.expect_continue) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] auto n =
                    ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
            }
        }
        // A request without a body meets this at once, as its head is already complete.
        if (c.state == State::Body && c.in.size() >= c.head_end + c.body_length) {
            // Copied rather than moved, because write_some still needs c.in to find what followed
            // the body.
            c.req.body = c.in.substr(c.head_end, c.body_length);
            c.state = State::Working;
            // Nothing more is read while a worker has the request, so further requests wait in the
            // socket and one connection has at most one job.
            watch(c.fd, 0, false);
            {
                std::lock_guard lock(jobs_mutex);
                jobs.emplace_back(c.id, std::move(c.req));
            }
            jobs_cv.notify_one();
        }
        return true;
    }

    // Judges a complete head; false when the connection was closed.
    bool take_head(Conn& c, std::string_view head) {
        c.began = Clock::now();
        size_t eol = head.find("\r\n");
        std::string_view line = head.substr(0, eol);
        size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
        // "POST /Client/X HTTP/1.1" has its spaces at 4 and 14, which gives the nine characters
        // between them as the target. No space, or just one, is refused here.
        if (sp1 == std::string_view::npos || sp2 == sp1) {
            refuse(c, 400, "InvalidRequest", 1071, "The request line was not understood");
            return false;
        }
        std::string_view method = line.substr(0, sp1);
        std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string_view version = line.substr(sp2 + 1);
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            refuse(c, 400, "InvalidRequest", 1071, "Only HTTP/1.0 and 1.1 are spoken here");
            return false;
        }
        // Version 1.1 keeps the connection by default and 1.0 closes it; a Connection header below
        // may override either.
        c.keep_alive = version == "HTTP/1.1";
        std::string content_length;
        bool has_length = false, chunked = false;
        int count = 0;
        for (size_t at = eol + 2; at < head.size();) {
            size_t next = head.find("\r\n", at);
            std::string_view h = head.substr(at, next - at);
            at = next + 2;
            if (++count > limits.max_headers) {
                refuse(c, 431, "InvalidRequest", 1071, "Too many request headers");
                return false;
            }
            size_t colon = h.find(':');
            // A line that starts with a space or tab would be the old folded continuation of the
            // header before it, which is not supported.
            if (colon == std::string_view::npos || colon == 0 || h[0] == ' ' || h[0] == '\t') {
                refuse(c, 400, "InvalidRequest", 1071, "A request header was not understood");
                return false;
            }
            std::string_view name = h.substr(0, colon), value = trim(h.substr(colon + 1));
            if (iequals(name, "Content-Length")) {
                // A repeated header with the same text is accepted; with different values there
                // would be no telling where the body ends.
                if (has_length && content_length != value) {
                    refuse(c, 400, "InvalidRequest", 1071, "Two different Content-Lengths");
                    return false;
                }
                has_length = true;
                content_length = value;
            } else if (iequals(name, "Transfer-Encoding")) {
                chunked = true;
            } else if (iequals(name, "Content-Type")) {
                c.req.content_type = value;
            } else if (iequals(name, "X-Authorization")) {
                c.req.authorization = value;
            } else if (iequals(name, "X-ReportErrorAsSuccess")) {
                c.req.report_error_as_success = iequals(value, "true");
            } else if (iequals(name, "Connection")) {
                if (iequals(value, "close")) c.keep_alive = false;
                if (iequals(value, "keep-alive")) c.keep_alive = true;
            } else if (iequals(name, "Expect")) {
                c.expect_continue = iequals(value, "100-continue");
            }
        }
        size_t length = 0;
        if (has_length) {
            // Twelve digits at most fit easily in 64 bits, so stoull below can neither overflow
            // nor meet a character it rejects.
            if (content_length.empty() || content_length.size() > 12 ||
                content_length.find_first_not_of("0123456789") != std::string::npos) {
                refuse(c, 400, "InvalidRequest", 1071, "Content-Length was not understood");
                return false;
            }
            length = size_t(std::stoull(content_length));
        }
        // Bodies come with their length, as every SDK sends them.
        if (chunked) {
            refuse(c, 411, "InvalidRequest", 1071, "A Content-Length is required");
            return false;
        }
        constexpr std::string_view prefix = "/Client/";
        // The query is cut off: "/Client/Login?x=1" leaves "/Client/Login", and the call becomes
        // "Login".
        std::string_view path = target.substr(0, target.find('?'));
        if (method != "POST" || path.substr(0, prefix.size()) != prefix) {
            refuse(c, 404, "InvalidAPIEndpoint", 1131, "No such API method");
            return false;
        }
        c.req.call = std::string(path.substr(prefix.size()));
        c.req.address = c.address;
        c.req.declared_length = length;
        // Set before the backend is asked, because a refusal goes through write_some, which uses
        // it to size the drain or to skip a body that has already arrived.
        c.body_length = length;
        if (auto refused = backend.check_head(c.req)) {
            // The body is never read: the connection closes after the answer.
            reply(c, *refused, c.in.size() < c.head_end + length);
            return false;
        }
        c.state = State::WaitBudget;
        return true;
    }

    // --- workers ---

    void work() {
        for (;;) {
            std::pair<uint64_t, Request> job;
            {
                std::unique_lock lock(jobs_mutex);
                // Checking the predicate under the mutex covers a job queued before the wait began
                // as well as spurious wakeups.
                jobs_cv.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Reached with an empty queue only when stopping, so jobs already queued are still
                // handled before the worker ends.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Taken now, because the body is moved into the backend on the next line.
            size_t size = job.second.body.size();
            Reply r = backend.handle(std::move(job.second));
            released += size;  // the body and what was parsed from it are freed by now
            {
                std::lock_guard lock(done_mutex);
                // Queued before wake(), so once the loop has been woken the result is there to be
                // found.
                done.push_back({job.first, std::move(r)});
            }
            wake();
        }
    }

    void finish_done() {
        std::vector<Done> ready;
        {
            std::lock_guard lock(done_mutex);
            // Swapping empties the shared list in one step, so workers are not held up while the
            // replies are written.
            ready.swap(done);
        }
        for (auto& d : ready) {
            auto it = conns.find(d.id);
            if (it == conns.end()) continue;
            reply(it->second, d.reply, false);
        }
        // Someone waiting for body room may have it now.
        if (budget_used < limits.body_budget) {
            // The ids are collected first because advance may change or close connections. Each
            // one is checked against the budget again, so those that still do not fit keep
            // waiting.
            std::vector<uint64_t> waiting;
            for (auto& [id, c] : conns)
                if (c.state == State::WaitBudget) waiting.push_back(id);
            for (uint64_t id : waiting) {
                auto it = conns.find(id);
                if (it != conns.end()) advance(it->second);
            }
        }
    }

    void expire(Clock::time_point now) {
        // Collected first, because close_conn erases from the map being walked.
        std::vector<uint64_t> late;
        for (auto& [id, c] : conns)
            if (c.state != State::Working && c.state != State::WaitBudget && now >= c.deadline)
                late.push_back(id);
        for (uint64_t id : late) close_conn(conns.at(id));
        // Memory that bursts let go of goes back to the system, once they are over (the
        // workers free what they parsed after the last answer is out).
        bool quiet = true;
        for (auto& [id, c] : conns)
            quiet = quiet && c.state != State::Working && c.state != State::Body;
        // Returning memory costs time, so it is done only after more than 1 MiB was let go and at
        // most every half second.
        if (quiet && released > (1u << 20) && now - last_trim > std::chrono::milliseconds(500)) {
            malloc_trim(0);
            released = 0;
            last_trim = now;
        }
    }

    bool run() {
        if (listen_fd < 0 || epoll_fd < 0 || wake_fd < 0) return false;
        watch(listen_fd, EPOLLIN, true);
        watch(wake_fd, EPOLLIN, true);
        for (int i = 0; i < limits.workers; ++i) workers.emplace_back([this] { work(); });
        owner.running_ = true;
        std::vector<epoll_event> events(256);
        auto next_sweep = Clock::now();
        while (!stopping) {
            // The 100 ms limit lets the deadline sweep run even when no socket has anything to
            // report. On an error n is -1, the loop over events is skipped and the rest of the
            // pass still runs.
            int n = epoll_wait(epoll_fd, events.data(), int(events.size()), 100);
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == listen_fd) {
                    accept_all();
                    continue;
                }
                if (fd == wake_fd) {
                    uint64_t v;
                    // The first read resets the counter to zero and the next fails with EAGAIN,
                    // which ends the loop. Left unread, the descriptor would keep epoll_wait
                    // returning immediately.
                    while (::read(wake_fd, &v, sizeof v) > 0) {
                    }
                    continue;
                }
                auto f = by_fd.find(fd);
                // An earlier event in the same batch may have closed this connection, for example
                // when accept_all made room.
                if (f == by_fd.end()) continue;
                Conn& c = conns.at(f->second);
                if (c.state == State::Writing && (events[i].events & EPOLLOUT)) {
                    write_some(c);
                } else if (c.state == State::Draining) {
                    drain(c);
                } else if (c.state == State::Head || c.state == State::Body) {
                    read_some(c);
                } else if ((events[i].events & (EPOLLHUP | EPOLLERR)) &&
                           c.state != State::Working) {
                    close_conn(c);  // gone while it waited for body room
                }
            }
            // Runs after every batch, not only after a wake, because closing a connection can also
            // free body room.
            finish_done();
            auto now = Clock::now();
            if (now >= next_sweep) {
                expire(now);
                next_sweep = now + std::chrono::milliseconds(100);
            }
        }
        {
            std::lock_guard lock(jobs_mutex);
            // stop() sets the flag without this mutex. Setting it again while holding it ensures
            // that no worker is between its check and its sleep, where it would miss the
            // notification.
            stopping = true;
        }
        jobs_cv.notify_all();
        for (auto& w : workers) w.join();
        owner.running_ = false;
        return true;
    }
};

// Impl is given the member limits_ and not the parameter, because it keeps a reference and the
// parameter is gone when the constructor returns.
HttpServer::HttpServer(Backend& backend, HttpLimits limits)
    : backend_(backend), limits_(limits), impl_(std::make_unique<Impl>(*this, backend_, limits_)) {}

// Defined here because destroying the unique_ptr needs the complete Impl type.
HttpServer::~HttpServer() = default;

// Tries the resolved addresses in turn and keeps the first that can be both bound and listened on.
// Returns the port in use, or -1 when the name does not resolve or no address works.
int HttpServer::bind(const std::string& host, int port) {
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        // Lets a restarted server take the port while old connections on it are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // Asked of the socket because port 0 lets the system choose one; the caller then learns the
    // real number.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->listen_fd = fd;
    return addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(addr).sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in&>(addr).sin_port);
}

bool HttpServer::run() {
    return impl_->run();
}

void HttpServer::stop() {
    // The flag is set before the wake, so the loop sees it on its next check instead of sleeping
    // out its timeout. Both steps work from another thread.
    impl_->stopping = true;
    impl_->wake();
}

}  // namespace zs
