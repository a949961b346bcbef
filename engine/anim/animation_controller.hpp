#pragma once
// Animation controllers as data: parameters, states with their sprite clips, transitions and
// clip events. The file format is described in content/animations/README.md.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"

namespace zl {

using json = nlohmann::json;

enum class AnimParamKind { Bool, Trigger };

struct AnimParam {
    std::string name;
    AnimParamKind kind = AnimParamKind::Bool;
    bool default_value = false;
};

// A run of sprite frames. starts[i] is when frame i begins, in clip seconds.
struct AnimClip {
    // The child (a path below the animator's object) whose sprite the clip sets; empty: the
    // animator's own object. "{label}" in a frame name is that object's sprite-variant label.
    std::string target;
    std::vector<std::string> sprites;
    std::vector<double> starts;
    double length = 0;  // seconds
    bool loop = true;
    // The frame shown at a clip time (time keeps growing past the length; a loop wraps).
    int frame_at(double t) const;
};

struct AnimEvent {
    double time = 0;  // clip seconds, inside [0, length]
    std::string handler;
    HandlerArg arg;
};

struct AnimBehaviourEntry {
    std::string type;
    json params;  // the entry as written, for the behaviour's configure()
};

struct AnimState {
    std::string name;
    AnimClip clip;
    std::vector<AnimClip> tracks;  // more sprites that change with the state, on other children
    float speed = 1;
    std::vector<AnimEvent> events;
    std::vector<AnimBehaviourEntry> behaviours;
};

struct AnimCondition {
    int param = -1;
    bool value = true;  // a bool must equal it; a trigger must be set
};

struct AnimTransition {
    static constexpr int kAny = -1;
    int from = kAny;
    int to = 0;
    std::vector<AnimCondition> conditions;
    // Normalised clip time to wait for (1 = the clip's end); negative: no wait.
    float exit_time = -1;
    float duration = 0;  // read but unused: states switch at once, no blending of sprites
};

struct AnimationController {
    std::string name;
    std::vector<AnimParam> params;
    std::vector<AnimState> states;
    int default_state = 0;
    std::vector<AnimTransition> transitions;

    int state_index(std::string_view n) const;
    int param_index(std::string_view n) const;
};

// Reads a controller; every problem is collected as "file: /json/path: message" and what could
// be read is kept. nullptr when nothing usable is left (no states).
std::shared_ptr<const AnimationController> parse_animation_controller(
    const json& j, const std::string& name, const std::string& file,
    std::vector<std::string>& errors);

// Controllers by name, each read once: from memory (tests, tools) or from
// <content root>/animations/<name>.json. A controller that fails to load is remembered as missing
// and its error logged once.
class ControllerLibrary {
  public:
    void set_root(std::filesystem::path content_root) { root_ = std::move(content_root); }
    const std::filesystem::path& root() const { return root_; }

    // nullptr if the controller is missing or unusable (logged the first time).
    std::shared_ptr<const AnimationController> get(const std::string& name);
    // Parses and keeps a controller under a name, replacing one loaded before. Errors are logged;
    // false if nothing usable was read.
    bool add(const std::string& name, const json& j);
    void clear() { cache_.clear(); }

  private:
    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<const AnimationController>, std::less<>> cache_;
};

}  // namespace zl
