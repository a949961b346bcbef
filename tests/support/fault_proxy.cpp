/*
 * Plays the server towards the client under test: one thread accepts loopback connections and
 * gives each its own thread, which reads a single request, picks a rule and then either answers by
 * itself or forwards upstream. mutex_ guards the rules, the seen calls and the thread list, so a
 * test may change rules while requests are running. The waiting loops look at stopping_ at short
 * intervals, which lets the destructor join the threads without a long wait.
 */
#include "tests/support/fault_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstring>

namespace zl::test {

namespace {

// send may take only part of the data, hence the loop. MSG_NOSIGNAL keeps a client that has
// already hung up from killing the test process with SIGPIPE; an error just ends the sending.
void send_all(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += size_t(n);
    }
}

// Searches a lowercased copy but cuts the value from the original, so name must be given in lower
// case and the value keeps its case. The leading line break in the key ties the match to the start
// of a header line. For the last header end is npos, and substr then takes the rest.
std::string header_value(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string key = "\r\n" + name + ":";
    auto at = lower.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    auto end = head.find("\r\n", at);
    std::string v = head.substr(at, end - at);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    return v;
}

std::string reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// Port 0 lets the kernel pick a free port, which getsockname reads back. The socket is listening
// before the constructor returns, so clients can connect at once. If bind or listen fails, port_
// stays 0 and no thread starts.
FaultProxy::FaultProxy(int upstream_port) : upstream_(upstream_port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, 64) != 0)
        return;
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The acceptor is joined first, so nothing can be added to threads_ after the swap. The joins
// below run without the lock because a serving thread may still need it in rule_for.
FaultProxy::~FaultProxy() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
}

void FaultProxy::add(FaultRule r) {
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(r));
}

void FaultProxy::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

int FaultProxy::seen(const std::string& call) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // seen_ holds one entry per request rather than one per name, so the count is a sum.
    for (auto& [c, k] : seen_)
        if (c == call) n += k;
    return n;
}

FaultRule FaultProxy::rule_for(const std::string& call, const std::string& body) {
    std::lock_guard lock(mutex_);
    // Counted before a rule is chosen, so dropped and faked requests show up in seen() as well.
    seen_.emplace_back(call, 1);
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it)
        if ((it->call == "*" || it->call == call) &&
            (it->body_has.empty() || body.find(it->body_has) != std::string::npos))
            return *it;
    // A default rule is Pass without delay.
    return {};
}

void FaultProxy::accept_loop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 50 ms limit is what lets this loop notice stopping_ when nobody connects.
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        threads_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void FaultProxy::serve(int fd) {
    // One request per connection: read the head, then the body it announces.
    std::string data;
    char buf[8192];
    size_t head_end = std::string::npos;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // False means give up: the peer closed, the read failed, the proxy is stopping or five seconds
    // have passed. A quiet 50 ms returns true, so the caller simply tries again.
    auto read_more = [&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) return !stopping_ && std::chrono::steady_clock::now() < deadline;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, size_t(n));
        return true;
    };
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
        if (!read_more()) return;
    std::string head = data.substr(0, head_end);
    // Without the header atol gets an empty string and gives 0, so the request counts as having no
    // body.
    size_t length = size_t(std::atol(header_value(head, "content-length").c_str()));
    while (data.size() < head_end + 4 + length)
        if (!read_more()) return;
    std::string body = data.substr(head_end + 4, length);
    // "POST /Client/GetTime HTTP/1.1"
    std::string path = head.substr(0, head.find("\r\n"));
    auto slash = path.find("/Client/");
    // In the example slash is 5 and the next space is at 20, so 20 - 5 - 8 = 7 characters from 13
    // on give "GetTime".
    std::string call =
        slash == std::string::npos ? "" : path.substr(slash + 8, path.find(' ', slash) - slash - 8);

    FaultRule r = rule_for(call, body);
    // Waits in 10 ms steps so that shutdown can cut it short; 25 ms is thus rounded up to 30.
    for (int waited = 0; waited < r.delay_ms && !stopping_; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    switch (r.fault) {
        case Fault::Drop:
            return;
        case Fault::Status: {
            std::string b =
                r.body.empty()
                    ? R"({"code":)" + std::to_string(r.status) +
                          R"(,"status":"Error","error":"InternalServerError","errorCode":1110,"errorMessage":"fault"})"
                    : r.body;
            send_all(fd, reply(r.status, b));
            return;
        }
        case Fault::Garbage:
            send_all(fd, reply(200, "<html>Bad Gateway</html>\x01\x02"));
            return;
        case Fault::CloseMidReply:
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Len");
            return;
        case Fault::Pass:
        case Fault::Truncated:
            break;
    }
    if (upstream_ <= 0) return;
    httplib::Client up("127.0.0.1", upstream_);
    up.set_read_timeout(10);
    httplib::Headers h;
    std::string auth = header_value(head, "x-authorization");
    if (!auth.empty()) h.emplace("X-Authorization", auth);
    auto res =
        up.Post(("/Client/" + call).c_str(), h, body, header_value(head, "content-type").c_str());
    if (!res) return;
    std::string out = reply(res->status, res->body);
    // Content-Length still announces the full body while its last half is cut off: of 101 bytes,
    // 51 are sent.
    if (r.fault == Fault::Truncated) out.resize(out.size() - res->body.size() / 2);
    send_all(fd, out);
}

}  // namespace zl::test
