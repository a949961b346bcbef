#pragma once
// The server's storage: one interface, two databases. SQLite (a file, the embedded default) or
// PostgreSQL (a "postgresql://" address, which several server processes can share). Statements
// are written once, with '?' for each parameter, in the SQL both understand; parameters are
// always bound, never pasted into the text. Every failure throws DbError with the database's
// message; callers turn it into a 500 reply.
//
// Adding a table: put its CREATE TABLE in both schemas of Backend::create_schema (SQLite's and
// PostgreSQL's differ only in column types: INTEGER there is BIGINT here) and use it through
// Stmt as any other; a change runs inside Backend::write, which commits it on both.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace zs {

struct DbError : std::runtime_error {
    // `conflict`: another connection's change got in the way (a deadlock, a unique key taken at
    // the same moment, a serialisation failure); the change may be tried again as it is.
    explicit DbError(const std::string& what, bool conflict = false)
        : std::runtime_error(what), conflict(conflict) {}
    bool conflict = false;
};

// One prepared statement of one connection (the database's own half of a Stmt).
class StmtImpl {
  public:
    virtual ~StmtImpl() = default;
    virtual void bind(int i, std::string_view text) = 0;
    virtual void bind(int i, int64_t v) = 0;
    virtual void bind_null(int i) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual int64_t int_at(int col) const = 0;
    virtual std::string text_at(int col) const = 0;
    virtual bool null_at(int col) const = 0;
};

class Db {
  public:
    enum class Kind { Sqlite, Postgres };
    virtual ~Db() = default;
    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // A "postgresql://" or "postgres://" address opens PostgreSQL; anything else is an SQLite
    // file (created if missing).
    static std::unique_ptr<Db> open(const std::string& where);
    static bool is_postgres(std::string_view where);

    virtual Kind kind() const = 0;
    // Runs statements that return no rows (several, separated by ';').
    virtual void exec(std::string_view sql) = 0;
    // Rows changed by the last statement a Stmt ran on this connection.
    virtual int64_t changes() const = 0;
    // Starts a transaction that writes (SQLite takes its write lock at once).
    virtual void begin_write() = 0;
    // Holds a lock named by `key` until the transaction ends, among every connection to the
    // database (PostgreSQL's advisory locks); SQLite's write transaction already excludes the
    // others, so there it does nothing.
    virtual void hold_lock(int64_t key) = 0;
    // The same without waiting: false when another connection holds it.
    virtual bool try_lock(int64_t key) = 0;
    virtual std::unique_ptr<StmtImpl> prepare(std::string_view sql) = 0;
};

class Stmt {
  public:
    Stmt(Db& db, std::string_view sql) : s_(db.prepare(sql)) {}
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1.
    Stmt& bind(int i, std::string_view text) {
        s_->bind(i, text);
        return *this;
    }
    Stmt& bind(int i, int64_t v) {
        s_->bind(i, v);
        return *this;
    }
    Stmt& bind_null(int i) {
        s_->bind_null(i);
        return *this;
    }
    // True while a row is available; false when done.
    bool step() { return s_->step(); }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    void reset() { s_->reset(); }

    int64_t int_at(int col) const { return s_->int_at(col); }
    std::string text_at(int col) const { return s_->text_at(col); }
    bool null_at(int col) const { return s_->null_at(col); }

  private:
    std::unique_ptr<StmtImpl> s_;
};

class SqliteDb : public Db {
  public:
    // Opens (creating) the file with WAL and a sync on every commit.
    explicit SqliteDb(const std::filesystem::path& file);
    ~SqliteDb() override;

    Kind kind() const override { return Kind::Sqlite; }
    void exec(std::string_view sql) override;
    int64_t changes() const override;
    void begin_write() override { exec("BEGIN IMMEDIATE"); }
    void hold_lock(int64_t) override {}
    bool try_lock(int64_t) override { return true; }
    std::unique_ptr<StmtImpl> prepare(std::string_view sql) override;

    std::string error() const;
    sqlite3* raw() { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A PostgreSQL connection (libpq). Statements are prepared once per connection and kept.
std::unique_ptr<Db> open_postgres(const std::string& url);

}  // namespace zs
