#pragma once
// The saved progress: one local key-value store of 32-bit ints and floats that every behaviour
// reads and writes by key. Writes land in memory at once and reach the disk on save(), or by
// themselves about a second after the first unsaved change (tick), or when the store is destroyed.
//
// File layout, one header line then a JSON body:
//   zulan-progress <format version> <crc32 of body, 8 hex digits> <body length in bytes>\n
//   {"entries": {"coin": {"int": 250}, "skill": {"float": 0.4000000059604645}}}
// A float is written as the double of the same value, which reads back bit for bit; not-finite
// floats are written as the strings "nan", "inf" and "-inf".
//
// Every save writes <file>.tmp, syncs it, keeps the current file as <file>.prev (a hard link, so
// never a half-written copy), renames the temp over the file and syncs the folder: a kill at any
// instant leaves the old or the new state. A damaged file (bad header, checksum, body) is moved
// aside to <file>.corrupt-<unix time> and the store goes on from <file>.prev or from empty.
//
// A file that is there but cannot be read (no permission, an I/O error, a folder that cannot be
// searched, a dangling link, a symlink loop, not a regular file) or that a newer build wrote is
// never replaced: the store plays on in memory (a newer file's entries as far as this build
// understands them, else the backup, else defaults), logs the reason once, and writes neither the
// file nor its backup for the rest of the run. An unreadable backup is likewise left alone.
// Nothing here throws; errors are logged.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/world_services.hpp"

namespace zl {

class ProgressStore final : public WorldStore {
  public:
    using Value = std::variant<int32_t, float>;
    using Entries = std::map<std::string, Value, std::less<>>;

    static constexpr int kFormatVersion = 1;
    // Seconds from the first unsaved change to the automatic flush in tick().
    static constexpr double kFlushDelaySec = 1.0;

    // Loads the file, or starts empty when it is missing or unreadable (see above). An empty
    // path keeps the store in memory only.
    explicit ProgressStore(std::filesystem::path file);
    // Flushes unsaved changes.
    ~ProgressStore() override;
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    // paths::data_dir() / "progress.json".
    static std::filesystem::path default_file();

    // 0 when absent or when the entry holds a float.
    int32_t get_int(std::string_view key) const;
    // 0.0 when absent or when the entry holds an int.
    float get_float(std::string_view key) const;
    // Creates or replaces the entry, whatever type it held.
    void set_int(std::string_view key, int32_t value);
    void set_float(std::string_view key, float value);
    // Any type.
    bool has(std::string_view key) const;
    // Absent keys are ignored.
    void remove(std::string_view key);

    // Writes all entries to disk now. On failure the entries stay in memory and dirty, the
    // error is logged once until a save succeeds again, and the next save or tick retries.
    // Returns whether the disk now holds the current entries.
    bool save();
    // Call every frame with unscaled time in seconds: flushes once changes have waited about
    // kFlushDelaySec, counted from the first tick that saw them.
    void tick(double now_sec) override;
    // Every entry (key, type, value) into the world's state hash.
    void hash_state(StateHash& h) const override;

    bool dirty() const { return dirty_; }
    // A file is there that cannot be read: nothing is written this run (why: hold_reason()).
    bool holding() const { return hold_; }
    const std::string& hold_reason() const { return hold_reason_; }
    size_t size() const { return entries_.size(); }
    const Entries& entries() const { return entries_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    void set(std::string_view key, Value value);
    void load();

    std::filesystem::path file_;
    Entries entries_;
    bool dirty_ = false;
    // Time of the first tick that saw the current unsaved changes.
    std::optional<double> dirty_since_;
    // Whether the file on disk is known to hold a complete state worth keeping as the backup.
    bool file_good_ = false;
    // A failed write is logged once, until a write succeeds again.
    bool write_error_logged_ = false;
    bool backup_warned_ = false;
    bool hold_ = false;           // never write: the file there cannot be read
    bool backup_locked_ = false;  // never replace <file>.prev: it cannot be read
    std::string hold_reason_;
};

}  // namespace zl
