// PostgreSQL through libpq: the same statements as SQLite's, each '?' turned into $1, $2, ...
// and prepared once per connection; parameters and results travel as text.
#include <libpq-fe.h>

#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/db.hpp"

namespace zs {

namespace {

// '?' outside quotes becomes $n.
std::string numbered(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    char quote = 0;
    count = 0;
    for (char c : sql) {
        // Inside quotes a '?' is plain text. A doubled quote closes and opens again at once, so
        // the state still holds. For example "a = ? AND b = '?'" becomes "a = $1 AND b = '?'" with
        // count 1.
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(++count);
        } else {
            out += c;
        }
    }
    return out;
}

// The address without its password, for messages.
std::string shown_url(const std::string& url) {
    auto scheme = url.find("://");
    auto at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
    auto colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + ":***" + url.substr(at);
}

class PgDb;

// One use of a statement prepared on the connection: bind fills the values, the first step sends
// them, later steps walk the rows. It refers to its PgDb, which must outlive it, and owns only the
// result; the prepared statement stays on the connection for the next use.
class PgStmt : public StmtImpl {
  public:
    PgStmt(PgDb& db, std::string name, int params)
        : db_(db), name_(std::move(name)), params_(size_t(params)) {}
    ~PgStmt() override {
        if (res_) PQclear(res_);
    }

    void bind(int i, std::string_view text) override { at(i) = std::string(text); }
    void bind(int i, int64_t v) override { at(i) = std::to_string(v); }
    void bind_null(int i) override { at(i) = std::nullopt; }
    bool step() override;
    // Needed before a second run: while res_ is set, step only walks the old rows. The values go
    // too, so bind after reset, not before it.
    void reset() override {
        if (res_) PQclear(res_);
        res_ = nullptr;
        row_ = -1;
        for (auto& p : params_) p.reset();
    }
    // Needs a step that returned true. libpq gives an empty string for NULL, which reads as 0
    // here; null_at tells the two apart.
    int64_t int_at(int col) const override {
        return std::strtoll(PQgetvalue(res_, row_, col), nullptr, 10);
    }
    std::string text_at(int col) const override {
        return std::string(PQgetvalue(res_, row_, col), size_t(PQgetlength(res_, row_, col)));
    }
    bool null_at(int col) const override { return PQgetisnull(res_, row_, col) != 0; }

  private:
    // Parameters count from 1. One that was not bound stays nullopt and is sent as NULL.
    std::optional<std::string>& at(int i) {
        if (i < 1 || size_t(i) > params_.size())
            throw DbError("parameter " + std::to_string(i) + " out of range");
        return params_[size_t(i - 1)];
    }

    PgDb& db_;
    std::string name_;
    std::vector<std::optional<std::string>> params_;
    PGresult* res_ = nullptr;
    int row_ = -1;
};

class PgDb : public Db {
  public:
    explicit PgDb(const std::string& url) : url_(url) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
            if (conn_) PQfinish(conn_);
            conn_ = nullptr;
            throw DbError("cannot open " + shown_url(url) + ": " + msg);
        }
        PQsetClientEncoding(conn_, "UTF8");
        exec("SET client_min_messages = warning");
    }
    ~PgDb() override {
        if (conn_) PQfinish(conn_);
    }

    Kind kind() const override { return Kind::Postgres; }
    void exec(std::string_view sql) override {
        revive();
        std::string s(sql);
        PGresult* r = PQexec(conn_, s.c_str());
        check(r);
        PQclear(r);
    }
    int64_t changes() const override { return changes_; }
    void begin_write() override { exec("BEGIN"); }
    // PostgreSQL frees this lock at commit or rollback, so there is no unlock. It has to follow
    // begin_write: outside a transaction it would end with this very statement.
    void hold_lock(int64_t key) override {
        Stmt lock(*this, "SELECT pg_advisory_xact_lock(?)");
        lock.bind(1, key).run();
    }
    bool try_lock(int64_t key) override {
        Stmt lock(*this, "SELECT pg_try_advisory_xact_lock(?)");
        lock.bind(1, key);
        return lock.step() && lock.text_at(0) == "t";
    }
    std::unique_ptr<StmtImpl> prepare(std::string_view sql) override {
        revive();
        std::string key(sql);
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            int params = 0;
            std::string text = numbered(sql, params);
            // Names run z0, z1, ... by the map's size. After revive empties the map they begin at
            // z0 again, which the new connection has not seen.
            std::string name = "z" + std::to_string(prepared_.size());
            PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr);
            check(r);
            PQclear(r);
            it = prepared_.emplace(key, Prepared{name, params}).first;
        }
        return std::make_unique<PgStmt>(*this, it->second.name, it->second.params);
    }

    // Runs a prepared statement; the result is the caller's.
    PGresult* run(const std::string& name, const std::vector<std::optional<std::string>>& ps) {
        std::vector<const char*> values;
        values.reserve(ps.size());
        // The pointers go into ps, which must stay unchanged until PQexecPrepared returns; a null
        // pointer is sent as NULL.
        for (auto& p : ps) values.push_back(p ? p->c_str() : nullptr);
        PGresult* r = PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        check(r);
        // libpq gives the affected rows as text, empty for commands without a count. exec does not
        // come through here and leaves changes_ as it was.
        const char* n = PQcmdTuples(r);
        changes_ = n && *n ? std::strtoll(n, nullptr, 10) : 0;
        return r;
    }

  private:
    struct Prepared {
        std::string name;
        int params = 0;
    };

    // A connection the database dropped (a restart, an idle timeout) is opened again; its
    // prepared statements went with it.
    void revive() {
        // PQstatus tells what libpq already knows and sends nothing, so the call that meets a
        // dropped connection fails and a later one opens it again.
        if (PQstatus(conn_) == CONNECTION_OK) return;
        PQreset(conn_);
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK)
            throw DbError("lost the connection to " + shown_url(url_) + ": " +
                          PQerrorMessage(conn_));
    }
    // Throws (and frees the result) unless it succeeded.
    void check(PGresult* r) {
        auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string code = state ? state : "";
        // The message and the state were copied first, since PQclear frees the memory they point
        // into.
        if (r) PQclear(r);
        // 40001 serialization_failure, 40P01 deadlock_detected, 23505 unique_violation.
        bool conflict = code == "40001" || code == "40P01" || code == "23505";
        throw DbError(msg, conflict);
    }

    std::string url_;
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, Prepared> prepared_;
    int64_t changes_ = 0;
};

bool PgStmt::step() {
    // The first call runs the statement and fetches the whole result. A plain INSERT or UPDATE has
    // no rows, so step returns false at once although the work is done.
    if (!res_) {
        res_ = db_.run(name_, params_);
        row_ = -1;
    }
    if (row_ + 1 >= PQntuples(res_)) return false;
    ++row_;
    return true;
}

}  // namespace

std::unique_ptr<Db> open_postgres(const std::string& url) {
    return std::make_unique<PgDb>(url);
}

}  // namespace zs
