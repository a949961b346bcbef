#pragma once
// The game backend: the client calls of the game's title with the wire shapes and error codes of
// the PlayFab Client API, on one database (an SQLite file, or PostgreSQL shared by several server
// processes). Independent of HTTP: the server hands each request over as a call name, the
// headers that matter and the body, and sends back the reply as given.
//
// Every call but the logins needs a session ticket made by a login; the ticket decides whose
// data a call reads and writes. A ticket names its player and its end and is signed with the
// database's own key (kept in its meta table), so any process on the same database accepts it,
// a restarted one too, until it expires. Device ids are kept as SHA-256 digests, never in clear.
// Thread-safe: calls may come from many threads at once; reads run on a connection per thread,
// changes go through one writer that commits them in groups.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/boards.hpp"
#include "server/db.hpp"
#include "server/title.hpp"

namespace zs {

class Verifier;

struct Request {
    std::string call;  // "LoginWithAndroidDeviceID", from /Client/<call>
    std::string content_type;
    std::string authorization;             // X-Authorization
    bool report_error_as_success = false;  // X-ReportErrorAsSuccess: true
    std::string body;
    std::string address;         // the client's address ("" when unknown): per-address limits
    size_t declared_length = 0;  // Content-Length, judged before the body is read
    // Set by check_head: the head was judged and admitted, and whose ticket it carried.
    bool head_checked = false;
    std::string player;
};

struct Reply {
    int status = 200;
    std::string body;
    int retry_after_sec = 0;  // > 0: sent as Retry-After
};

class Backend {
  public:
    using Clock = std::chrono::steady_clock;
    // Opens or creates the database: an SQLite file, or a "postgresql://" address (throws
    // DbError when it cannot).
    Backend(Title title, const std::string& db);
    ~Backend();

    // Judges what the head of a request tells, before its body is read: the call, the media
    // type, the declared body size, the address's rate limit for the call, the ticket and the
    // player's rate limit. A refusal is returned; an admitted request is marked (head_checked,
    // player) and counted once.
    std::optional<Reply> check_head(Request& r);
    // Runs a call (judging its head first unless check_head admitted it).
    Reply handle(Request r);
    // The largest body a call may carry (logins and reads are small; UpdateUserData up to
    // kMaxBody).
    static size_t max_body(std::string_view call);

    const Title& title() const { return title_; }
    // Verified score runs (server/runs.cpp): with a verifier, ExecuteCloudScript serves
    // "submitRun" and "listRuns", the verified statistics (best_time, time_score_N) are refused
    // to UpdatePlayerStatistics, and a level whose digest changed starts its board's next season.
    void enable_verification(std::shared_ptr<Verifier> verifier);
    // best_time and time_score_1..time_score_20.
    static bool is_verified_statistic(const std::string& name);
    // The wall clock GetTime reports; tests and benches leave it alone.
    std::function<std::chrono::system_clock::time_point()> wall_clock = [] {
        return std::chrono::system_clock::now();
    };

    // Ticket lifetime, as the managed backend's.
    static constexpr std::chrono::hours kTicketLife{24};
    // Largest request body accepted (the HTTP layer enforces it too).
    static constexpr size_t kMaxBody = 4 * 1024 * 1024;
    // Input limits. Keys per UpdateUserData call and bytes per value are the managed backend's
    // documented ones (TooManyKeys 1147, DataLengthExceeded 1146); the key length
    // (KeyLengthExceeded 1145), the statistic name length and the statistics per call
    // (InvalidParams 1000) are this server's, far above what the game sends.
    static constexpr size_t kMaxDataKeys = 10;
    static constexpr size_t kMaxValueBytes = 300000;
    static constexpr size_t kMaxKeyLength = 128;
    static constexpr size_t kMaxStatisticName = 50;
    static constexpr size_t kMaxStatisticsPerCall = 25;
    // The largest recording submitRun takes, and how far a claimed time may be from the
    // replayed one (the game shows hundredths).
    static constexpr size_t kMaxRecording = 1024 * 1024;
    static constexpr double kTimeTolerance = 0.005;

  private:
    using json = nlohmann::json;

    Reply dispatch(const std::string& call, const json& body, const std::string& player,
                   const std::string& address);
    Reply login(const std::string& kind, const std::string& id_field, const json& body,
                const std::string& address);
    Reply update_user_data(const json& body, const std::string& player);
    Reply get_user_data(const json& body, const std::string& player);
    Reply get_time();
    Reply purchase_item(const json& body, const std::string& player);
    Reply update_statistics(const json& body, const std::string& player);
    Reply get_leaderboard(const json& body);
    Reply update_display_name(const json& body, const std::string& player);
    Reply execute_cloud_script(const json& body, const std::string& player);
    json submit_run(const json& param, const std::string& player);
    json list_runs(const std::string& player);
    void create_run_schema();
    // The level's newest season (-1: none yet), and its digest.
    int64_t current_season(Db& db, const std::string& level, std::string* digest);
    // The season of the level as `digest` makes it: the current one, or a new one (its board
    // emptied) when the level changed. Writer only.
    int64_t season_for(Db& db, const std::string& level, const std::string& digest);
    // The Version GetLeaderboard reports for a statistic, and the page of an earlier season's
    // board when the request asks for one.
    int64_t board_version(const std::string& stat);
    std::optional<Reply> earlier_season_board(const std::string& stat, const json& body,
                                              int32_t start, int32_t max);

    // "" when the ticket is missing, forged or expired.
    std::string session_player(const std::string& ticket);
    std::string new_session(const std::string& player);
    // True when the call is within its limit for this subject (and counts it).
    bool admit(const std::string& subject, const std::string& call, int& retry_after);
    // The same for a per-address rule (a token bucket: `count` at once, refilled over
    // `seconds`); true when there is none for the call.
    bool admit_address(const std::string& address, const std::string& call, int& retry_after);
    // The title's "CreateAccount" rule for an address, kept in the database (address_buckets)
    // so that it holds across processes; runs inside the login's change.
    bool admit_new_account(Db& db, const std::string& address, int& retry_after);
    static Reply throttled(int retry_after);
    void create_schema();
    void update_sqlite_schema();

    struct WriteJob {
        const std::function<Reply(Db&)>* op;
        Reply reply;
        bool done = false;
    };
    // Takes a lock shared with the other processes on the database for the rest of the group
    // (Db::hold_lock) without ever waiting in a circle with another process's group.
    void group_lock(Db& db, int64_t key);
    struct LockBusy;
    bool first_in_group_ = false;      // writer thread only
    bool statistics_written_ = false;  // by the group being committed (writer thread only)
    // Runs a change in the writer's next group commit; returns once it is on disk.
    Reply write(const std::function<Reply(Db&)>& op);
    void write_loop();
    // This thread's own read connection (WAL readers never wait for the writer).
    Db& reader();

    Title title_;
    std::string db_where_;
    std::unique_ptr<Db> db_;  // the writer's connection
    std::string ticket_key_;  // signs tickets (the database's, shared by its processes)
    std::shared_ptr<Verifier> verifier_;
    std::mutex write_mutex_;
    std::condition_variable write_cv_, done_cv_;
    std::deque<WriteJob*> queue_;
    bool stopping_ = false;
    std::thread writer_;
    // On PostgreSQL, where other processes commit too: the boards catch up in the background.
    std::thread refresher_;
    std::condition_variable refresh_cv_;
    void refresh_loop();
    std::mutex readers_mutex_;
    std::map<std::thread::id, std::unique_ptr<Db>> readers_;

    // The boards in memory, caught up with the database after each commit and before each read.
    Boards boards_;

    std::mutex rate_mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> calls_;
    Clock::time_point next_rate_prune_{};
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point next_bucket_prune_{};
    int64_t next_account_prune_ms_ = 0;  // writer thread only
};

// A reply in PlayFab's error envelope: {"code", "status", "error", "errorCode", "errorMessage"}
// and "errorDetails" when given. The HTTP side answers its own refusals with it too.
Reply error_reply(int http, const char* error, int code, const std::string& message,
                  const nlohmann::json& details = nullptr);
// True for the calls this backend serves ("GetTime"...).
bool known_call(std::string_view call);
// True when a Content-Type header names application/json, in any letter case, with or without
// parameters ("Application/JSON; charset=utf-8").
bool is_json_media_type(std::string_view content_type);

// Wire helpers shared with tests.
std::string iso_time(std::chrono::system_clock::time_point t);
// Random bytes from the kernel, as lowercase hex (2 characters per byte).
std::string random_hex(size_t bytes);
std::string sha256_hex(std::string_view data);
// Characters (code points) in a UTF-8 string; -1 when it is not valid UTF-8.
int utf8_length(std::string_view s);

}  // namespace zs
