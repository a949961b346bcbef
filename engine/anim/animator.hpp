#pragma once
// Plays an animation controller on its object: steps the current state's clip, follows
// transitions when their conditions hold, fires clip events and shows the current frame on the
// object's SpriteRenderer (or UI Image). Stepped by the AnimationSystem each frame.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_controller.hpp"
#include "engine/anim/state_behaviour.hpp"
#include "engine/core/component.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class Animator : public Component {
  public:
    std::string controller;  // name of content/animations/<name>.json
    float speed = 1;         // multiplies every state's speed
    bool unscaled = false;   // steps on real time, so it runs while the game is paused
    // Off: an animator switched off and on again starts over (parameters to their defaults,
    // default state entered), like a freshly shown object.
    bool keep_state_on_disable = false;

    // Switches to another controller (or reloads this one): parameters back to their defaults,
    // the default state entered. False if the controller is missing.
    bool set_controller(const std::string& name);
    bool has_controller() const { return ctl_ != nullptr; }
    const AnimationController* controller_data() const { return ctl_.get(); }

    // Parameters. A name the controller lacks, or of the other kind, logs a content warning.
    void set_bool(const std::string& name, bool value);
    bool get_bool(const std::string& name) const;
    void set_trigger(const std::string& name);
    void reset_trigger(const std::string& name);
    bool is_trigger_set(const std::string& name) const;

    // Empty when there is no controller.
    const std::string& current_state() const;
    bool is_in_state(std::string_view state) const;
    // Seconds of clip time since the state was entered (grows past the clip's length).
    double state_time() const { return time_; }
    // State time over clip length: 1 at the end of the first pass, 2.5 halfway through a third
    // loop. A clip of no length reads 1.
    float normalized_time() const;
    // The sprite the current frame shows (empty when the state has no frames).
    const std::string& current_sprite() const;

    // Jumps to a state at once (exit and enter behaviours run). False if there is none by name.
    bool play(const std::string& state);

    // One step of dt seconds (before this animator's speed): called by the AnimationSystem.
    void advance(float dt);

    void awake() override;
    void on_enable() override;
    void on_disable() override { was_disabled_ = true; }
    static void describe(Describe<Animator>& d);

  private:
    friend class AnimationSystem;
    bool ensure_loaded();
    void reset_to(std::shared_ptr<const AnimationController> c);
    void enter(int state);
    bool try_transitions();
    void fire_events(double from, double to, bool include_from);
    void apply_sprite();
    int param(const std::string& name, AnimParamKind kind) const;

    std::shared_ptr<const AnimationController> ctl_;
    bool load_tried_ = false;
    std::string loaded_name_;
    int state_ = -1;
    double time_ = 0;
    size_t entered_ = 0;  // how many of the current state's behaviours have heard enter
    // Bumped on every state change, so a callback that switches state stops the caller's loop.
    uint64_t generation_ = 0;
    std::vector<char> values_;  // per parameter: bool value or trigger set
    std::vector<std::vector<std::shared_ptr<StateBehaviour>>> behaviours_;
    std::set<std::string, std::less<>> reported_;
    bool tracked_ = false;  // in the AnimationSystem's list
    bool was_disabled_ = false;
    // Named handlers for button bindings and delayed calls.
    void play_state(const std::string& s) { play(s); }
    void set_bool_on(const std::string& n) { set_bool(n, true); }
    void set_bool_off(const std::string& n) { set_bool(n, false); }
};

}  // namespace zl
