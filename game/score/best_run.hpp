#pragma once
// The run of a score level being ridden, recorded as it goes (an input recording from the
// level's first frame, docs/CONTENT.md "Input recordings"), and kept in the player's profile
// when it finishes: beside progress.json, best_runs/score_<n>.rec holds the level's fastest
// finished run (the ghost of the next try) and best_runs/score_<n>.last.rec the last one
// finished (the finish panel's replay). A profile kept in memory only (the autopilot's, a
// replay's) keeps its runs in memory, for as long as its world lives.
//
// The recording listens beside any other (a --record of the whole session hears every event
// as before): it takes the input's observer slot and hands each event on to the one it found.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/input.hpp"
#include "engine/platform/input_recording.hpp"

namespace zl {
class World;
}

namespace zulan {

class best_run : public zl::InputObserver {
  public:
    explicit best_run(zl::World& w);
    ~best_run() override;
    best_run(const best_run&) = delete;
    best_run& operator=(const best_run&) = delete;

    // Starts recording the level whose scene is loading now, before its first frame; false when
    // the profile keeps no files or the recording cannot be written (logged).
    bool start(int level);
    bool recording() const { return rec_ != nullptr; }
    // The run finished: its recording becomes the level's last run, and its best one as well
    // when `best`. False (logged) if it could not be kept.
    bool keep(bool best);
    // The run ended another way: its recording goes.
    void drop();

    // The folder of the profile's runs ("" when the profile keeps no files).
    static std::filesystem::path folder(zl::World& w);
    // Level n's best run or its last finished run ("" when the profile keeps no files).
    static std::filesystem::path file(zl::World& w, int level, bool best = true);
    // Whether the profile holds that run (on disk or, for a profile in memory, in memory).
    static bool has(zl::World& w, int level, bool best = true);
    // That run read back and checked against this content and scene; nullopt when there is
    // none, or (logged) when it cannot be played here (damaged, made on other content).
    static std::optional<zl::InputReplay> load(zl::World& w, int level, bool best = true);
    // That run's recording as its text ("" when the profile holds none).
    static std::string text(zl::World& w, int level, bool best = true);
    // The world records no runs (a ghost's own world, which plays a recording).
    static void never_record(zl::World& w);
    // content_digest() of the world's content folder, worked out once per folder.
    static const std::string& digest(zl::World& w);

    void input_event(const zl::InputEvent& e) override;
    void frame_started(float real_dt_sec) override;

  private:
    void detach();

    zl::World& world_;
    std::unique_ptr<zl::InputRecorder> rec_;
    zl::InputObserver* next_ = nullptr;  // the observer that was there before
    std::filesystem::path tmp_;
    int level_ = 0;
    bool in_memory_ = false;  // kept by the world, not in the profile's folder
};

}  // namespace zulan
