/*
 * Turns named backend calls into JSON POSTs and routes each answer to its success or failure
 * callback. call() and send() pair a request with its callbacks under the worker's id, or put it
 * on the refused list when no backend is set. deliver(), called once per frame, resends throttled
 * writes that are due, reports refusals and passes finished answers to finish(), which checks them
 * and updates the session ticket and server clock. Callbacks run only from deliver(), so none
 * fires inside call(). A login must have been answered before later calls carry its ticket.
 */
#include "engine/net/playfab.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/core/log.hpp"
#include "engine/scene/content.hpp"

namespace zl::net {

namespace {

std::string& url_override() {
    static std::string url;
    return url;
}

// Logins are sent with the title id and without a ticket; their answer supplies the ticket for
// other calls.
bool is_login(const std::string& name) {
    return name == "LoginWithAndroidDeviceID" || name == "LoginWithCustomID";
}

// Calls that change the player's data: never lost to a throttled answer.
bool is_write(const std::string& name) {
    return name == "UpdateUserData" || name == "UpdatePlayerStatistics" ||
           name == "UpdateUserTitleDisplayName" || name == "PurchaseItem" ||
           name == "ExecuteCloudScript";
}

// A managed title id is letters and digits; anything else would change the host name.
bool plain_title(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads exactly n decimal digits starting at index at, refusing signs, spaces and strings that end
// too soon. For "2024-05" with at 5 and n 2, out goes 0, 0, 5. After a failure out is not
// meaningful.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// A callback that throws is logged; it never unwinds into the main loop.
template <class F>
void guarded(const std::string& name, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error("backend: the {} answer handler failed: {}", name, e.what());
    }
}

}  // namespace

void set_backend_url_override(std::string url) {
    url_override() = std::move(url);
}

BackendConfig resolve_backend(const BackendSettings& s) {
    BackendConfig c;
    c.title_id = s.title_id;
    c.timeout_ms = long(s.timeout_sec * 1000);
    const char* env = std::getenv("ZULAN_BACKEND_URL");
    if (!url_override().empty())
        c.base_url = url_override();
    else if (env && *env)
        c.base_url = env;
    else if (!s.url.empty())
        c.base_url = s.url;
    else if (s.managed && plain_title(s.title_id))
        c.base_url = "https://" + s.title_id + ".playfabapi.com";
    while (!c.base_url.empty() && c.base_url.back() == '/') c.base_url.pop_back();
    return c;
}

// Accepts "2024-05-01T12:30:45", with a space in place of the T, an optional fraction of one to
// seven digits and an optional final Z. Anything else gives nullopt.
std::optional<std::chrono::system_clock::time_point> parse_server_time(std::string_view s) {
    int y, mo, d, h, mi, sec;
    // The length test comes before the first direct index, so short input never reads past the
    // end.
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != ' ') ||
        !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
        !digits(s, 17, 2, sec))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    size_t at = 19;
    long micros = 0;
    if (at < s.size() && s[at] == '.') {
        ++at;
        size_t n = 0;
        // Value of the next fraction digit in microseconds: ".25" gives 2 * 100000 + 5 * 10000 =
        // 250000. A seventh digit is accepted but dropped.
        long scale = 100000;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            if (n < 6) micros += (s[at] - '0') * scale;
            scale /= 10;
            ++at;
            ++n;
        }
        if (n == 0 || n > 7) return std::nullopt;
    }
    if (at < s.size() && s[at] == 'Z') ++at;
    // Leftover text, such as an offset like "+02:00", is refused rather than ignored, since the
    // time is taken as UTC.
    if (at != s.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    // timegm reads the fields as UTC, where mktime would apply the device's time zone.
    std::time_t t = timegm(&tm);
    return std::chrono::system_clock::from_time_t(t) + std::chrono::microseconds(micros);
}

PlayFabClient::PlayFabClient() = default;
PlayFabClient::~PlayFabClient() = default;

void PlayFabClient::configure(BackendConfig c) {
    config_ = std::move(c);
}

// Gives failures that have no usable server answer the same shape as server errors, so a failure
// handler deals with one type.
PlayFabError PlayFabClient::connection_error(std::string message) {
    return {408, "ConnectionError", 2, std::move(message), nullptr};
}

// Drops all waiting callbacks without running them, then ends the worker, whose destructor waits a
// bounded time. A later send() would make a new worker with ids starting again at 1, which is why
// calls_ must be empty.
void PlayFabClient::abandon_for_exit() {
    calls_.clear();
    refused_.clear();
    retries_.clear();
    worker_.reset();
}

// Later sends go without a ticket until another login succeeds. The server clock is kept.
void PlayFabClient::sign_out() {
    ticket_.clear();
    player_id_.clear();
}

// Adds the steady time elapsed since the last GetTime answer, so changing the device's clock has
// no effect. An answer of 12:00:00 reads as 12:01:30 ninety seconds later. Empty until a GetTime
// has succeeded.
std::optional<std::chrono::system_clock::time_point> PlayFabClient::server_now() const {
    if (!server_time_) return std::nullopt;
    return *server_time_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::steady_clock::now() - server_time_at_);
}

void PlayFabClient::call(const std::string& name, json request, OnSuccess ok, OnFailure fail) {
    // send() adds keys to the request, so null or any other non-object becomes an empty object.
    if (!request.is_object()) request = json::object();
    send(Pending{name, std::move(ok), std::move(fail), std::move(request)});
}

void PlayFabClient::send(Pending p) {
    if (config_.base_url.empty()) {
        refused_.emplace_back(std::move(p), connection_error("No backend is configured"));
        return;
    }
    // Refers into p, so it must not be used once p is moved into calls_.
    const std::string& name = p.name;
    if (is_login(name) && !p.request.contains("TitleId")) p.request["TitleId"] = config_.title_id;
    HttpRequest r;
    r.url = config_.base_url + "/Client/" + name;
    // The empty Expect header stops libcurl from asking for a "100 Continue" before sending a
    // larger body.
    r.headers = {"Content-Type: application/json", "Accept: application/json",
                 "X-PlayFabSDK: zulan-1.0", "Expect:"};
    // The ticket as of this send: a write sent again after a new login carries the new one.
    if (!is_login(name) && !ticket_.empty()) r.headers.push_back("X-Authorization: " + ticket_);
    r.body = p.request.dump();
    r.timeout_ms = config_.timeout_ms;
    // Only writes can be sent again, so other calls free their request here.
    if (!is_write(name)) p.request = nullptr;
    if (!worker_) worker_ = std::make_unique<HttpWorker>();
    calls_[worker_->submit(std::move(r))] = std::move(p);
}

bool PlayFabClient::wait_for_answers(std::chrono::milliseconds timeout) {
    // Waits for the worker alone: it runs no callbacks, and throttled writes waiting to be resent
    // are not counted. With no worker there is nothing to wait for.
    return !worker_ || worker_->wait_all_finished(timeout);
}

void PlayFabClient::deliver() {
    // Throttled writes whose wait is over go out again.
    auto now = std::chrono::steady_clock::now();
    // The index moves on only past entries that stay, because erasing shifts the next one into its
    // place. send() adds nothing to retries_, so the loop ends.
    for (size_t i = 0; i < retries_.size();) {
        if (retries_[i].due > now) {
            ++i;
            continue;
        }
        Pending p = std::move(retries_[i].call);
        retries_.erase(retries_.begin() + long(i));
        send(std::move(p));
    }
    // Callbacks may send new calls: take what is due first.
    auto refused = std::move(refused_);
    // A handler that calls again with no backend lands in this emptied list and is answered by the
    // next deliver(), instead of growing the list being walked.
    refused_.clear();
    for (auto& item : refused) {
        // Not a structured binding: lambdas may not capture those before C++20 compilers catch up
        // (clang 14).
        auto& p = item.first;
        auto& e = item.second;
        log::info("backend: {} failed: {} ({})", p.name, e.message, e.error_code);
        guarded(p.name, [&] {
            if (p.fail) p.fail(e);
        });
    }
    if (!worker_) return;
    for (auto& r : worker_->take_finished()) {
        auto it = calls_.find(r.id);
        // An id may have no entry left, for example when an earlier handler in this loop called
        // abandon_for_exit().
        if (it == calls_.end()) continue;
        // The entry leaves the map before its callback runs, since the callback may send calls
        // that change the map.
        Pending p = std::move(it->second);
        calls_.erase(it);
        finish(p.name, r, p);
    }
}

void PlayFabClient::finish(const std::string& name, const HttpResponse& r, Pending& p) {
    auto failed = [&](const PlayFabError& e) {
        log::info("backend: {} failed: {} ({})", name, e.error.empty() ? e.message : e.error,
                  e.error_code);
        // These two codes end the session, before the handler runs, so it already sees the client
        // signed out.
        if (e.error_code == 1100 || e.error_code == 1074) sign_out();
        guarded(name, [&] {
            if (p.fail) p.fail(e);
        });
    };
    if (r.status == 0) return failed(connection_error("Failed to contact server"));
    // Parsing without exceptions: malformed text gives a discarded value, caught by the next test.
    json body = json::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("code") ||
        !body["code"].is_number_integer())
        return failed(connection_error("Unreadable answer from server"));
    // The code inside the body decides success; the HTTP status matters only when it is 0 or 429.
    int code = body["code"].get<int>();
    if (is_write(name) && (code == 429 || r.status == 429) && !p.request.is_null()) {
        // The wait is 2 seconds unless the server names one, held between 0.1 and 60: 300 becomes
        // 60 and 0 becomes 0.1.
        double wait = 2;
        if (body.contains("retryAfterSeconds") && body["retryAfterSeconds"].is_number())
            wait = std::clamp(body["retryAfterSeconds"].get<double>(), 0.1, 60.0);
        log::info("backend: {} throttled; sent again in {} s", name, wait);
        auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(wait));
        // The callbacks move along with the request and hear nothing until a final answer. name
        // refers into p, so it is logged before this move.
        retries_.push_back({due, std::move(p)});
        return;
    }
    if (code != 200) {
        PlayFabError e;
        e.http_code = code;
        // Each field is copied only if it has the expected type; otherwise it keeps its default,
        // as a mismatched JSON conversion would throw.
        if (body.contains("error") && body["error"].is_string()) e.error = body["error"];
        if (body.contains("errorCode") && body["errorCode"].is_number_integer())
            e.error_code = body["errorCode"];
        if (body.contains("errorMessage") && body["errorMessage"].is_string())
            e.message = body["errorMessage"];
        if (body.contains("errorDetails") && body["errorDetails"].is_object())
            e.details = body["errorDetails"];
        return failed(e);
    }
    if (!body.contains("data") || !body["data"].is_object())
        return failed(connection_error("Unreadable answer from server"));
    const json& data = body["data"];
    if (is_login(name)) {
        // Both values are checked before either is stored, so a bad login answer leaves the
        // current session as it was.
        if (!data.contains("SessionTicket") || !data["SessionTicket"].is_string() ||
            !data.contains("PlayFabId") || !data["PlayFabId"].is_string())
            return failed(connection_error("Unreadable answer from server"));
        ticket_ = data["SessionTicket"].get<std::string>();
        player_id_ = data["PlayFabId"].get<std::string>();
    } else if (name == "GetTime") {
        std::optional<std::chrono::system_clock::time_point> t;
        if (data.contains("Time") && data["Time"].is_string())
            t = parse_server_time(data["Time"].get<std::string>());
        if (!t) return failed(connection_error("Unreadable server time"));
        // The time and the steady instant it was received belong together; server_now() needs
        // both.
        server_time_ = t;
        server_time_at_ = std::chrono::steady_clock::now();
    }
    // Runs after the ticket or clock is stored, so the handler can use them at once. data points
    // into the local body and lasts only for this call.
    guarded(name, [&] {
        if (p.ok) p.ok(data);
    });
}

}  // namespace zl::net
