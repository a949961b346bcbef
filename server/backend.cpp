/*
 * Answers the game's API calls: it vets a request, runs it against an SQLite or PostgreSQL
 * database and builds the JSON reply. A request goes through check_head (method, content type,
 * size, rate limits, session ticket), then handle parses the body and dispatch picks the method
 * for the call. Changes are handed as closures to write(), which queues them for one writer thread
 * that commits them in groups, while plain reads use a connection kept per thread. Leaderboards
 * are read from boards in memory, which catch up with committed statistics through change numbers.
 * The constructor must finish the schema and the first catch-up before its threads start, and the
 * destructor lets the writer empty its queue before joining it.
 */
#include "server/backend.hpp"

#include "server/names.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace zs {

using json = nlohmann::json;
using namespace std::chrono;

// --- wire helpers ---

std::string iso_time(system_clock::time_point t) {
    // The whole seconds go to the calendar conversion and the remainder becomes the three
    // decimals: 1500 ms gives second 1 and remainder 500, printed as 1970-01-01T00:00:01.500Z. The
    // final Z is right because gmtime_r breaks the time down in UTC, whatever the machine's time
    // zone.
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    std::time_t secs = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    return buf;
}

// Returns two hex digits per byte, so random_hex(8) is 16 characters and random_hex(32) is 64.
// Player ids, item instance ids, the random part of a ticket and the ticket key come from here,
// which is why a failure of the kernel throws instead of falling back to a weaker source.
std::string random_hex(size_t bytes) {
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        // One call may deliver fewer bytes than asked, or be interrupted by a signal (EINTR)
        // before it delivers any. The loop therefore asks again for the part still missing,
        // starting at the offset already filled.
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw DbError("no random bytes from the kernel");
        }
        got += size_t(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        // High half first, then low half: byte 0xAF gives index 10, 'a', then index 15, 'f'. The
        // loop variable has to be unsigned, as a negative char would shift to a negative index.
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// The digest as 64 lower-case hex characters, whatever the length of the input. Logins are stored
// and looked up by this text, so a change of algorithm or letter case would cut every existing
// login off from its player.
std::string sha256_hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Counts code points, not bytes, and returns -1 when a lead byte, a continuation byte or the
// length does not fit the UTF-8 pattern. The bytes C3 A9 count as one character; a letter followed
// by a separate combining accent counts as two. An empty string gives 0.
int utf8_length(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte tell the length of the sequence. For C3, C3 >> 5 is 6,
        // hence two bytes; a stray continuation byte such as A9 matches no case, gets 0 and ends
        // the count with -1.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        i += len;
        ++n;
    }
    return n;
}

namespace {

// The short text for the "status" field of an error body. A code that is not listed reads as
// InternalServerError, so a new kind of refusal needs its own case here or its text will
// contradict its number.
const char* status_text(int http) {
    switch (http) {
        case 200:
            return "OK";
        case 400:
            return "BadRequest";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "NotFound";
        case 405:
            return "MethodNotAllowed";
        case 408:
            return "RequestTimeout";
        case 411:
            return "LengthRequired";
        case 413:
            return "RequestEntityTooLarge";
        case 414:
            return "RequestUriTooLong";
        case 429:
            return "TooManyRequests";
        case 431:
            return "RequestHeaderFieldsTooLarge";
        case 501:
            return "NotImplemented";
        case 503:
            return "ServiceUnavailable";
        default:
            return "InternalServerError";
    }
}

// Wraps a result in the envelope of a successful call. The 200 in the Reply matters beyond HTTP:
// write_loop keeps a change only when its reply has status 200, so a change that is to be
// committed has to end in this function or an equal reply.
Reply ok(json data) {
    json body = {{"code", 200}, {"status", "OK"}, {"data", std::move(data)}};
    return {200, body.dump(), 0};
}

}  // namespace

// Builds the one shape all refusals share. The body repeats the HTTP code next to the API's own
// errorCode, so the reason survives even when as_success_when_asked turns the transport status
// into 200. Null details leave the errorDetails field out altogether.
Reply error_reply(int http, const char* error, int code, const std::string& message,
                  const json& details) {
    json body = {{"code", http},
                 {"status", status_text(http)},
                 {"error", error},
                 {"errorCode", code},
                 {"errorMessage", message}};
    if (!details.is_null()) body["errorDetails"] = details;
    return {http, body.dump(), 0};
}

// The gate check_head applies before anything else. The list has to stay in step with dispatch: a
// method added only there is refused with 404 here, and a name added only here passes the checks
// and then falls through to dispatch's own 404.
bool known_call(std::string_view call) {
    static const char* calls[] = {"LoginWithAndroidDeviceID",
                                  "LoginWithCustomID",
                                  "UpdateUserData",
                                  "GetUserData",
                                  "GetTime",
                                  "PurchaseItem",
                                  "UpdatePlayerStatistics",
                                  "GetLeaderboard",
                                  "UpdateUserTitleDisplayName",
                                  "ExecuteCloudScript"};
    for (const char* c : calls)
        if (call == c) return true;
    return false;
}

bool is_json_media_type(std::string_view ct) {
    // Parameters after the semicolon are dropped, and without a semicolon find gives npos, which
    // keeps the whole text. "Application/JSON ; charset=utf-8" is cut to "Application/JSON ",
    // loses its trailing blank and then matches without regard to case. A missing header is an
    // empty text and fails on the length.
    ct = ct.substr(0, ct.find(';'));
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!ct.empty() && space(ct.front())) ct.remove_prefix(1);
    while (!ct.empty() && space(ct.back())) ct.remove_suffix(1);
    constexpr std::string_view want = "application/json";
    if (ct.size() != want.size()) return false;
    for (size_t i = 0; i < ct.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(ct[i])) != want[i]) return false;
    return true;
}

namespace {

Reply err(int http, const char* error, int code, const std::string& message,
          const json& details = nullptr) {
    return error_reply(http, error, code, message, details);
}

// A key or statistic name: trimmed of white space as the managed backend does; "" when it holds
// a control character (a NUL among them) or is empty after trimming.
std::string clean_name(std::string_view s) {
    // Tabs and line breaks are trimmed at the ends but count as control characters inside:
    // "\tgold" becomes "gold", while "go\tld" is refused as "".
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // The cast keeps the bytes of multi-byte UTF-8 characters, 0x80 and up, from looking negative
    // and so smaller than 0x20 where char is signed; without it names with accents would be
    // refused.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    return std::string(s);
}

// The common refusal for a bad field: the general message stays the same and the details name the
// field with its own explanation, in an array because the format allows several messages per
// field.
Reply invalid(const std::string& field, const std::string& message) {
    return err(400, "InvalidParams", 1000, "Invalid input parameters",
               json{{field, json::array({message})}});
}

// Wall-clock milliseconds since 1970, the unit of the time columns written here. It has to be the
// wall clock, since the rows outlive the process and are read by other processes on the same
// database.
int64_t now_ms() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string ms_to_iso(int64_t ms) {
    return iso_time(system_clock::time_point(milliseconds(ms)));
}

// A JSON whole number that fits a 32-bit int.
bool as_int32(const json& v, int32_t& out) {
    // The range is tested on the 64-bit value before it is narrowed, so 5000000000 is refused
    // rather than cut down to some other number. A number written as 5.0 is a floating-point value
    // to the JSON parser and is refused too, as are strings and null.
    if (v.is_number_integer()) {
        auto x = v.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) return false;
        out = int32_t(x);
        return true;
    }
    if (v.is_number_unsigned()) {
        auto x = v.get<uint64_t>();
        if (x > uint64_t(INT32_MAX)) return false;
        out = int32_t(x);
        return true;
    }
    return false;
}

}  // namespace

// --- the backend ---

namespace {

// Locks held to the end of a transaction among every process on the database.
constexpr int64_t kSchemaLock = 0x7a756c616e01;   // creating or updating the schema
// The lock numbers mean something only by agreement: every process on the database has to use the
// same one for the same purpose, and a new purpose needs a number of its own, or unrelated work
// would wait for it.
constexpr int64_t kAccountLock = 0x7a756c616e03;  // weighing a new account against its ration
// A change that met another connection's change is tried again this many times.
constexpr int kConflictTries = 5;
// How often the boards catch up with other processes' commits, and how old a catch-up a board
// read takes as it is (older, the read catches up itself first).
constexpr milliseconds kRefreshEvery{50};
// With PostgreSQL the refresher works every 50 ms, so a board read normally finds a catch-up
// younger than this and stays off the database. On SQLite no refresher runs, and this age alone
// decides when a read looks for other processes' commits.
constexpr milliseconds kBoardMaxAge{250};

}  // namespace

// Thrown by group_lock for a change that is to wait for the next group.
struct Backend::LockBusy {};

namespace {}  // namespace

// The order counts. The schema has to exist before the boards read it, and the boards are filled
// before a thread can change them. From then on the writer thread works on db_, so code running on
// other threads takes reader() or write() instead of touching that connection. An exception from
// the first two steps leaves no thread behind.
Backend::Backend(Title title, const std::string& db)
    : title_(std::move(title)), db_where_(db), db_(Db::open(db)) {
    create_schema();
    boards_.catch_up(*db_);
    writer_ = std::thread([this] { write_loop(); });
    if (db_->kind() == Db::Kind::Postgres) refresher_ = std::thread([this] { refresh_loop(); });
}

// Stopping is announced under the mutex, so a thread that has just tested the flag and is about to
// sleep cannot miss the wake-up. The writer still applies and answers what is queued before it
// returns. The refresher is joined only if it was started, which happens on PostgreSQL alone.
Backend::~Backend() {
    {
        std::lock_guard lock(write_mutex_);
        stopping_ = true;
    }
    write_cv_.notify_all();
    refresh_cv_.notify_all();
    writer_.join();
    if (refresher_.joinable()) refresher_.join();
}

// Other processes' commits reach this process's boards within kRefreshEvery (its own at once,
// from the writer), so a board read never waits on the database.
void Backend::refresh_loop() {
    // The refresher has a connection of its own, opened on the first round, because db_ belongs to
    // the writer thread.
    std::unique_ptr<Db> db;
    std::unique_lock lock(write_mutex_);
    while (!stopping_) {
        refresh_cv_.wait_for(lock, kRefreshEvery, [this] { return stopping_; });
        if (stopping_) break;
        // The mutex guards the queue that write() fills, so it is let go during the database work;
        // holding it would stall callers for as long as the catch-up takes.
        lock.unlock();
        try {
            if (!db) db = Db::open(db_where_);
            boards_.catch_up(*db, kRefreshEvery / 2);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zulan-server: the boards could not catch up: %s\n", e.what());
            // A failed catch-up may mean a broken connection. Dropping it makes the next round,
            // one interval later, open a new one, and the thread itself lives on.
            db.reset();
        }
        lock.lock();
    }
}

// One connection per thread, opened at its first read and kept for later ones. The lock covers
// only the table of connections; the returned connection is used without it, so a caller must not
// pass it on to another thread. If the system reuses a thread id, the new thread takes over the
// old one's connection.
Db& Backend::reader() {
    std::lock_guard lock(readers_mutex_);
    auto& db = readers_[std::this_thread::get_id()];
    if (!db) db = Db::open(db_where_);
    return *db;
}

// Runs a change on the writer thread and blocks until its group is committed or has failed. The
// job lives on this stack frame and the queue holds a bare pointer to it, so this function may not
// return before done is set; for the same reason the closures can capture their caller's locals by
// reference. A change must not call write() itself: the writer would wait for its own answer.
Reply Backend::write(const std::function<Reply(Db&)>& op) {
    WriteJob job;
    job.op = &op;
    std::unique_lock lock(write_mutex_);
    queue_.push_back(&job);
    write_cv_.notify_all();
    done_cv_.wait(lock, [&] { return job.done; });
    return job.reply;
}

// One writer applies every queued change in one transaction, one sync to disk for the lot:
// a change is answered only once its commit is on disk. Each change runs in a savepoint, so a
// refused one (an error reply, or a throw) is undone alone.
void Backend::write_loop() {
    // Changes put off by a lock another process held: first in the next group.
    std::deque<WriteJob*> carried;
    for (;;) {
        std::deque<WriteJob*> batch;
        {
            std::unique_lock lock(write_mutex_);
            if (carried.empty())
                write_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Reached with an empty queue only when stopping, because the wait ends for nothing
            // else. Work that was queued or put off is finished first, so no caller of write() is
            // left waiting at shutdown.
            if (queue_.empty() && carried.empty()) return;
            // Taking the whole queue at once is what forms a group: all changes that arrived
            // during the previous commit share the next one.
            batch.swap(queue_);
        }
        // Put-off changes go in front in their old order. The first of them becomes number 0 of
        // the group and may then wait for its lock, so it cannot be put off again for the same
        // lock.
        batch.insert(batch.begin(), carried.begin(), carried.end());
        carried.clear();
        statistics_written_ = false;
        try {
            db_->begin_write();
            for (size_t i = 0; i < batch.size(); ++i) {
                WriteJob* job = batch[i];
                // Tells group_lock whether earlier changes of this transaction may already hold
                // rows or locks. It stays as it is through the repeats of the same change, since a
                // repeat starts from the same savepoint.
                first_in_group_ = i == 0;
                // A change that met another process's change at the same moment (PostgreSQL:
                // a name or login taken meanwhile, a deadlock) is undone and run again; it then
                // sees what the other committed.
                for (int attempt = 1;; ++attempt) {
                    db_->exec("SAVEPOINT change");
                    bool again = false;
                    try {
                        // The closure may run more than once, after a conflict or in a later group
                        // after a busy lock. It therefore has to work out its results afresh from
                        // the database on each run and have no lasting effect outside it before
                        // the point where it can still be undone.
                        job->reply = (*job->op)(*db_);
                        // An error reply undoes whatever the change had written before it refused,
                        // so a method may return a refusal halfway through without cleaning up.
                        // The other changes of the group are untouched.
                        if (job->reply.status != 200) db_->exec("ROLLBACK TO change");
                    } catch (const LockBusy&) {
                        db_->exec("ROLLBACK TO change");
                        // The job gets no reply here, and the end of the loop leaves its done flag
                        // alone, so its caller simply goes on waiting for the next group.
                        carried.push_back(job);
                    } catch (const DbError& e) {
                        db_->exec("ROLLBACK TO change");
                        // A conflict on attempts 1 to 4 leads to another run; the fifth failure,
                        // or an error that is not a conflict, is logged and answered with 500.
                        again = e.conflict && attempt < kConflictTries;
                        if (!again) {
                            std::fprintf(stderr, "zulan-server: a change failed: %s\n", e.what());
                            job->reply = err(500, "InternalServerError", 1110,
                                             "The server could not answer this call");
                        }
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "zulan-server: a change failed: %s\n", e.what());
                        db_->exec("ROLLBACK TO change");
                        job->reply = err(500, "InternalServerError", 1110,
                                         "The server could not answer this call");
                    }
                    // ROLLBACK TO undoes the work but leaves the savepoint itself in place, so it
                    // has to be released on the failed paths as well as the good one. Otherwise
                    // each refusal or repeat would stack another "change" savepoint in the
                    // transaction.
                    db_->exec("RELEASE change");
                    if (!again) break;
                }
            }
            if (statistics_written_) {
                // The statistics of the group take the next change number. The counter's row
                // stays locked from here to the commit, so among all processes the numbers are
                // committed in the order they grow (server/boards.hpp); whoever holds it waits
                // for nothing else, so no process's group can wait on it in a circle.
                db_->exec("UPDATE counters SET value = value + 1 WHERE name = 'statistics'");
                // Rows written by this group still carry 0, which is how they are found. With the
                // counter raised from 41 to 42, all of them get 42, and a board that has read up
                // to 41 picks up the whole group at once.
                db_->exec(
                    "UPDATE statistics SET seq = (SELECT value FROM counters WHERE name = "
                    "'statistics') WHERE seq = 0");
            }
            db_->exec("COMMIT");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zulan-server: a commit failed: %s\n", e.what());
            try {
                db_->exec("ROLLBACK");
            } catch (...) {
            }
            // The jobs put off in this round are also in the batch and are answered with 500
            // below. They must leave this list, or the next round would run a change whose caller
            // has gone, through a pointer into a finished stack frame.
            carried.clear();
            for (WriteJob* job : batch)
                job->reply =
                    err(500, "InternalServerError", 1110, "The server could not answer this call");
        }
        // Only what is committed reaches the boards, before the changes are answered.
        try {
            boards_.catch_up(*db_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zulan-server: the boards could not catch up: %s\n", e.what());
        }
        // Taken again because done is read by the waiting callers under this mutex. The replies
        // were written before it, so a caller that sees done also sees its complete reply.
        std::lock_guard lock(write_mutex_);
        for (WriteJob* job : batch)
            if (std::find(carried.begin(), carried.end(), job) == carried.end()) job->done = true;
        done_cv_.notify_all();
    }
}

// The first change of a group waits for the lock: it holds nothing another process could be
// waiting for. A later one only tries, and when another process holds the lock it is put off to
// the head of the next group; so two processes' groups never wait for each other in a circle.
void Backend::group_lock(Db& db, int64_t key) {
    // A change that needs such a lock should ask for it before it writes anything, as
    // admit_new_account's caller does: being put off then undoes nothing but reads.
    if (first_in_group_) {
        db.hold_lock(key);
    } else if (!db.try_lock(key)) {
        // The type does not derive from std::exception, so a handler for those inside a change
        // lets it pass through to write_loop, the place that knows how to put the change off.
        throw LockBusy{};
    }
}

namespace {

// The tables on SQLite. Players are found on the boards by SQLite's own row number (rowid).
const char* kSqliteSchema = R"sql(
    CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS players (
        id TEXT PRIMARY KEY,
        created INTEGER NOT NULL,
        last_login INTEGER,
        display_name TEXT UNIQUE COLLATE NOCASE,
        data_version INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE IF NOT EXISTS logins (
        kind TEXT NOT NULL, digest TEXT NOT NULL,
        player_id TEXT NOT NULL REFERENCES players(id),
        PRIMARY KEY (kind, digest));
    CREATE TABLE IF NOT EXISTS user_data (
        player_id TEXT NOT NULL REFERENCES players(id), key TEXT NOT NULL,
        value TEXT NOT NULL, permission TEXT NOT NULL, updated INTEGER NOT NULL,
        PRIMARY KEY (player_id, key));
    CREATE TABLE IF NOT EXISTS statistics (
        player_id TEXT NOT NULL REFERENCES players(id), name TEXT NOT NULL,
        value INTEGER NOT NULL, updated INTEGER NOT NULL,
        PRIMARY KEY (player_id, name));
    CREATE INDEX IF NOT EXISTS statistics_board ON statistics (name, value DESC, updated);
    CREATE TABLE IF NOT EXISTS currencies (
        player_id TEXT NOT NULL REFERENCES players(id), code TEXT NOT NULL,
        amount INTEGER NOT NULL, PRIMARY KEY (player_id, code));
    CREATE TABLE IF NOT EXISTS inventory (
        instance_id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),
        item_id TEXT NOT NULL, catalog TEXT NOT NULL, currency TEXT NOT NULL,
        price INTEGER NOT NULL, purchased INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS address_buckets (
        key TEXT PRIMARY KEY, tokens_milli INTEGER NOT NULL, at INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

// The same tables on PostgreSQL: 64-bit whole numbers, and a players' row number of their own
// under SQLite's name. Names are unique by their folded form alone (name_key).
const char* kPostgresSchema = R"sql(
    CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS players (
        rowid BIGSERIAL NOT NULL UNIQUE,
        id TEXT PRIMARY KEY,
        created BIGINT NOT NULL,
        last_login BIGINT,
        display_name TEXT,
        data_version BIGINT NOT NULL DEFAULT 0,
        name_key TEXT);
    CREATE TABLE IF NOT EXISTS logins (
        kind TEXT NOT NULL, digest TEXT NOT NULL,
        player_id TEXT NOT NULL REFERENCES players(id),
        PRIMARY KEY (kind, digest));
    CREATE TABLE IF NOT EXISTS user_data (
        player_id TEXT NOT NULL REFERENCES players(id), key TEXT NOT NULL,
        value TEXT NOT NULL, permission TEXT NOT NULL, updated BIGINT NOT NULL,
        PRIMARY KEY (player_id, key));
    CREATE TABLE IF NOT EXISTS statistics (
        player_id TEXT NOT NULL REFERENCES players(id), name TEXT NOT NULL,
        value BIGINT NOT NULL, updated BIGINT NOT NULL, seq BIGINT NOT NULL,
        gone BIGINT NOT NULL DEFAULT 0,
        PRIMARY KEY (player_id, name));
    CREATE INDEX IF NOT EXISTS statistics_board ON statistics (name, value DESC, updated);
    CREATE INDEX IF NOT EXISTS statistics_seq ON statistics (seq);
    CREATE TABLE IF NOT EXISTS currencies (
        player_id TEXT NOT NULL REFERENCES players(id), code TEXT NOT NULL,
        amount BIGINT NOT NULL, PRIMARY KEY (player_id, code));
    CREATE TABLE IF NOT EXISTS inventory (
        instance_id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id),
        item_id TEXT NOT NULL, catalog TEXT NOT NULL, currency TEXT NOT NULL,
        price BIGINT NOT NULL, purchased BIGINT NOT NULL);
    CREATE TABLE IF NOT EXISTS address_buckets (
        key TEXT PRIMARY KEY, tokens_milli BIGINT NOT NULL, at BIGINT NOT NULL);
    CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL);
    CREATE UNIQUE INDEX IF NOT EXISTS players_name_key ON players (name_key);
)sql";

bool has_column(Db& db, const char* table, const char* column) {
    Stmt cols(db, std::string("PRAGMA table_info(") + table + ")");
    while (cols.step())
        if (cols.text_at(1) == column) return true;
    return false;
}

}  // namespace

// Run by every process that opens the database, under one lock: the first makes the tables and
// the ticket key, the others find them.
void Backend::create_schema() {
    // Tables, upgrades, title and ticket key are made in one transaction. If a step fails,
    // everything is rolled back and the error is passed on, which makes the constructor fail; the
    // next start then finds the database as it was.
    db_->begin_write();
    try {
        db_->hold_lock(kSchemaLock);
        if (db_->kind() == Db::Kind::Postgres) {
            db_->exec(kPostgresSchema);
        } else {
            db_->exec(kSqliteSchema);
            // Has to come before the counter is seeded below: the SQLite table is created without
            // the seq column, on a new file too, and the seed reads MAX(seq).
            update_sqlite_schema();
        }
        create_run_schema();
        // The statistics' change numbers go on from the highest there is.
        db_->exec(
            "INSERT INTO counters (name, value) SELECT 'statistics', COALESCE(MAX(seq), 0) "
            "FROM statistics WHERE true ON CONFLICT (name) DO NOTHING");
        // One database serves one title: a database made for another title is refused, not
        // mixed.
        Stmt get(*db_, "SELECT value FROM meta WHERE key = 'title_id'");
        // The first start writes the title's id and later starts compare with it. A mismatch
        // throws and so rolls back the table changes made just above, leaving the other title's
        // database unaltered.
        if (get.step()) {
            if (get.text_at(0) != title_.id)
                throw DbError("the database belongs to title " + get.text_at(0) + ", not " +
                              title_.id);
        } else {
            Stmt put(*db_, "INSERT INTO meta (key, value) VALUES ('title_id', ?)");
            put.bind(1, title_.id).run();
        }
        Stmt key(*db_, "SELECT value FROM meta WHERE key = 'ticket_key'");
        if (key.step()) {
            ticket_key_ = key.text_at(0);
        } else {
            // Made once per database and then read by all processes on it, so a ticket issued by
            // one is accepted by the others and survives a restart. Replacing the stored value
            // would end all sessions. The key is used as its 64 hex characters, not as the 32
            // bytes they spell.
            ticket_key_ = random_hex(32);
            Stmt put(*db_, "INSERT INTO meta (key, value) VALUES ('ticket_key', ?)");
            put.bind(1, ticket_key_).run();
        }
        db_->exec("COMMIT");
    } catch (...) {
        try {
            db_->exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// An SQLite file from an earlier server gets what was added since.
void Backend::update_sqlite_schema() {
    // Names are unique by their folded form (server/names.hpp). A database from before it gets
    // the column, filled from the names it holds; of two names that fold alike the first keeps
    // its key and the other is left unprotected until its player names again.
    if (!has_column(*db_, "players", "name_key")) {
        db_->exec("ALTER TABLE players ADD COLUMN name_key TEXT");
        // The names are collected in memory first, so that the updates of the same table do not
        // run in the middle of the query that walks it.
        std::vector<std::pair<std::string, std::string>> named;
        Stmt all(*db_, "SELECT id, display_name FROM players WHERE display_name IS NOT NULL");
        while (all.step()) named.emplace_back(all.text_at(0), all.text_at(1));
        Stmt set(*db_,
                 "UPDATE players SET name_key = ? WHERE id = ? AND NOT EXISTS "
                 "(SELECT 1 FROM players WHERE name_key = ?)");
        for (auto& [id, shown] : named) {
            DisplayName n = normalise_display_name(shown);
            // An old name that today's rules refuse still needs a key of its own, so the name as
            // shown stands in for the folded form. The player keeps the name, and it stays
            // reserved in that exact spelling.
            std::string key = n.ok ? n.key : shown;
            set.bind(1, key).bind(2, id).bind(3, key).run();
            set.reset();
        }
    }
    // Outside the branch, since a new file needs the index as well. It comes after the filling,
    // which leaves the key NULL where names clash; a unique index accepts several NULLs, so the
    // clashes do not stop it from being built.
    db_->exec("CREATE UNIQUE INDEX IF NOT EXISTS players_name_key ON players (name_key)");
    // Each statistic's change number, which the boards catch up by (server/boards.hpp); the
    // statistics already there are numbered in the order they were first written.
    if (!has_column(*db_, "statistics", "seq")) {
        db_->exec("ALTER TABLE statistics ADD COLUMN seq INTEGER NOT NULL DEFAULT 0");
        // The numbers must end up above 0, as 0 marks a row that still waits for its group's
        // number. Row numbers serve for that, and the counter is then seeded from the highest of
        // them.
        db_->exec("UPDATE statistics SET seq = rowid");
    }
    db_->exec("CREATE INDEX IF NOT EXISTS statistics_seq ON statistics (seq)");
    // A row taken off its board (a level's new season) stays, marked, so that every process's
    // boards learn of it by its change number.
    if (!has_column(*db_, "statistics", "gone"))
        db_->exec("ALTER TABLE statistics ADD COLUMN gone INTEGER NOT NULL DEFAULT 0");
}

namespace {

// The HMAC-SHA256 of a ticket's body as 64 lower-case hex characters. new_session appends it and
// session_player computes it again, so both depend on this exact form; the 64 that session_player
// tests for is its length.
std::string ticket_mac(const std::string& key, std::string_view body) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), md, &len);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

int64_t unix_seconds() {
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// A ticket is "<player>-<end, unix seconds in hex>-<random>-<HMAC-SHA256 of what precedes>".
std::string Backend::session_player(const std::string& ticket) {
    // The MAC is what follows the last hyphen, and its length is checked first because the
    // comparison below reads exactly 64 characters from the ticket. The rest,
    // "<player>-<end>-<random>", is the body the MAC covers. Any failure returns an empty string,
    // which check_head answers as an invalid ticket.
    auto last = ticket.rfind('-');
    if (ticket.empty() || last == std::string::npos || ticket.size() - last - 1 != 64) return {};
    std::string_view body(ticket.data(), last);
    std::string mac = ticket_mac(ticket_key_, body);
    // Compares in a time that does not depend on where the first difference lies. The fields are
    // taken apart only after this has passed, so an altered player or end time is turned down
    // before it is read.
    if (CRYPTO_memcmp(mac.data(), ticket.data() + last + 1, mac.size()) != 0) return {};
    auto first = body.find('-');
    auto second = first == std::string_view::npos ? first : body.find('-', first + 1);
    if (second == std::string_view::npos) return {};
    std::string end(body.substr(first + 1, second - first - 1));
    // The end is read as hex and the whole field has to be used up: "6a" is 106, while "6x" stops
    // at the x and is refused. A ticket is already invalid in the very second it names.
    char* stop = nullptr;
    long long until = std::strtoll(end.c_str(), &stop, 16);
    if (end.empty() || *stop || unix_seconds() >= until) return {};
    return std::string(body.substr(0, first));
}

// Nothing is stored: the ticket itself carries player and end time, vouched for by the MAC. There
// is thus no record to delete that would end one session early. Player ids are plain hex, so they
// cannot contain the hyphen that separates the fields.
std::string Backend::new_session(const std::string& player) {
    char end[32];
    std::snprintf(end, sizeof end, "%llx",
                  static_cast<unsigned long long>(unix_seconds() +
                                                  duration_cast<seconds>(kTicketLife).count()));
    std::string body = player + "-" + end + "-" + random_hex(8);
    return body + "-" + ticket_mac(ticket_key_, body);
}

// A sliding window per subject, kept in this process's memory: the times of the admitted calls are
// listed, and a new call passes while fewer than the rule's count lie inside the window. A refused
// call is not recorded, so repeated attempts do not lengthen the wait. A call with no rule is let
// through uncounted.
bool Backend::admit(const std::string& subject, const std::string& call, int& retry_after) {
    const RateRule* rule = title_.rule_for(call);
    if (!rule) return true;
    auto window = duration_cast<Clock::duration>(duration<double>(rule->seconds));
    // Calls under "*" share one count per subject; a call with its own rule counts alone.
    std::string key = subject + "\n" + (rule->call == "*" ? std::string("*") : call);
    std::lock_guard lock(rate_mutex_);
    auto now = Clock::now();
    // The sweep runs at most once a minute, and before the entry for this key is looked up: the
    // entry is used by reference below, and erasing it in between would leave that reference
    // dangling.
    if (now >= next_rate_prune_) {
        for (auto it = calls_.begin(); it != calls_.end();)
            it = it->second.empty() || now - it->second.back() > hours(1) ? calls_.erase(it)
                                                                          : std::next(it);
        next_rate_prune_ = now + minutes(1);
    }
    auto& times = calls_[key];
    while (!times.empty() && now - times.front() >= window) times.pop_front();
    if (int(times.size()) >= rule->count) {
        // The next free place opens when the oldest listed call leaves the window. With 3 calls
        // per 10 s made at 0, 4 and 6, a call at 8 has 10 - (8 - 0) = 2 s to wait, and the added 1
        // makes the answer 3, so that rounding down never sends the client back too early.
        auto wait = window - (now - times.front());
        retry_after = std::max(1, int(duration_cast<seconds>(wait).count()) + 1);
        return false;
    }
    times.push_back(now);
    return true;
}

// A token bucket per address and call: it holds at most the rule's count, refills steadily and
// pays one token per call. Unlike admit it needs just two numbers per key, and calls do not share
// a bucket. An empty address, or a call with no rule, is let through uncounted.
bool Backend::admit_address(const std::string& address, const std::string& call, int& retry_after) {
    const RateRule* rule = title_.address_rule_for(call);
    if (!rule || address.empty()) return true;
    std::lock_guard lock(rate_mutex_);
    auto now = Clock::now();
    if (now >= next_bucket_prune_) {
        // A bucket that has filled up again is the same as none.
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = now - it->second.at > hours(2) ? buckets_.erase(it) : std::next(it);
        next_bucket_prune_ = now + minutes(1);
    }
    double rate = rule->count / rule->seconds;  // calls per second
    auto [it, fresh] = buckets_.try_emplace(address + "\n" + call);
    Bucket& b = it->second;
    // A new bucket starts full, so an address may make the whole count of calls in one burst. Its
    // time has not been set yet, which is why the refill is computed only for an existing one.
    if (fresh) {
        b.tokens = rule->count;
    } else {
        b.tokens =
            std::min<double>(rule->count, b.tokens + duration<double>(now - b.at).count() * rate);
    }
    // Moved forward on a refusal too. That loses nothing, as the tokens gained up to now have just
    // been added, and part tokens are kept.
    b.at = now;
    if (b.tokens < 1) {
        // The time until the bucket holds one whole token, rounded up: with 0.4 tokens at 0.25 a
        // second, 0.6 / 0.25 = 2.4 gives 3 seconds.
        retry_after = std::max(1, int(std::ceil((1 - b.tokens) / rate)));
        return false;
    }
    b.tokens -= 1;
    return true;
}

// The same token bucket as admit_address, but kept in the database and run inside a change on the
// writer thread, so the ration is shared by all processes and outlives restarts. The lock makes
// reading and writing back the row one step among processes. It may throw LockBusy, so it has to
// be called before the change writes anything that should not be repeated.
bool Backend::admit_new_account(Db& db, const std::string& address, int& retry_after) {
    const RateRule* rule = title_.address_rule_for("CreateAccount");
    if (!rule || address.empty()) return true;
    // One process at a time weighs a new account (they are few; see the title's rule).
    group_lock(db, kAccountLock);
    int64_t now = now_ms();
    if (now >= next_account_prune_ms_) {
        // A bucket untouched for two hours has filled up again: the same as none.
        Stmt prune(db, "DELETE FROM address_buckets WHERE at < ?");
        prune.bind(1, now - 2 * 3600 * 1000).run();
        next_account_prune_ms_ = now + 60 * 1000;
    }
    double rate = rule->count / rule->seconds;  // accounts per second
    // The line break keeps the address and the suffix apart, in the same key form as the in-memory
    // buckets.
    std::string key = address + "\nCreateAccount";
    Stmt get(db, "SELECT tokens_milli, at FROM address_buckets WHERE key = ?");
    get.bind(1, key);
    // An address without a row starts with a full bucket. Otherwise the stored thousandths are
    // topped up for the time gone by: a row with 500 that is 2 s old, at 0.5 a second, gives 0.5 +
    // 1 = 1.5 tokens, which admits the account and leaves 0.5, stored as 500.
    double tokens = rule->count;
    if (get.step())
        tokens = std::min<double>(
            rule->count, double(get.int_at(0)) / 1000 + double(now - get.int_at(1)) / 1000 * rate);
    bool admitted = tokens >= 1;
    if (admitted)
        tokens -= 1;
    else
        retry_after = std::max(1, int(std::ceil((1 - tokens) / rate)));
    Stmt put(db,
             "INSERT INTO address_buckets (key, tokens_milli, at) VALUES (?, ?, ?) "
             "ON CONFLICT (key) DO UPDATE SET tokens_milli = excluded.tokens_milli, "
             "at = excluded.at");
    // Rounded down, so the fractions lost in storage never add up to an extra account. On a
    // refusal the caller's 429 makes write_loop undo this row; the old tokens and time return, and
    // the next attempt computes the same refill from them.
    put.bind(1, key).bind(2, int64_t(std::floor(tokens * 1000))).bind(3, now).run();
    return admitted;
}

Reply Backend::throttled(int retry_after) {
    // The wait is told twice, in the body and in the Reply's own field, because
    // as_success_when_asked clears the latter and the client then has just the body to go by. The
    // finished body is parsed again to add the field, which keeps error_reply the one place that
    // builds the shape.
    Reply reply = err(429, "APIClientRequestRateLimitExceeded", 1199,
                      "The client has exceeded the maximum API request rate and is being "
                      "throttled");
    json b = json::parse(reply.body);
    b["retryAfterSeconds"] = retry_after;
    reply.body = b.dump();
    reply.retry_after_sec = retry_after;
    return reply;
}

size_t Backend::max_body(std::string_view call) {
    // Ten values of 300000 bytes, escaped, fit in 4 MB; no other call needs more than a little.
    // A submitted run carries its recording (kMaxRecording, escaped).
    if (call == "ExecuteCloudScript") return 2 * kMaxRecording + 64 * 1024;
    return call == "UpdateUserData" ? kMaxBody : 64 * 1024;
}

namespace {

// The calls served without a ticket, since they are how a client gets one. check_head skips the
// ticket and the per-player count for them, and handle counts them by device id instead; a new
// login method has to be named here for both.
bool is_login_call(std::string_view call) {
    return call == "LoginWithAndroidDeviceID" || call == "LoginWithCustomID";
}

// Some clients ask for errors under HTTP 200. Only the transport status and the retry field
// change; the body still holds the real code, so the client tells failure from success by reading
// it. It must come last, after everything that looks at reply.status.
Reply as_success_when_asked(const Request& r, Reply reply) {
    if (r.report_error_as_success && reply.status != 200) {
        reply.status = 200;
        reply.retry_after_sec = 0;
    }
    return reply;
}

}  // namespace

// The checks that need no body, so they can be made from the declared length before one is read.
// They run from cheap to costly, and the first failure is the reply; nullopt means go on. The
// player and the head_checked flag are set only when all have passed, so handle can tell a vetted
// request from a raw one.
std::optional<Reply> Backend::check_head(Request& r) {
    auto refuse = [&](Reply reply) {
        return std::optional<Reply>(as_success_when_asked(r, reply));
    };
    if (!known_call(r.call))
        return refuse(err(404, "InvalidAPIEndpoint", 1131, "No such API method: " + r.call));
    if (!is_json_media_type(r.content_type))
        return refuse(err(400, "InvalidContentType", 1144,
                          "Invalid Content-Type header: application/json expected"));
    if (r.declared_length > max_body(r.call))
        return refuse(err(413, "BodyTooLarge", 1068, "The request body is too large"));
    int retry = 0;
    // The address is counted before the ticket is looked at, so calls with a missing or invalid
    // ticket use up the address's allowance too.
    if (!admit_address(r.address, r.call, retry)) return refuse(throttled(retry));
    std::string player;
    if (!is_login_call(r.call)) {
        if (r.authorization.empty())
            return refuse(err(401, "NotAuthenticated", 1074,
                              "This API method does not allow anonymous callers."));
        if ((player = session_player(r.authorization)).empty())
            return refuse(
                err(401, "InvalidSessionTicket", 1100, "Invalid or expired session ticket"));
        // The count belongs to the player named by the ticket, not to the ticket, so logging in
        // again does not give a fresh allowance.
        if (!admit(player, r.call, retry)) return refuse(throttled(retry));
    }
    r.player = std::move(player);
    r.head_checked = true;
    return std::nullopt;
}

Reply Backend::handle(Request r) {
    Reply reply;
    try {
        // When the head has not been checked yet, the size test must not rely on a length that was
        // left unset or is smaller than the body at hand, so the larger of the two counts.
        r.declared_length = std::max(r.declared_length, r.body.size());
        if (!r.head_checked) {
            if (auto refused = check_head(r)) return *refused;
        }
        json body;
        bool is_login = is_login_call(r.call);
        // With exceptions switched off, text that is not JSON gives a discarded value instead of a
        // throw, so it is answered as the client's error, 400, and not by the handler below as a
        // 500. Arrays and bare values are turned down here as well, which lets the methods use
        // contains() on the body freely.
        if (body = json::parse(r.body, nullptr, false); body.is_discarded() || !body.is_object()) {
            reply = err(400, "InvalidParams", 1000, "The request body is not a JSON object");
        } else {
            int retry = 0;
            bool admitted = true;
            if (is_login) {
                // Logins count per device id, which only the body tells.
                const char* field = r.call == "LoginWithCustomID" ? "CustomId" : "AndroidDeviceId";
                // The hash gives a key of fixed length however long the id is. A login whose id is
                // absent or not a string counts under the bare "login:", which all such calls
                // share, and login() then refuses it.
                std::string subject = "login:" + (body.contains(field) && body[field].is_string()
                                                      ? sha256_hex(body[field].get<std::string>())
                                                      : std::string());
                admitted = admit(subject, r.call, retry);
            }
            reply = admitted ? dispatch(r.call, body, r.player, r.address) : throttled(retry);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zulan-server: %s failed: %s\n", r.call.c_str(), e.what());
        reply = err(500, "InternalServerError", 1110, "The server could not answer this call");
    }
    return as_success_when_asked(r, std::move(reply));
}

// The player comes from the checked ticket and is empty for the two login calls; the address is
// passed on to them alone, for the ration on new accounts. Method names are matched exactly, with
// letter case.
Reply Backend::dispatch(const std::string& call, const json& body, const std::string& player,
                        const std::string& address) {
    if (call == "LoginWithAndroidDeviceID")
        return login("android", "AndroidDeviceId", body, address);
    if (call == "LoginWithCustomID") return login("custom", "CustomId", body, address);
    if (call == "UpdateUserData") return update_user_data(body, player);
    if (call == "GetUserData") return get_user_data(body, player);
    if (call == "GetTime") return get_time();
    if (call == "PurchaseItem") return purchase_item(body, player);
    if (call == "UpdatePlayerStatistics") return update_statistics(body, player);
    if (call == "GetLeaderboard") return get_leaderboard(body);
    if (call == "UpdateUserTitleDisplayName") return update_display_name(body, player);
    if (call == "ExecuteCloudScript") return execute_cloud_script(body, player);
    return err(404, "InvalidAPIEndpoint", 1131, "No such API method: " + call);
}

Reply Backend::login(const std::string& kind, const std::string& id_field, const json& body,
                     const std::string& address) {
    if (!body.contains("TitleId") || !body["TitleId"].is_string() ||
        body["TitleId"].get<std::string>().empty())
        return invalid("TitleId", "The TitleId field is required.");
    if (body["TitleId"].get<std::string>() != title_.id)
        return err(400, "InvalidTitleId", 1004, "Invalid title id");
    if (!body.contains(id_field) || !body[id_field].is_string() ||
        body[id_field].get<std::string>().empty())
        return invalid(id_field, "The " + id_field + " field is required.");
    // An absent flag, or one that is not a boolean, counts as false, so an unknown device gets
    // "User not found" rather than an account nobody asked for.
    bool create = body.contains("CreateAccount") && body["CreateAccount"].is_boolean() &&
                  body["CreateAccount"].get<bool>();
    std::string digest = sha256_hex(body[id_field].get<std::string>());

    // Filled in by the closure on the writer thread and read here after write() has returned.
    // created turns true only behind the inserts, so if another process takes the same login first
    // and this change is run again, the second run finds that login and created is still false.
    std::string player;
    bool created = false;
    int64_t last_login = 0;
    bool had_login = false;
    Reply done = write([&](Db& db) -> Reply {
        Stmt find(db,
                  "SELECT p.id, p.last_login FROM logins l JOIN players p ON p.id = l.player_id "
                  "WHERE l.kind = ? AND l.digest = ?");
        find.bind(1, kind).bind(2, digest);
        int64_t now = now_ms();
        if (find.step()) {
            player = find.text_at(0);
            // Read before the update at the end of the closure overwrites it, so the reply reports
            // the previous login and not this one. An account created but never seen since has a
            // NULL here and gets no LastLoginTime.
            had_login = !find.null_at(1);
            last_login = find.int_at(1);
        } else {
            if (!create) return err(400, "AccountNotFound", 1001, "User not found");
            // New accounts per address are rationed (the title's "CreateAccount" rule), in the
            // database: the ration holds across every process on it.
            int retry = 0;
            // Asked before the first insert: a busy lock or a refusal then has no half-made
            // account to undo.
            if (!admit_new_account(db, address, retry)) return throttled(retry);
            // Draws 16 upper-case hex digits until no player has them. A clash is very unlikely,
            // but without the test it would surface as a failed insert and an error to the client.
            for (;;) {
                player = random_hex(8);
                for (auto& c : player) c = char(std::toupper(static_cast<unsigned char>(c)));
                Stmt taken(db, "SELECT 1 FROM players WHERE id = ?");
                taken.bind(1, player);
                if (!taken.step()) break;
            }
            Stmt add(db, "INSERT INTO players (id, created) VALUES (?, ?)");
            add.bind(1, player).bind(2, now).run();
            Stmt link(db, "INSERT INTO logins (kind, digest, player_id) VALUES (?, ?, ?)");
            link.bind(1, kind).bind(2, digest).bind(3, player).run();
            Stmt money(db, "INSERT INTO currencies (player_id, code, amount) VALUES (?, ?, ?)");
            // Each starting balance of the title becomes a row of its own. The statement is reset
            // after each run so that it can be bound and run again for the next currency.
            for (auto& [code, amount] : title_.currencies) {
                money.bind(1, player).bind(2, code).bind(3, amount).run();
                money.reset();
            }
            created = true;
        }
        Stmt seen(db, "UPDATE players SET last_login = ? WHERE id = ?");
        seen.bind(1, now).bind(2, player).run();
        return ok(json::object());
    });
    if (done.status != 200) return done;
    // The ticket is made after the commit has succeeded, so none is handed out for a player the
    // database does not hold.
    json data = {{"SessionTicket", new_session(player)},
                 {"PlayFabId", player},
                 {"NewlyCreated", created},
                 {"SettingsForUser", {{"NeedsAttribution", false}}}};
    if (had_login) data["LastLoginTime"] = ms_to_iso(last_login);
    return ok(std::move(data));
}

Reply Backend::update_user_data(const json& body, const std::string& player) {
    std::string permission = "Private";
    if (body.contains("Permission") && !body["Permission"].is_null()) {
        if (!body["Permission"].is_string() ||
            (body["Permission"] != "Private" && body["Permission"] != "Public"))
            return invalid("Permission", "Permission must be Private or Public.");
        permission = body["Permission"].get<std::string>();
    }
    std::vector<std::pair<std::string, std::string>> writes;
    // Everything is checked and sorted into these two lists before the first write, so one bad key
    // or value refuses the call as a whole and nothing of it is stored.
    std::vector<std::string> removes;
    // A key: at most kMaxKeyLength characters, no control characters, not starting with '!'.
    auto check_key = [](const std::string& raw, std::string& key, Reply& refused) {
        // The cleaned key is what gets stored, so " a" and "a" in one call are the same key, and
        // the one that comes later in the object's order wins.
        key = clean_name(raw);
        if (key.empty() || key[0] == '!') {
            refused = invalid("Data",
                              "Keys may not be empty, hold control characters or begin "
                              "with '!'.");
            return false;
        }
        if (utf8_length(key) > int(kMaxKeyLength)) {
            refused = err(400, "KeyLengthExceeded", 1145,
                          "A key is longer than " + std::to_string(kMaxKeyLength) + " characters",
                          json{{"Data", json::array({"Key too long."})}});
            return false;
        }
        return true;
    };
    Reply refused;
    // Keys to write and keys to remove are added up before they are copied, so an oversized call
    // is refused early. A key named in both places counts twice.
    size_t named = 0;
    if (body.contains("Data") && !body["Data"].is_null()) {
        if (!body["Data"].is_object()) return invalid("Data", "Data must be an object.");
        named += body["Data"].size();
    }
    if (body.contains("KeysToRemove") && !body["KeysToRemove"].is_null()) {
        if (!body["KeysToRemove"].is_array())
            return invalid("KeysToRemove", "KeysToRemove must be an array of strings.");
        named += body["KeysToRemove"].size();
    }
    if (named > kMaxDataKeys)
        return err(
            400, "TooManyKeys", 1147,
            "At most " + std::to_string(kMaxDataKeys) + " keys may be written or removed per call",
            json{{"Data", json::array({"Too many keys."})}});
    if (body.contains("Data") && !body["Data"].is_null()) {
        for (auto& [raw, v] : body["Data"].items()) {
            std::string key;
            if (!check_key(raw, key, refused)) return refused;
            // A null value is a request to delete the key, the same as naming it in KeysToRemove;
            // an empty string is a value and is stored.
            if (v.is_null()) {
                removes.push_back(key);
            } else if (!v.is_string()) {
                return invalid("Data", "Values must be strings.");
            } else if (v.get_ref<const std::string&>().size() > kMaxValueBytes) {
                return err(400, "DataLengthExceeded", 1146,
                           "A value is longer than " + std::to_string(kMaxValueBytes) + " bytes",
                           json{{"Data", json::array({"Value too long."})}});
            } else {
                writes.emplace_back(key, v.get<std::string>());
            }
        }
    }
    if (body.contains("KeysToRemove") && !body["KeysToRemove"].is_null()) {
        for (auto& k : body["KeysToRemove"]) {
            if (!k.is_string()) return invalid("KeysToRemove", "Keys must be strings.");
            std::string key;
            if (!check_key(k.get<std::string>(), key, refused)) return refused;
            removes.push_back(key);
        }
    }
    if (writes.empty() && removes.empty())
        return invalid("Data", "Data or KeysToRemove must name at least one key.");

    return write([&](Db& db) -> Reply {
        int64_t now = now_ms();
        Stmt put(db,
                 "INSERT INTO user_data (player_id, key, value, permission, updated) "
                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (player_id, key) DO UPDATE SET "
                 "value = excluded.value, permission = excluded.permission, "
                 "updated = excluded.updated");
        // Writes come before removals, so a key that is in both lists ends up deleted. The
        // permission belongs to the call: each key written takes it, and since it defaults to
        // Private, writing a public key again without naming a permission makes it private.
        for (auto& [k, v] : writes) {
            put.bind(1, player).bind(2, k).bind(3, v).bind(4, permission).bind(5, now).run();
            put.reset();
        }
        Stmt del(db, "DELETE FROM user_data WHERE player_id = ? AND key = ?");
        for (auto& k : removes) {
            del.bind(1, player).bind(2, k).run();
            del.reset();
        }
        // One step per call, however many keys it touches. The new number is read back in the same
        // transaction, so it is the one this change produced, and a client can send it later as
        // IfChangedFromDataVersion.
        Stmt bump(db, "UPDATE players SET data_version = data_version + 1 WHERE id = ?");
        bump.bind(1, player).run();
        Stmt ver(db, "SELECT data_version FROM players WHERE id = ?");
        ver.bind(1, player);
        int64_t version = ver.step() ? ver.int_at(0) : 0;
        return ok({{"DataVersion", version}});
    });
}

// Reads on the thread's own connection and so sees what is committed, without waiting for the
// writer's queue. An absent or empty id means the caller's own data.
Reply Backend::get_user_data(const json& body, const std::string& player) {
    std::string target = player;
    if (body.contains("PlayFabId") && !body["PlayFabId"].is_null()) {
        if (!body["PlayFabId"].is_string()) return invalid("PlayFabId", "Expected a string.");
        if (!body["PlayFabId"].get<std::string>().empty())
            target = body["PlayFabId"].get<std::string>();
    }
    std::vector<std::string> keys;
    bool filter = false;
    if (body.contains("Keys") && !body["Keys"].is_null()) {
        if (!body["Keys"].is_array()) return invalid("Keys", "Keys must be an array of strings.");
        // A list that is present filters even when it is empty: an empty Keys array returns no
        // entries, while a missing or null one returns all of them.
        filter = true;
        for (auto& k : body["Keys"]) {
            if (!k.is_string()) return invalid("Keys", "Keys must be strings.");
            keys.push_back(k.get<std::string>());
        }
    }
    // Minus 1 stands for "not asked", and any negative number sent by a client works the same way.
    // At version 7, a client that holds 7 gets empty Data with the number 7, and one that holds 6
    // gets the entries.
    int64_t if_changed = -1;
    if (body.contains("IfChangedFromDataVersion") && !body["IfChangedFromDataVersion"].is_null()) {
        if (!body["IfChangedFromDataVersion"].is_number_integer())
            return invalid("IfChangedFromDataVersion", "Expected a whole number.");
        if_changed = body["IfChangedFromDataVersion"].get<int64_t>();
    }
    // Another player's data is readable only where that player made it public.
    bool own = target == player;

    Db& db = reader();
    Stmt ver(db, "SELECT data_version FROM players WHERE id = ?");
    ver.bind(1, target);
    if (!ver.step()) return err(400, "AccountNotFound", 1001, "User not found");
    // Read before the entries, so these are at least as new as the number sent with them. A client
    // that compares versions may fetch something twice but does not miss a change.
    int64_t version = ver.int_at(0);
    json data = json::object();
    if (if_changed < 0 || version > if_changed) {
        Stmt rows(db,
                  "SELECT key, value, permission, updated FROM user_data WHERE player_id = ? "
                  "AND (? OR permission = 'Public') ORDER BY key");
        // The first condition of the OR is the caller's ownership as 1 or 0: for the owner it
        // holds for every row, for others the permission decides. A private key is left out
        // without a hint that it exists.
        rows.bind(1, target).bind(2, int64_t(own ? 1 : 0));
        while (rows.step()) {
            std::string key = rows.text_at(0);
            if (filter && std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
            data[key] = {{"Value", rows.text_at(1)},
                         {"LastUpdated", ms_to_iso(rows.int_at(3))},
                         {"Permission", rows.text_at(2)}};
        }
    }
    return ok({{"Data", data}, {"DataVersion", version}});
}

Reply Backend::get_time() {
    return ok({{"Time", iso_time(wall_clock())}});
}

// The client names the price it has shown the player, and the purchase goes through only if the
// catalog has that same price in that currency. Payment and item are then written in one change,
// so neither can be stored without the other.
Reply Backend::purchase_item(const json& body, const std::string& player) {
    for (const char* f : {"ItemId", "VirtualCurrency"})
        if (!body.contains(f) || !body[f].is_string() || body[f].get<std::string>().empty())
            return invalid(f, std::string("The ") + f + " field is required.");
    int32_t price = 0;
    // Zero is allowed here, for free items, but it still has to match the catalog below.
    if (!body.contains("Price") || !as_int32(body["Price"], price) || price < 0)
        return invalid("Price", "The Price field is required.");
    std::string catalog = title_.primary_catalog;
    if (body.contains("CatalogVersion") && body["CatalogVersion"].is_string() &&
        !body["CatalogVersion"].get<std::string>().empty())
        catalog = body["CatalogVersion"].get<std::string>();
    std::string item_id = body["ItemId"].get<std::string>();
    std::string currency = body["VirtualCurrency"].get<std::string>();
    const CatalogItem* item = title_.find_item(catalog, item_id);
    if (!item) return err(400, "ItemNotFound", 1047, "Item not found in catalog " + catalog);
    // A currency the item is not sold in gets the same answer as a wrong amount.
    auto p = item->prices.find(currency);
    if (p == item->prices.end() || p->second != price)
        return err(400, "WrongPrice", 1053, "The price does not match the catalog");

    return write([&](Db& db) -> Reply {
        // Spent in one statement: two processes selling to the same player at once cannot
        // both spend the same coins.
        Stmt pay(db,
                 "UPDATE currencies SET amount = amount - ? WHERE player_id = ? AND code = ? "
                 "AND amount >= ?");
        // The balance test sits in the WHERE clause: with 100 coins and a price of 30 the row
        // becomes 70, with 20 coins no row matches and nothing changes. The price is therefore
        // bound twice.
        pay.bind(1, int64_t(price)).bind(2, player).bind(3, currency).bind(4, int64_t(price));
        pay.run();
        // No row changed means too few coins or no balance row at all. For a price above 0 both
        // are insufficient funds. At price 0 only the missing row is possible, as long as balances
        // are not negative, so an empty one is added and the free item is granted.
        if (db.changes() == 0) {
            if (price > 0)
                return err(400, "InsufficientFunds", 1059, "Insufficient funds in " + currency);
            Stmt none(db,
                      "INSERT INTO currencies (player_id, code, amount) VALUES (?, ?, 0) "
                      "ON CONFLICT (player_id, code) DO NOTHING");
            none.bind(1, player).bind(2, currency).run();
        }
        // Identifies this one copy of the item; buying the same item again gives a second row with
        // another id.
        std::string instance = random_hex(8);
        for (auto& c : instance) c = char(std::toupper(static_cast<unsigned char>(c)));
        int64_t now = now_ms();
        Stmt add(
            db,
            "INSERT INTO inventory (instance_id, player_id, item_id, catalog, currency, price, "
            "purchased) VALUES (?, ?, ?, ?, ?, ?, ?)");
        add.bind(1, instance).bind(2, player).bind(3, item_id).bind(4, catalog).bind(5, currency);
        add.bind(6, int64_t(price)).bind(7, now).run();
        json inst = {{"ItemId", item_id},
                     {"ItemInstanceId", instance},
                     {"PurchaseDate", ms_to_iso(now)},
                     {"CatalogVersion", catalog},
                     {"DisplayName", item->display_name},
                     {"UnitCurrency", currency},
                     {"UnitPrice", price}};
        if (!item->item_class.empty()) inst["ItemClass"] = item->item_class;
        return ok({{"Items", json::array({inst})}});
    });
}

// Folds each posted value into the player's stored one by the rule the title sets for that
// statistic: last, largest, smallest or sum. All entries are checked first, and one bad entry
// refuses the whole call. Entries with the same name are folded one after the other, so under Sum
// a 5 and a 3 on a new statistic give 8.
Reply Backend::update_statistics(const json& body, const std::string& player) {
    if (!title_.allow_client_statistics)
        return err(403, "APINotEnabledForGameClientAccess", 1082,
                   "The API is not enabled for game client access");
    if (!body.contains("Statistics") || !body["Statistics"].is_array() ||
        body["Statistics"].empty())
        return invalid("Statistics", "The Statistics field is required.");
    if (body["Statistics"].size() > kMaxStatisticsPerCall)
        return invalid("Statistics", "At most " + std::to_string(kMaxStatisticsPerCall) +
                                         " statistics may be updated per call.");
    std::vector<std::pair<std::string, int32_t>> updates;
    for (auto& s : body["Statistics"]) {
        int32_t v = 0;
        if (!s.is_object() || !s.contains("StatisticName") || !s["StatisticName"].is_string())
            return invalid("Statistics", "Each update needs a StatisticName.");
        std::string name = clean_name(s["StatisticName"].get<std::string>());
        if (name.empty() || utf8_length(name) > int(kMaxStatisticName))
            return invalid("StatisticName", "A StatisticName is 1 to " +
                                                std::to_string(kMaxStatisticName) +
                                                " characters without control characters.");
        if (!s.contains("Value") || !as_int32(s["Value"], v))
            return invalid("Statistics", "Each update needs a 32-bit whole Value.");
        // Only a replayed run posts these (server/runs.cpp).
        if (verifier_ && is_verified_statistic(name))
            return err(403, "APINotEnabledForGameClientAccess", 1082,
                       "The API is not enabled for game client access");
        updates.emplace_back(std::move(name), v);
    }
    return write([&](Db& db) -> Reply {
        // Written with change number 0; the group numbers them all at its end (write_loop).
        int64_t now = now_ms();
        for (auto& [name, value] : updates) {
            // A statistic the title does not list is accepted and simply keeps the last value
            // posted.
            auto agg =
                title_.statistics.count(name) ? title_.statistics.at(name) : Aggregation::Last;
            // The row is locked first (on PostgreSQL), so two processes never fold a player's
            // values from the same old one: the second reads what the first committed. A first
            // value is inserted as it is; one inserted by another process at the same moment
            // makes this change run again, to fold into it.
            Stmt hold(db, "UPDATE statistics SET value = value WHERE player_id = ? AND name = ?");
            hold.bind(1, player).bind(2, name).run();
            if (db.changes() == 0) {
                Stmt first(db,
                           "INSERT INTO statistics (player_id, name, value, updated, seq) "
                           "VALUES (?, ?, ?, ?, 0) ON CONFLICT (player_id, name) DO NOTHING");
                first.bind(1, player).bind(2, name).bind(3, int64_t(value)).bind(4, now).run();
                if (db.changes() == 0)
                    throw DbError("a statistic first written by two changes at once", true);
                // Tells the writer to number the rows at the end of the group. Forgetting it after
                // a write would commit the row with number 0, and the boards would not learn of it
                // until a later group happened to number it.
                statistics_written_ = true;
                continue;
            }
            // Reads the value under the row lock taken just above, and also the result of an
            // earlier entry of this same call.
            Stmt cur(db, "SELECT value, gone FROM statistics WHERE player_id = ? AND name = ?");
            cur.bind(1, player).bind(2, name);
            int64_t next = value;
            // A row taken off its board at a new season starts again from this value.
            if (cur.step() && cur.int_at(1) == 0) {
                int64_t old = cur.int_at(0);
                switch (agg) {
                    case Aggregation::Last:
                        next = value;
                        break;
                    case Aggregation::Max:
                        next = std::max<int64_t>(old, value);
                        break;
                    case Aggregation::Min:
                        next = std::min<int64_t>(old, value);
                        break;
                    case Aggregation::Sum:
                        // Added in 64 bits and then held within the 32-bit range, so a sum stops
                        // at the limit instead of wrapping: 2147483000 + 1000 is stored as
                        // 2147483647.
                        next = std::clamp<int64_t>(old + value, INT32_MIN, INT32_MAX);
                        break;
                }
                // Skipping the write also keeps the old time and change number, so posting the
                // same score again neither moves the player behind others with that score nor
                // makes the boards reread the row.
                if (next == old) continue;  // an unchanged value keeps its place among equals
            }
            Stmt put(db,
                     "INSERT INTO statistics (player_id, name, value, updated, seq) VALUES "
                     "(?, ?, ?, ?, 0) "
                     "ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, "
                     "updated = excluded.updated, seq = excluded.seq, gone = 0");
            // The same statement clears the gone mark, so a player who was taken off the board
            // returns to it with this first new value.
            put.bind(1, player).bind(2, name).bind(3, next).bind(4, now).run();
            statistics_written_ = true;
        }
        return ok(json::object());
    });
}

// Returns one page of a board, up to 100 rows and 10 when the client does not say. The start is
// counted from 0 and is required. The name goes through the same cleaning as in update_statistics,
// so both reach the same board.
Reply Backend::get_leaderboard(const json& body) {
    if (!body.contains("StatisticName") || !body["StatisticName"].is_string() ||
        body["StatisticName"].get<std::string>().empty())
        return invalid("StatisticName", "The StatisticName field is required.");
    std::string stat = clean_name(body["StatisticName"].get<std::string>());
    if (stat.empty() || utf8_length(stat) > int(kMaxStatisticName))
        return invalid("StatisticName", "A StatisticName is 1 to " +
                                            std::to_string(kMaxStatisticName) +
                                            " characters without control characters.");
    int32_t start = 0, max = 10;
    if (!body.contains("StartPosition") || !as_int32(body["StartPosition"], start) || start < 0)
        return invalid("StartPosition", "The StartPosition field is required.");
    if (body.contains("MaxResultsCount") && !body["MaxResultsCount"].is_null()) {
        if (!as_int32(body["MaxResultsCount"], max) || max < 1 || max > 100)
            return invalid("MaxResultsCount", "MaxResultsCount must be between 1 and 100.");
    }
    // Asked first, since an earlier season's page is not on the current board in memory; when it
    // gives a reply, that is the answer.
    if (auto earlier = earlier_season_board(stat, body, start, max)) return *earlier;
    // The page from the board in memory, with each player's id and name (caught up with what
    // other processes committed in the background, refresh_loop).
    boards_.catch_up(reader(), kBoardMaxAge);
    json board = json::array();
    // Positions count from the top of the whole board, not of the page: a page that starts at 20
    // numbers its rows 20, 21 and so on.
    int position = start;
    for (BoardEntry& e : boards_.page(stat, size_t(start), size_t(max))) {
        json row = {
            {"PlayFabId", std::move(e.id)}, {"StatValue", e.value}, {"Position", position++}};
        // Players without a name get no DisplayName field at all, so the client has to expect its
        // absence.
        if (e.name) row["DisplayName"] = std::move(*e.name);
        board.push_back(std::move(row));
    }
    return ok({{"Leaderboard", board}, {"Version", board_version(stat)}});
}

Reply Backend::update_display_name(const json& body, const std::string& player) {
    if (!body.contains("DisplayName") || !body["DisplayName"].is_string())
        return invalid("DisplayName", "The DisplayName field is required.");
    DisplayName name = normalise_display_name(body["DisplayName"].get<std::string>());
    if (!name.ok) return invalid("DisplayName", "The display name is refused: " + name.why + ".");
    // Tested on the normalised name, which is the one that gets stored, and so not on the text as
    // it was typed.
    if (name.length < 3 || name.length > 25)
        return invalid("DisplayName", "The display name must be 3 to 25 characters long.");
    return write([&](Db& db) -> Reply {
        // Taken is judged on the folded form: a look-alike of another player's name is taken.
        Stmt taken(db, "SELECT id FROM players WHERE name_key = ? AND id <> ?");
        // The player's own row is left out, so changing a name to another spelling with the same
        // folded form is allowed. If another process takes the name between this test and the
        // update, the unique index on name_key turns the update into a conflict, and the repeat
        // finds the name taken.
        taken.bind(1, name.key).bind(2, player);
        if (taken.step()) return err(400, "NameNotAvailable", 1058, "Name not available");
        Stmt set(db, "UPDATE players SET display_name = ?, name_key = ? WHERE id = ?");
        set.bind(1, name.shown).bind(2, name.key).bind(3, player).run();
        // The boards show names: the player's statistics take a new change number, and every
        // process's boards pick the name up with them (server/boards.hpp).
        Stmt renumber(db, "UPDATE statistics SET seq = 0 WHERE player_id = ?");
        // Setting the number to 0 is the same mark a new value carries, so the writer gives these
        // rows the group's number though their values did not change. A player without statistics
        // has no rows here, and the flag then costs just an unused number.
        renumber.bind(1, player).run();
        statistics_written_ = true;
        return ok({{"DisplayName", name.shown}});
    });
}

}  // namespace zs
