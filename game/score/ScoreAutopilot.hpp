#pragma once
// Plays a score level the way a player would: it watches the bike and the ground ahead and works
// only the four ride buttons (and the continue button). Nothing of the game is written.
//
// Each frame (step, before World::frame):
//   1. sees the bike (tagged "Player"), its frame angle and spin, its speed, whether the ground is
//      under it, and the terrain's slope under and ahead of it;
//   2. decides: gas held unless the nose is already high on the ground or the bike is faster than
//      the ground ahead allows; tilt by a proportional-derivative rule on the angle error: on the
//      ground the target is the slope just ahead, in the air the slope where it will land;
//   3. presses and releases the buttons whose state differs from the decision.
//
// The seed varies the start (0 to 0.5 s before the first press) and adds jitter: now and then a
// change of button waits a frame or two. Runs are deterministic for a seed: the autopilot draws
// from its own generator, never from the world's.
//
// The human model (Settings::delay_sec, "--policy human:<ms>"): the same player seeing the bike
// and the ground late. Each frame it decides on what it saw delay_sec x f ago, f drawn from
// [0.75, 1.5] and drawn again every 0.4 to 0.8 s of game time, from a generator of its own
// (seeded from the same seed, so the jitter's draws stay as they are).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"

namespace zl {
class Button;
class Terrain;
}  // namespace zl

namespace zulan {

class gamemanager2;
class physicPlayer;

class ScoreAutopilot {
  public:
    enum Result { Running, Finish, Crash, OutOfFuel, Timeout };

    struct Settings {
        float tilt_dead_deg = 6;      // angle error left alone, degrees
        float spin_lead_sec = 0.25f;  // how far ahead the spin is projected, s
        float nose_up_gas_off = 22;   // nose this far above the ground's slope: gas off
        float max_speed = 13;         // above this, units/s, the gas is let go
        float look_ahead = 2.5f;      // ground slope taken this far ahead, units
        float max_jitter = 0.15f;     // share of button changes delayed by a frame or two
        float delay_sec = 0;          // the human model: the screen seen this late, s
    };

    struct View {
        bool found = false;
        float x = 0, y = 0;
        float angle = 0;  // frame angle, degrees, anticlockwise (nose up) positive
        float spin = 0;   // degrees per second
        float vx = 0, vy = 0;
        bool grounded = true;
        float slope_here = 0, slope_ahead = 0, slope_landing = 0;  // degrees
    };

    struct Decision {
        bool gas = false;
        int tilt = 0;  // 1 nose down (front), -1 nose up (back)
    };

    explicit ScoreAutopilot(uint64_t seed = 1);
    ScoreAutopilot(uint64_t seed, Settings s);

    void step(zl::World& w);
    Result result() const { return result_; }
    const View& view() const { return view_; }
    double time_sec() const { return time_sec_; }
    int xp_earned() const { return xp_now_ - xp_start_; }

    static const char* result_name(Result r);
    static Decision decide(const View& v, const Settings& s);

    struct Run {
        Result result = Running;
        double time_sec = 0;
        int xp = 0;
        int frames = 0;
        // "result: finish  time: 42.10  xp: 35"
        std::string line() const;
    };
    // Plays until a result or max_game_sec of game time.
    static Run play(zl::World& w, uint64_t seed, double max_game_sec = 600,
                    const std::function<void(zl::World&)>& after_frame = {});
    static Run play(zl::World& w, uint64_t seed, double max_game_sec,
                    const std::function<void(zl::World&)>& after_frame, const Settings& s);
    // The policy of a command line's --policy for a score level: "autopilot" (or "careful") and
    // "human:<ms>" (ms 0 to 2000); false, with s untouched, for anything else.
    static bool parse_policy(const std::string& name, Settings& s);
    // One frame of a run that started at game time `start`, before the world's frame: steps
    // the pilot and notes the run so far in `run`; false once it is over (a result, the time
    // limit or a quit: timeout). The caller runs the frame and counts it in run.frames.
    bool before_frame(zl::World& w, double start, double max_game_sec, Run& run);

  private:
    void look(zl::World& w);
    void act(zl::World& w, const Decision& d);
    void set_button(zl::World& w, const char* name, bool& held, bool want);
    void trace(gamemanager2& gm, const Decision& d) const;
    uint64_t next_random();
    float random01() { return float(next_random() >> 40) / float(1ull << 24); }
    // The view decided on: now, or for the human model the one of a moment ago.
    const View& perceived(double now);

    Settings settings_;
    uint64_t rng_;
    Result result_ = Running;
    View view_;
    bool bound_ = false;
    zl::Ref<gamemanager2> gm_;
    double time_start_ = 0, time_sec_ = 0;
    int xp_start_ = 0, xp_now_ = 0;
    int start_delay_frames_ = 0;
    int frames_ = 0;
    int hold_frames_ = 0;  // jitter: frames left before the next change of buttons
    bool gas_ = false, back_ = false, front_ = false;
    double out_of_fuel_since_ = -1;
    // The human model: frames seen (game time, view), oldest first; its own generator.
    std::vector<std::pair<double, View>> seen_;
    uint64_t late_rng_;
    float lateness_ = 1;
    double redraw_at_ = -1;
};

}  // namespace zulan
