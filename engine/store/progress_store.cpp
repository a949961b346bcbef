/*
 * Keeps a sorted map of typed entries in memory and carries it to and from one checksummed file.
 * Reading goes through read_file, parse and decode_entry and ends in a ReadResult, whose kind
 * tells load() whether to take the entries, move the file aside, turn to the backup or stop
 * writing for the run. Writing goes through serialise, write_synced, keep_backup, a rename and
 * sync_dir, in that order, so the old state is not given up before the new one is complete. The
 * flags load() sets decide what save() may touch; dirty_ and dirty_since_ decide when tick() calls
 * it.
 */
#include "engine/store/progress_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/store/crc32.hpp"

namespace zl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kMagic = "zulan-progress";
// A progress file is a few hundred bytes; anything this large is not ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Appends to the whole name, so progress.json becomes progress.json.prev with its extension kept.
// The result stays in the same folder, which the link and rename calls rely on, as neither works
// across file systems.
fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    fs::path p = file;
    p += std::string(suffix);
    return p;
}

// Takes the error number as an argument, so callers can save errno before a later call overwrites
// it.
std::string errno_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Keys go into the file as JSON strings, which must be UTF-8.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 is 110 in its top three bits, so 2. A
        // continuation byte or any other pattern gives 0 and is refused.
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        if (len == 0 || i + len > s.size()) return false;
        // Drops the length bits of the lead byte: for length 2 the mask is 0x7F >> 2 = 0x1F, for
        // length 3 it is 0x0F.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point each length may carry, indexed by length. It refuses overlong forms:
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach. Surrogates and values past
        // 0x10FFFF are refused beside it.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// ---- Reading ----

struct ReadResult {
    // Only Missing means that nothing stands at the path. Corrupt files may be moved aside and
    // replaced; Newer and Unreadable ones must stay where they are, so a new failure case has to
    // be put in the right group.
    enum class Kind { Missing, Ok, Corrupt, Newer, Unreadable };
    Kind kind = Kind::Missing;
    ProgressStore::Entries entries;
    std::string reason;
};

ReadResult fail(ReadResult::Kind kind, std::string reason) {
    ReadResult r;
    r.kind = kind;
    r.reason = std::move(reason);
    return r;
}

// Accepts an object with exactly one member, "int" or "float", and gives nullopt for anything
// else. parse() then condemns the whole file, while read_newer() just skips the entry.
std::optional<ProgressStore::Value> decode_entry(const json& e) {
    if (!e.is_object() || e.size() != 1) return std::nullopt;
    if (auto it = e.find("int"); it != e.end()) {
        // Tested before the signed case because is_number_integer() is also true for unsigned
        // values, and a huge one read as int64_t could wrap into range. 2147483648 is refused
        // here, one past INT32_MAX.
        if (it->is_number_unsigned()) {
            auto v = it->get<uint64_t>();
            if (v > uint64_t(INT32_MAX)) return std::nullopt;
            return ProgressStore::Value(static_cast<int32_t>(v));
        }
        if (it->is_number_integer()) {
            auto v = it->get<int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
            return ProgressStore::Value(static_cast<int32_t>(v));
        }
        return std::nullopt;
    }
    if (auto it = e.find("float"); it != e.end()) {
        if (it->is_string()) {
            const auto& s = it->get_ref<const std::string&>();
            if (s == "nan") return ProgressStore::Value(std::numeric_limits<float>::quiet_NaN());
            if (s == "inf") return ProgressStore::Value(std::numeric_limits<float>::infinity());
            if (s == "-inf") return ProgressStore::Value(-std::numeric_limits<float>::infinity());
            return std::nullopt;
        }
        // Takes whole numbers too, so {"float": 2} reads as 2.0. The range test comes before the
        // cast, since a double such as 1e39 does not fit a float.
        if (it->is_number()) {
            double d = it->get<double>();
            if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return std::nullopt;
            return ProgressStore::Value(static_cast<float>(d));
        }
    }
    return std::nullopt;
}

// Checks run from the outside in: magic, version, header fields, body length, checksum, JSON,
// entries. The JSON parser therefore only sees a body whose length and checksum match the header.
ReadResult parse(std::string_view data) {
    using K = ReadResult::Kind;
    size_t nl = data.find('\n');
    if (nl == std::string_view::npos) return fail(K::Corrupt, "no header line");
    std::string_view header = data.substr(0, nl);
    std::string_view body = data.substr(nl + 1);

    std::vector<std::string_view> tok;
    // The <= lets a trailing space yield one more, empty token, so such a header has five tokens
    // and fails the count below. Two spaces in a row also give an empty token, which number()
    // refuses.
    for (size_t pos = 0; pos <= header.size();) {
        size_t sp = header.find(' ', pos);
        if (sp == std::string_view::npos) sp = header.size();
        tok.push_back(header.substr(pos, sp - pos));
        pos = sp + 1;
    }
    auto number = [](std::string_view t, auto& out, int base = 10) {
        // from_chars stops at the first character it cannot use, so the end pointer is compared
        // too: "1x" would otherwise pass as 1.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out, base);
        return !t.empty() && ec == std::errc() && p == t.data() + t.size();
    };
    if (tok.empty() || tok[0] != kMagic) return fail(K::Corrupt, "not a progress file");
    int version = 0;
    if (tok.size() < 2 || !number(tok[1], version) || version < 1)
        return fail(K::Corrupt, "bad format version");
    // A newer build may lay out the rest differently: judge nothing past the version.
    if (version > ProgressStore::kFormatVersion)
        return fail(K::Newer, fmt::format("format version {} is newer than this build's {}",
                                          version, ProgressStore::kFormatVersion));
    uint32_t crc = 0;
    size_t length = 0;
    if (tok.size() != 4 || tok[2].size() != 8 || !number(tok[2], crc, 16) ||
        !number(tok[3], length))
        return fail(K::Corrupt, "bad header line");
    // Tested before the checksum so that a cut-off file is reported with both lengths rather than
    // as a mere mismatch.
    if (body.size() != length)
        return fail(K::Corrupt,
                    fmt::format("{} bytes of body, header says {}", body.size(), length));
    if (crc32(body) != crc) return fail(K::Corrupt, "checksum mismatch");

    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // next.
    json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) return fail(K::Corrupt, "bad JSON");
    if (!doc.is_object()) return fail(K::Corrupt, "body is not an object");
    auto list = doc.find("entries");
    if (list == doc.end() || !list->is_object()) return fail(K::Corrupt, "no entries object");
    ReadResult r;
    r.kind = K::Ok;
    for (const auto& [key, e] : list->items()) {
        auto v = decode_entry(e);
        // One bad entry fails the whole file. fail() builds a fresh result, so the entries
        // gathered so far are dropped and load() never sees half a state.
        if (!v) return fail(K::Corrupt, fmt::format("entry \"{}\" has a bad value", key));
        r.entries.emplace(key, *v);
    }
    return r;
}

// What stands at a path that is there but cannot be read, in words; empty when nothing is there.
std::optional<std::string> why_unreadable_path(const fs::path& file, int err) {
    // A bare file name has no parent path; it is looked up in the working directory, hence ".".
    const std::string dir = file.parent_path().empty() ? "." : file.parent_path().string();
    switch (err) {
        case ENOENT:
            return std::nullopt;
        case EACCES:
            return fmt::format("no permission to look into folder {}", dir);
        case ELOOP:
            return std::string("a symlink loop");
        case ENOTDIR:
            return fmt::format("{} is not a folder", dir);
        default:
            return errno_text(err);
    }
}

ReadResult read_file(const fs::path& file) {
    using K = ReadResult::Kind;
    struct stat st {};
    // lstat() looks at the link itself, so a dangling link counts as something that is there. With
    // stat() alone it would give ENOENT and pass for a missing file, which save() may replace.
    if (::lstat(file.c_str(), &st) != 0) {
        auto why = why_unreadable_path(file, errno);
        if (!why) return {};
        return fail(K::Unreadable, *why);
    }
    if (S_ISLNK(st.st_mode)) {
        if (::stat(file.c_str(), &st) != 0) {
            // Kept now because read_symlink() below may change errno.
            int err = errno;
            std::error_code ec;
            auto target = fs::read_symlink(file, ec);
            if (err == ENOENT)
                return fail(K::Unreadable,
                            fmt::format("a dangling link to {}", ec ? "?" : target.string()));
            if (err == ELOOP) return fail(K::Unreadable, "a symlink loop");
            return fail(K::Unreadable, fmt::format("a link to {} ({})", ec ? "?" : target.string(),
                                                   errno_text(err)));
        }
    }
    if (S_ISDIR(st.st_mode)) return fail(K::Unreadable, "a folder, not a file");
    // Must come before open(): opening a named pipe for reading would block until some process
    // opened it for writing.
    if (!S_ISREG(st.st_mode)) return fail(K::Unreadable, "not a regular file");
    auto size = std::uintmax_t(st.st_size);
    if (size > kMaxFileBytes) return fail(K::Corrupt, fmt::format("{} bytes, far too large", size));
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        return fail(K::Unreadable,
                    err == EACCES ? std::string("no permission to read it") : errno_text(err));
    }
    std::string data;
    char buf[8192];
    int err = 0;
    // The size is bounded again here because the file may grow after it was measured. The loop
    // ends once the limit is passed, so data exceeds it by at most one buffer.
    while (data.size() <= kMaxFileBytes) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
    }
    ::close(fd);
    if (err) return fail(K::Unreadable, fmt::format("read error: {}", errno_text(err)));
    if (data.size() > kMaxFileBytes)
        return fail(K::Corrupt, fmt::format("over {} bytes, far too large", kMaxFileBytes));
    return parse(data);
}

// A file from a newer build, read as far as this build understands it: the entries object of a
// body framed as ours, each entry whose shape is known. Others are skipped.
ProgressStore::Entries read_newer(const fs::path& file, size_t& skipped) {
    // Called after parse() has answered Newer, so the magic and version have already been seen.
    // The checksum and the other header fields are not looked at, as their layout may differ; an
    // unusable body gives no entries and leaves skipped at 0.
    ProgressStore::Entries out;
    skipped = 0;
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t nl = data.find('\n');
    if (nl == std::string::npos) return out;
    json doc = json::parse(data.begin() + std::ptrdiff_t(nl + 1), data.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return out;
    auto list = doc.find("entries");
    if (list == doc.end() || !list->is_object()) return out;
    for (const auto& [key, e] : list->items()) {
        if (auto v = decode_entry(e); v && valid_utf8(key))
            out.emplace(key, *v);
        else
            ++skipped;
    }
    return out;
}

// Moves a bad file out of the way under a name not used before; returns the new name.
std::optional<fs::path> set_aside(const fs::path& file, std::string_view tag) {
    std::string base = fmt::format(".{}-{}", tag, static_cast<long long>(std::time(nullptr)));
    for (int n = 0; n < 1000; ++n) {
        fs::path target = with_suffix(file, n == 0 ? base : fmt::format("{}-{}", base, n));
        // link() refuses an existing name, where rename() would silently replace it.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        std::error_code ec;
        // rename() would overwrite the target, so its absence is checked first.
        if (fs::exists(target, ec)) continue;
        // A file system without hard links.
        if (::rename(file.c_str(), target.c_str()) == 0) return target;
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- Writing ----

json encode_float(float f) {
    // JSON has no form for non-finite numbers, so they become the strings that decode_entry()
    // knows.
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

std::string serialise(const ProgressStore::Entries& entries) {
    // Made an object explicitly: a default json value is null, and an empty store would then be
    // written as "entries": null, which parse() refuses.
    json list = json::object();
    for (const auto& [key, v] : entries) {
        if (const auto* i = std::get_if<int32_t>(&v))
            list[key] = {{"int", *i}};
        else
            list[key] = {{"float", encode_float(std::get<float>(v))}};
    }
    json doc = {{"entries", std::move(list)}};
    // dump() throws on strings that are not UTF-8, which is why set() checks each key. The final
    // newline belongs to the body and is counted in its length and checksum: an empty store gives
    // a body of 19 bytes.
    std::string body = doc.dump(1) + "\n";
    // The checksum is padded to 8 digits because parse() insists on that width; 0x1F is written as
    // 0000001f.
    std::string out = fmt::format("{} {} {:08x} {}\n", kMagic, ProgressStore::kFormatVersion,
                                  crc32(body), body.size());
    return out + body;
}

// Writes and syncs a whole file; returns 0 or the errno of the failure.
int write_synced(const fs::path& path, std::string_view data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    for (size_t done = 0; done < data.size() && !err;) {
        // write() may take only part of the data, so done moves on by what it took. An interrupted
        // call leaves err at 0 and is tried again.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno != EINTR) err = errno;
        } else {
            done += size_t(n);
        }
    }
    // Syncing comes before the caller's rename; otherwise the new name could reach the disk ahead
    // of the data it points to.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    return err;
}

// Makes the rename itself last through a power cut. A failure is ignored, since the new file is
// already in place by then.
void sync_dir(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Makes <file>.prev the current file's content, replacing the old backup in one step.
bool keep_backup(const fs::path& file) {
    fs::path prev = with_suffix(file, ".prev");
    // The backup is prepared under a staging name because link() cannot replace an existing .prev.
    // Any staging file left by an interrupted run is removed first, or link() would fail on it.
    fs::path staging = with_suffix(file, ".prev.tmp");
    ::unlink(staging.c_str());
    if (::link(file.c_str(), staging.c_str()) != 0) {
        // No hard links here: a synced copy does the same, more slowly.
        std::error_code ec;
        if (!fs::copy_file(file, staging, fs::copy_options::overwrite_existing, ec)) return false;
        int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    // After a link, .prev and the main name share one file. The rename in save() then points only
    // the main name at the new data, and .prev keeps the old.
    return ::rename(staging.c_str(), prev.c_str()) == 0;
}

}  // namespace

ProgressStore::ProgressStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;  // a store kept in memory only (tools, tests)
    try {
        load();
    } catch (const std::exception& e) {
        // Only allocation can get here; start empty rather than take the game down.
        entries_.clear();
        log::error("progress file {}: {}; starting from defaults", file_.string(), e.what());
    }
}

ProgressStore::~ProgressStore() {
    if (!dirty_) return;
    try {
        // With hold_ set this returns at once and the changes are lost with the store. Exceptions
        // are swallowed because one leaving a destructor would end the program.
        save();
    } catch (...) {
    }
}

std::filesystem::path ProgressStore::default_file() {
    return paths::data_dir() / "progress.json";
}

// Settles the main file first, by kind: Ok is used, Unreadable or Newer sets hold_, and Corrupt or
// Missing falls through to the backup. With neither file there, as on a first run, it starts empty
// and logs nothing.
void ProgressStore::load() {
    using K = ReadResult::Kind;
    const fs::path prev = with_suffix(file_, ".prev");
    ReadResult main = read_file(file_);
    if (main.kind == K::Ok) {
        entries_ = std::move(main.entries);
        file_good_ = true;
        // Read only to learn whether .prev may be replaced; its entries are not used. A corrupt
        // backup is not locked, so the next save puts the good main file in its place.
        ReadResult backup = read_file(prev);
        if (backup.kind == K::Unreadable || backup.kind == K::Newer) {
            backup_locked_ = true;
            log::error("cannot read the last good copy {} ({}); it is left as it is", prev.string(),
                       backup.reason);
        }
        return;
    }

    if (main.kind == K::Unreadable || main.kind == K::Newer) {
        // There is a file, and it may hold the player's whole progress: never write over it or
        // its backup. Play on in memory.
        hold_ = true;
        backup_locked_ = true;
        std::string from = "defaults";
        if (main.kind == K::Newer) {
            size_t skipped = 0;
            entries_ = read_newer(file_, skipped);
            from = fmt::format("{} entries read as far as this build understands them{}",
                               entries_.size(),
                               skipped ? fmt::format(" ({} skipped)", skipped) : std::string());
        }
        // Also reached when a newer file yields no entry this build can read. The backup is then
        // only read from, as backup_locked_ is already set.
        if (entries_.empty()) {
            ReadResult backup = read_file(prev);
            if (backup.kind == K::Ok) {
                entries_ = std::move(backup.entries);
                from = fmt::format("the last good copy {}", prev.filename().string());
            }
        }
        hold_reason_ = main.reason;
        log::error(
            "{} progress file {} ({}); playing on {} in memory, and saving nothing until "
            "it can be read",
            main.kind == K::Newer ? "cannot use the newer" : "cannot read the", file_.string(),
            main.reason, from);
        return;
    }

    // One error line tells the whole story: what was wrong, where it went, what we go on from.
    std::string story;
    if (main.kind == K::Corrupt) {
        // Moved away now because the next save renames a new file over this path, which would
        // destroy the damaged one.
        auto aside = set_aside(file_, "corrupt");
        story = fmt::format("progress file {} is damaged ({}); ", file_.string(), main.reason);
        story += aside ? fmt::format("moved aside to {}", aside->filename().string())
                       : std::string("could not move it aside");
    }

    ReadResult backup = read_file(prev);
    if (backup.kind == K::Ok) {
        entries_ = std::move(backup.entries);
        // Put the main file back soon; the backup stays as it is until then.
        dirty_ = true;
        if (story.empty())
            log::warn("progress file {} is missing; going on from the last good copy {}",
                      file_.string(), prev.filename().string());
        else
            log::error("{}; going on from the last good copy {}", story, prev.filename().string());
        return;
    }
    // Both files are unusable here. The damaged backup is moved aside too, so that later saves do
    // not replace it.
    if (backup.kind == K::Corrupt) {
        auto aside = set_aside(prev, "corrupt");
        story += fmt::format("{}last good copy {} is damaged ({}){}", story.empty() ? "" : "; ",
                             prev.string(), backup.reason,
                             aside ? ", moved aside to " + aside->filename().string() : "");
    } else if (backup.kind == K::Unreadable || backup.kind == K::Newer) {
        backup_locked_ = true;
        story += fmt::format("{}cannot read last good copy {} ({}), left as it is",
                             story.empty() ? "" : "; ", prev.string(), backup.reason);
    }
    if (!story.empty()) log::error("{}; starting from defaults", story);
}

namespace {
// The map's std::less<> comparator allows lookup by string_view, so no temporary std::string is
// built per call. The pointer holds until that entry is removed.
const ProgressStore::Value* find(const ProgressStore::Entries& entries, std::string_view key) {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}
}  // namespace

int32_t ProgressStore::get_int(std::string_view key) const {
    const Value* v = find(entries_, key);
    // get_if gives null when the entry holds the other type, so a float entry reads as 0 here and
    // is not converted.
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : 0;
}

float ProgressStore::get_float(std::string_view key) const {
    const Value* v = find(entries_, key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

bool ProgressStore::has(std::string_view key) const {
    return find(entries_, key) != nullptr;
}

void ProgressStore::set_int(std::string_view key, int32_t value) {
    set(key, Value(value));
}

void ProgressStore::set_float(std::string_view key, float value) {
    set(key, Value(value));
}

void ProgressStore::set(std::string_view key, Value value) {
    if (!valid_utf8(key)) {
        log::error("progress key is not UTF-8 text; not stored");
        return;
    }
    // The type index is compared first, since std::get throws on the wrong type. Floats are
    // compared by bits: a NaN written again is no change, though NaN != NaN, while 0.0 replaced by
    // -0.0 is one.
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), value);
    } else {
        // Same type and same bits is no change: a value written every frame costs no writes.
        bool same = it->second.index() == value.index() &&
                    (std::holds_alternative<int32_t>(value)
                         ? std::get<int32_t>(it->second) == std::get<int32_t>(value)
                         : std::memcmp(&std::get<float>(it->second), &std::get<float>(value),
                                       sizeof(float)) == 0);
        if (same) return;
        it->second = value;
    }
    dirty_ = true;
}

// Removing an absent key leaves dirty_ alone, so it causes no write.
void ProgressStore::remove(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

bool ProgressStore::save() {
    // A store without a file has nothing to flush, so it counts as saved and its changes stop
    // being pending.
    if (file_.empty()) {
        dirty_ = false;
        dirty_since_.reset();
        return true;
    }
    if (hold_) return false;  // told once at load: the file there cannot be read
    const fs::path tmp = with_suffix(file_, ".tmp");
    const fs::path dir = file_.parent_path();
    std::error_code ec;
    // An error here is not checked: if the folder is still missing, opening the temp file fails
    // and is reported.
    if (!dir.empty()) fs::create_directories(dir, ec);

    // Each caller passes the error number in, so the unlink() here cannot disturb it. dirty_ is
    // left set, which keeps the changes due for another attempt.
    auto failed = [&](std::string_view step, int err) {
        ::unlink(tmp.c_str());
        if (!write_error_logged_)
            log::error("cannot save progress to {} ({}: {}); keeping it in memory", file_.string(),
                       step, errno_text(err));
        write_error_logged_ = true;
        // The next attempt of tick() waits another delay rather than retrying every frame.
        dirty_since_.reset();
        return false;
    };

    int err = write_synced(tmp, serialise(entries_));
    if (err) return failed("writing temp file", err);
    // After a recovery file_good_ is false, so the first save leaves .prev alone and only the
    // second replaces it. keep_backup() is tried before backup_warned_ is tested, so a failure
    // silences later warnings but not later attempts, and it does not stop the save.
    if (file_good_ && !backup_locked_ && fs::is_regular_file(file_, ec) && !keep_backup(file_) &&
        !backup_warned_) {
        log::warn("could not keep a backup copy of {}", file_.string());
        backup_warned_ = true;
    }
    if (::rename(tmp.c_str(), file_.c_str()) != 0) return failed("replacing file", errno);
    sync_dir(dir);

    dirty_ = false;
    dirty_since_.reset();
    file_good_ = true;
    write_error_logged_ = false;
    return true;
}

void ProgressStore::tick(double now_sec) {
    if (!dirty_ || hold_) return;
    // A clock that went back (a new time base) starts the wait again rather than stalling it.
    if (!dirty_since_ || now_sec < *dirty_since_) dirty_since_ = now_sec;
    // Changes first seen at 10.0 are saved by the first tick at 11.0 or later; another change at
    // 10.5 does not push that back. If the save fails, the next tick starts a new wait.
    if (now_sec - *dirty_since_ >= kFlushDelaySec) save();
}

void ProgressStore::hash_state(StateHash& h) const {
    // The map is sorted by key, so equal contents are hashed in the same order however they were
    // inserted. The type index goes in as well, because int 0 and float 0.0 have the same bits.
    for (auto& [k, v] : entries_) {
        h.str(k);
        h.pod(v.index());
        if (auto* i = std::get_if<int32_t>(&v))
            h.pod(*i);
        else
            h.pod(std::get<float>(v));
    }
}

}  // namespace zl
