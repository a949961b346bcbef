#pragma once
// A PlayFab Client API caller: JSON requests over the HTTP worker, answers handed back as a
// success or failure callback when the main loop calls deliver(), never earlier. Success is
// decided by the body's "code" (200) with a "data" object; anything else is a failure. A request
// that cannot be sent, gets no complete answer, or gets an unreadable one fails with the
// synthetic error the SDKs use (HTTP 408, error "ConnectionError", code 2), never an exception.
//
// The client keeps the session ticket of the last successful login and sends it with every other
// call. The ticket and device ids are never logged. No secret key exists here.
//
// A write the backend throttles (429, APIClientRequestRateLimitExceeded) is not a failure: it is
// sent again once the wait the answer names (retryAfterSeconds; 2 s when it names none, at most
// 60 s) has passed, as often as it takes, and its callback runs with the answer that ends it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/net/http_worker.hpp"

namespace zl {
struct BackendSettings;
}

namespace zl::net {

using json = nlohmann::json;

struct PlayFabError {
    int http_code = 0;
    std::string error;   // "NameNotAvailable"
    int error_code = 0;  // 1058
    std::string message;
    json details;  // errorDetails, or null
};

using OnSuccess = std::function<void(const json& data)>;
using OnFailure = std::function<void(const PlayFabError& e)>;

struct BackendConfig {
    std::string title_id;
    std::string base_url;  // "https://<title>.playfabapi.com" or a server's; empty: offline
    long timeout_ms = 10000;
};

// The address the settings give: the --backend flag (set_backend_url_override), else
// ZULAN_BACKEND_URL, else the project's url, else the managed backend of the title when
// `managed` is set, else none (offline).
BackendConfig resolve_backend(const BackendSettings& s);
void set_backend_url_override(std::string url);

// "2016-09-30T15:00:00Z", with or without the Z and with 0 to 7 fraction digits, read as UTC.
std::optional<std::chrono::system_clock::time_point> parse_server_time(std::string_view s);

class PlayFabClient {
  public:
    PlayFabClient();
    ~PlayFabClient();

    void configure(BackendConfig c);
    const BackendConfig& config() const { return config_; }

    // Sends a call. LoginWithAndroidDeviceID and LoginWithCustomID go without a ticket and get
    // the configured title id when the request has none; their success stores the new ticket.
    // Callbacks run in a later deliver(); with no backend configured, the failure comes there
    // too.
    void call(const std::string& name, json request, OnSuccess ok, OnFailure fail);
    // Runs the callbacks of every answer that has arrived. The main loop calls it once per frame.
    void deliver();
    // Calls without their callback yet (those waiting to be sent again included).
    size_t pending() const { return calls_.size() + retries_.size(); }
    // Blocks until every call sent has its answer (or no answer) ready for the next deliver();
    // true if so within the timeout. Tests use it to get each answer in the frame after its call.
    bool wait_for_answers(std::chrono::milliseconds timeout);

    bool has_session() const { return !ticket_.empty(); }
    const std::string& player_id() const { return player_id_; }
    // Forgets the session (the next call needs a login again).
    void sign_out();
    // The game is quitting: every call still waiting is dropped unanswered (no callback runs) and
    // the worker is stopped without waiting for the network (HttpWorker's bounded stop).
    void abandon_for_exit();

    // The server's clock as of now, from the last GetTime answer and the time since it arrived;
    // nullopt before any. For timers that should not trust the device's clock.
    std::optional<std::chrono::system_clock::time_point> server_now() const;

    // The synthetic failure for a call that got no usable answer.
    static PlayFabError connection_error(std::string message);

  private:
    struct Pending {
        std::string name;
        OnSuccess ok;
        OnFailure fail;
        json request;  // kept for writes, which are sent again when throttled
    };
    struct Retry {
        std::chrono::steady_clock::time_point due;
        Pending call;
    };
    void send(Pending p);
    void finish(const std::string& name, const HttpResponse& r, Pending& p);

    BackendConfig config_;
    std::unique_ptr<HttpWorker> worker_;
    std::map<uint64_t, Pending> calls_;
    std::vector<std::pair<Pending, PlayFabError>> refused_;  // failed before sending
    std::vector<Retry> retries_;                             // throttled writes, oldest first
    std::string ticket_;
    std::string player_id_;
    std::optional<std::chrono::system_clock::time_point> server_time_;
    std::chrono::steady_clock::time_point server_time_at_;
};

}  // namespace zl::net
