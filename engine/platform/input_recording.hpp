#pragma once
// Input recordings: every input event a run takes in, with its frame, and what is needed to play
// the run again (scene, seed, screen, the saved progress it started from, the frame times). A
// replay feeds the same events to a world set up the same way and ends in the same state hash.
//
// The file is text, one JSON value a line (docs/CONTENT.md, "Input recordings"):
//   {"zulan_replay": 1, "build": ..., "content": ..., "scene": ..., "seed": ..., ...}
//   [frame, "dt", seconds]          the frame time from this frame on
//   [frame, "down", id, x, y]       and "move", "up", "cancel", "key", "keyup", "pad", "padup",
//   ...                             "pads", "back", "scroll", "text", "erase", "background",
//                                   "screen", "button"
//   {"end": {"frames": N, "hash": "<16 hex digits>"}}
// Reading never trusts the file: anything malformed, out of range or cut short is an error
// naming the line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/input.hpp"

namespace zl {

class World;

constexpr int kReplayFormat = 1;

struct ReplayHeader {
    int format = kReplayFormat;
    std::string build;    // the game build that recorded it (another build is only reported)
    std::string content;  // content_digest() of the content it ran on (another one is refused)
    std::string scene;    // the scene the run started in (by name or build index; "" the menu)
    std::string mode;     // what drove it: "headless", "window", "autopilot", "story"
    uint64_t seed = 1;
    Vec2 screen{1280, 720};
    Insets safe_area;
    int frame_rate = 0;  // the clock's target frame rate
    // The most frames the run was set to play, where its command line said (a headless run's
    // frames and the taps before them); -1 where the run's own limits bound it.
    int64_t max_frames = -1;
    // The saved progress the run started from.
    std::map<std::string, std::variant<int32_t, float>> progress;
};

// A digest of the content's data (every .json file under the folder, by path and bytes), as 16
// hex digits; "" if the folder cannot be read.
std::string content_digest(const std::filesystem::path& content_dir);
// This build of the game, for the header.
std::string build_identity();

// Writes a recording of the world's run: attach before its first frame, finish after its last.
class InputRecorder : public InputObserver {
  public:
    explicit InputRecorder(World& world);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Opens the file, writes the header and starts listening to the world's input; false (with
    // the reason in error) if the file cannot be written.
    bool start(const std::filesystem::path& file, const ReplayHeader& header, std::string& error);
    // The end line (frames run, the world's state hash now); stops listening. False if writing
    // failed at any point.
    bool finish();
    bool recording() const { return file_ != nullptr; }

    void input_event(const InputEvent& e) override;
    void frame_started(float real_dt_sec) override;

  private:
    uint64_t frame() const;
    void line(const std::string& text);

    World& world_;
    std::FILE* file_ = nullptr;
    uint64_t first_frame_ = 0;
    float last_dt_ = -1;
    bool failed_ = false;
};

// A recording read back, and played frame by frame.
class InputReplay {
  public:
    struct Timed {
        uint64_t frame;
        InputEvent event;
    };

    // Reads and checks the whole file; nullopt with a message naming the file and line if it is
    // not a complete, well-formed recording of a known format.
    static std::optional<InputReplay> read(const std::filesystem::path& file, std::string& error);
    // The same from text already in memory (name is used in messages).
    static std::optional<InputReplay> parse(const std::string& text, const std::string& name,
                                            std::string& error);

    const ReplayHeader& header() const { return header_; }
    uint64_t frames() const { return frames_; }
    uint64_t end_hash() const { return end_hash_; }
    const std::vector<Timed>& events() const { return events_; }
    // False, with the reason naming the file and its end line in error, when the end line claims
    // more frames than `most`: the caller bounds a recording by how long the run it claims to be
    // can go (its mode and scene), so a forged or garbled count is refused before it plays.
    bool frames_within(uint64_t most, std::string& error) const;

    // Sets up a fresh world as the recorded run began: seed, screen, safe area, frame rate (the
    // store and the scene are the caller's: start_progress(), header().scene).
    void prepare(World& world) const;

    // Played so far.
    uint64_t played() const { return played_; }
    bool done() const { return played_ >= frames_; }
    // Feeds the next frame's events into the world's input and gives that frame's time; false
    // (with the reason in error) when the recording no longer fits the world (a button it pressed
    // is not there): the replay is out of step.
    bool feed_frame(World& world, float& dt, std::string& error);

  private:
    ReplayHeader header_;
    std::string name_;     // the file, for messages
    size_t end_line_ = 0;  // the end line's number in it
    uint64_t frames_ = 0;
    uint64_t end_hash_ = 0;
    std::vector<Timed> events_;
    std::vector<std::pair<uint64_t, float>> dts_;  // the frame time from each frame on
    size_t next_event_ = 0, next_dt_ = 0;
    float dt_ = 1.0f / 60.0f;
    uint64_t played_ = 0;
};

}  // namespace zl
