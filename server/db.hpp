#pragma once
// A thin RAII layer on SQLite: one connection, prepared statements with bound parameters only.
// Every failure throws DbError with SQLite's message; callers turn it into a 500 reply.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zs {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Db;

class Stmt {
  public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1, as in SQLite.
    Stmt& bind(int i, std::string_view text);
    Stmt& bind(int i, int64_t v);
    Stmt& bind_null(int i);
    // True while a row is available; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    int64_t int_at(int col) const;
    std::string text_at(int col) const;
    bool null_at(int col) const;

  private:
    Db& db_;
    sqlite3_stmt* s_ = nullptr;
};

class Db {
  public:
    // Opens (creating) the file with WAL and a sync on every commit.
    explicit Db(const std::filesystem::path& file);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(std::string_view sql);
    int64_t changes() const;
    std::string error() const;
    sqlite3* raw() { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
  public:
    explicit Transaction(Db& db);
    ~Transaction();
    void commit();

  private:
    Db& db_;
    bool done_ = false;
};

}  // namespace zs
