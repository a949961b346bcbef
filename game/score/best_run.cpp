/*
 * Records the input of the ride in progress and files the finished recording as the level's last
 * run, its best run or both. start opens a recorder on a temporary file and puts this object in
 * the input's observer slot; from then on events go to the recorder and to the observer found
 * there, until keep or drop gives the slot back. The static functions find kept runs by level. An
 * empty path from folder or file means a profile without files, whose runs lie in a system on the
 * world instead.
 */
#include "game/score/best_run.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"

namespace zulan {

namespace {

namespace fs = std::filesystem;

// A kept run longer than this is not one the game wrote (an hour at 60 frames a second).
constexpr uint64_t kMostFrames = 60ull * 60 * 60;

// Level 3 gives "score_3.rec" for the best run and "score_3.last.rec" for the last one. The same
// names are the keys of the runs kept in memory.
std::string run_name(int level, bool best) {
    return "score_" + std::to_string(level) + (best ? ".rec" : ".last.rec");
}

// Copies `from` over `to` by way of a file beside it, so `to` is never half written.
bool replace_with_copy(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // The part file lies in the target's own folder, so the rename stays on one file system and
    // replaces the old file in one step. The removal is called without ec, so the error of the
    // copy or rename stays there for the caller's message.
    fs::path part = to;
    part += ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, to, ec);
    if (ec) fs::remove(part);
    return !ec;
}

// The runs of a profile kept in memory only: they live with its world (a system outlives the
// scenes), by file name.
struct memory_runs : zl::System {
    std::map<std::string, std::string> recordings;
};

// Adds the holder on the first write; in_memory only looks for it, so asking for a run adds
// nothing to the world.
memory_runs& memory_of(zl::World& w) {
    if (auto* m = w.system<memory_runs>()) return *m;
    return static_cast<memory_runs&>(w.add_system(std::make_unique<memory_runs>()));
}

// The pointer leads into the map itself: a later keep of the same run changes the text behind it.
const std::string* in_memory(zl::World& w, int level, bool best) {
    auto* m = w.system<memory_runs>();
    if (!m) return nullptr;
    auto it = m->recordings.find(run_name(level, best));
    return it == m->recordings.end() ? nullptr : &it->second;
}

// Marks a world that records no runs.
struct no_runs : zl::System {};

// A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

best_run::best_run(zl::World& w) : world_(w) {}

best_run::~best_run() {
    // A run neither kept nor dropped by now loses its temporary file, and the observer slot no
    // longer points at this object.
    drop();
}

fs::path best_run::folder(zl::World& w) {
    if (!w.has_store() || w.store().file().empty()) return {};
    return w.store().file().parent_path() / "best_runs";
}

fs::path best_run::file(zl::World& w, int level, bool best) {
    fs::path dir = folder(w);
    return dir.empty() ? dir : dir / run_name(level, best);
}

// The cache is shared by the worlds of the process, so content changed on disk while the game runs
// keeps its first digest. Adding to a std::map moves no entries, so references returned earlier
// stay valid.
const std::string& best_run::digest(zl::World& w) {
    static std::map<fs::path, std::string> digests;
    static const std::string none;
    if (!w.has_content()) return none;
    const fs::path& root = w.content().root();
    auto it = digests.find(root);
    if (it == digests.end()) it = digests.emplace(root, zl::content_digest(root)).first;
    return it->second;
}

void best_run::never_record(zl::World& w) {
    if (!w.system<no_runs>()) w.add_system(std::make_unique<no_runs>());
}

bool best_run::has(zl::World& w, int level, bool best) {
    fs::path path = file(w, level, best);
    std::error_code ec;
    // With ec given, a path that cannot be examined counts as no run instead of throwing.
    return path.empty() ? in_memory(w, level, best) != nullptr : fs::exists(path, ec);
}

std::string best_run::text(zl::World& w, int level, bool best) {
    fs::path path = file(w, level, best);
    if (path.empty()) {
        const std::string* kept = in_memory(w, level, best);
        return kept ? *kept : std::string();
    }
    std::error_code ec;
    return fs::exists(path, ec) ? read_all(path) : std::string();
}

std::optional<zl::InputReplay> best_run::load(zl::World& w, int level, bool best) {
    if (!has(w, level, best)) return std::nullopt;
    fs::path path = file(w, level, best);
    std::string error;
    std::optional<zl::InputReplay> run;
    if (path.empty()) {
        path = run_name(level, best);  // for messages
        run = zl::InputReplay::parse(*in_memory(w, level, best), path.string(), error);
    } else {
        run = zl::InputReplay::read(path, error);
    }
    // The checks run from content to scene to length. Each failure empties run, which skips the
    // later checks, so error keeps the first reason for the log below.
    if (run && run->header().content != digest(w)) {
        error = path.string() + ": recorded on other content (" + run->header().content + ")";
        run.reset();
    }
    if (run && !w.content().scene_by_name(run->header().scene)) {
        error = path.string() + ": recorded in a scene this content lacks (\"" +
                run->header().scene + "\")";
        run.reset();
    }
    // The limit works out at 60 x 60 x 60 = 216000 frames.
    if (run && !run->frames_within(kMostFrames, error)) run.reset();
    if (!run) zl::log::error("best run of score level {} not used: {}", level, error);
    return run;
}

bool best_run::start(int level) {
    // A recording still open is thrown away first, so one object holds at most one run and start
    // may be called again.
    drop();
    if (world_.system<no_runs>()) return false;
    fs::path dir = folder(world_);
    in_memory_ = dir.empty();
    std::error_code ec;
    // The recorder writes to a file in either case; for a profile in memory it lies in the
    // system's temporary folder until keep reads it back.
    if (in_memory_) dir = fs::temp_directory_path(ec);
    if (!ec) fs::create_directories(dir, ec);
    if (ec) {
        zl::log::error("best runs: cannot make the folder {} ({})", dir.string(), ec.message());
        return false;
    }
    zl::World& w = world_;
    zl::ReplayHeader h;
    h.build = zl::build_identity();
    h.content = digest(w);
    h.mode = "level";
    h.scene = w.scenes().active_name();
    h.seed = 1;
    h.screen = w.input().screen_size;
    h.safe_area = w.input().safe_area;
    h.frame_rate = w.time().target_frame_rate;
    // The saved values are copied as they stand now, before the ride changes any of them, so the
    // header describes the profile the run began with.
    for (auto& [key, value] : w.store().entries()) h.progress[key] = value;
    // The process id separates games running side by side and the counter separates recordings
    // within one process; the first is "zulan-run-<pid>-0.rec.part".
    static std::atomic<int> runs{0};
    tmp_ = in_memory_ ? dir / fmt::format("zulan-run-{}-{}.rec.part", ::getpid(), runs++)
                      : dir / (run_name(level, true) + ".part");
    auto rec = std::make_unique<zl::InputRecorder>(w);
    // Noted before the recorder starts, so a failed start can put it back and a good one can pass
    // events on to it.
    zl::InputObserver* before = w.input().observer;
    std::string error;
    if (!rec->start(tmp_, h, error)) {
        w.input().observer = before;
        zl::log::error("best runs: {}", error);
        return false;
    }
    // Keys and buttons held as the level loads (gas held through the automatic load) work the
    // controls from its first frame: the recording presses them at its start.
    for (const std::string& k : w.input().keys_held) {
        zl::InputEvent e;
        e.kind = zl::InputEvent::Kind::KeyDown;
        e.name = k;
        rec->input_event(e);
    }
    for (const std::string& b : w.input().pads_held) {
        zl::InputEvent e;
        e.kind = zl::InputEvent::Kind::PadDown;
        e.name = b;
        rec->input_event(e);
    }
    // This object takes the slot only after the held keys went straight to the recorder, so the
    // earlier observer never hears those made-up presses.
    rec_ = std::move(rec);
    next_ = before;
    w.input().observer = this;
    level_ = level;
    return true;
}

void best_run::input_event(const zl::InputEvent& e) {
    if (rec_) rec_->input_event(e);
    if (next_) next_->input_event(e);
}

void best_run::frame_started(float real_dt_sec) {
    if (rec_) rec_->frame_started(real_dt_sec);
    if (next_) next_->frame_started(real_dt_sec);
}

// Must run while rec_ is still set, since the slot is compared with it. If some other observer has
// taken the slot meanwhile, it is left there.
void best_run::detach() {
    zl::Input& in = world_.input();
    // Whoever listened before hears the input again.
    if (in.observer == this || in.observer == rec_.get()) in.observer = next_;
    next_ = nullptr;
}

bool best_run::keep(bool best) {
    if (!rec_) return false;
    detach();
    // The recording is finished and the recorder destroyed before its file is read or moved.
    bool ok = rec_->finish();
    rec_.reset();
    std::error_code ec;
    if (in_memory_) {
        if (ok) {
            memory_runs& m = memory_of(world_);
            std::string text = read_all(tmp_);
            // The best run takes a copy first, because the next line moves the text away.
            if (best) m.recordings[run_name(level_, true)] = text;
            m.recordings[run_name(level_, false)] = std::move(text);
        }
        fs::remove(tmp_, ec);
        return ok;
    }
    // The temporary file becomes the last run by a rename, and the best run is then copied from
    // it, so both hold the same ride. If only the copy fails, the last run stays in place and the
    // result is still false.
    const fs::path last = file(world_, level_, false);
    if (ok) {
        fs::rename(tmp_, last, ec);
        ok = !ec;
    }
    if (ok && best) ok = replace_with_copy(last, file(world_, level_, true), ec);
    if (!ok)
        zl::log::error("best runs: the run of score level {} was not kept ({})", level_,
                       ec ? ec.message() : "writing it failed");
    // After a successful rename there is nothing left here to remove. The call overwrites ec, so
    // it comes after the log.
    fs::remove(tmp_, ec);
    return ok;
}

// Does nothing without an open recording, which lets start and the destructor call it freely.
void best_run::drop() {
    if (!rec_) return;
    detach();
    rec_.reset();
    std::error_code ec;
    fs::remove(tmp_, ec);
}

}  // namespace zulan
