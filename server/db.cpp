/*
 * Implements the SQLite side of the storage interface and picks the database from the form of the
 * address. A SqliteDb owns the connection and prepares SqliteStmt objects, which refer back to it
 * for error messages and so must be destroyed before it. Failed SQLite calls that are checked here
 * surface as DbError.
 */
#include "server/db.hpp"

#include <sqlite3.h>

namespace zs {

namespace {

class SqliteStmt : public StmtImpl {
  public:
    SqliteStmt(SqliteDb& db, std::string_view sql) : db_(db) {
        // The length is passed along because a string_view need not end in a NUL. On failure
        // SQLite leaves s_ null, so the throwing constructor has nothing to finalize.
        if (sqlite3_prepare_v2(db.raw(), sql.data(), int(sql.size()), &s_, nullptr) != SQLITE_OK)
            throw DbError(db.error());
    }
    ~SqliteStmt() override { sqlite3_finalize(s_); }

    void bind(int i, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before
        // step().
        if (sqlite3_bind_text(s_, i, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            throw DbError(db_.error());
    }
    void bind(int i, int64_t v) override {
        if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) throw DbError(db_.error());
    }
    void bind_null(int i) override {
        if (sqlite3_bind_null(s_, i) != SQLITE_OK) throw DbError(db_.error());
    }
    bool step() override {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DbError(db_.error());
    }
    void reset() override {
        sqlite3_reset(s_);
        // sqlite3_reset keeps bound values; clearing them turns parameters not bound again into
        // NULL.
        sqlite3_clear_bindings(s_);
    }
    int64_t int_at(int col) const override { return sqlite3_column_int64(s_, col); }
    std::string text_at(int col) const override {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. NULL reads as an empty string; null_at tells the two apart.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, col))) : std::string();
    }
    bool null_at(int col) const override { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  private:
    SqliteDb& db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

bool Db::is_postgres(std::string_view where) {
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<Db> Db::open(const std::string& where) {
    if (is_postgres(where)) return open_postgres(where);
    return std::make_unique<SqliteDb>(where);
}

SqliteDb::SqliteDb(const std::filesystem::path& file) {
    int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed
        // here, as the destructor does not run after a throwing constructor.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    // Reads map the file instead of copying pages through read(): a page deep in a large board
    // names a hundred players on as many pages of the players table.
    exec("PRAGMA mmap_size=1073741824");
}

SqliteDb::~SqliteDb() {
    if (db_) sqlite3_close(db_);
}

void SqliteDb::exec(std::string_view sql) {
    char* err = nullptr;
    std::string s(sql);
    if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied out before SQLite's buffer is freed.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

int64_t SqliteDb::changes() const {
    return sqlite3_changes(db_);
}

std::string SqliteDb::error() const {
    return sqlite3_errmsg(db_);
}

std::unique_ptr<StmtImpl> SqliteDb::prepare(std::string_view sql) {
    return std::make_unique<SqliteStmt>(*this, sql);
}

}  // namespace zs
