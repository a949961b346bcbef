#pragma once
// A staged sequence written as data: cues at set times from the moment its object is first
// shown, each moving, turning, scaling, fading, swapping the picture of, showing or hiding one
// object of the scene. A cinematic ends by showing an object that carries nextscean_cinamtic.
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"
#include "engine/tween/easing.hpp"

namespace zulan {

struct cue {
    float at = 0;  // seconds from the start of the sequence
    zl::Ref<zl::GameObject> target;
    // "show", "hide", "move" (world position `to`), "move_local", "anchored" (UI position
    // `to`), "scale" (`to`), "rotate" (to `value` degrees), "spin" (by `value` degrees every
    // `duration`, for ever), "fade" (alpha `value` of its Image or Text), "sprite" (`sprite` on
    // its SpriteRenderer or Image)
    std::string action;
    zl::Vec2 to;
    float value = 0;
    std::string sprite;
    float duration = 0;
    zl::Ease ease = zl::Ease::InOutSine;
    static void describe(zl::RecordDescribe<cue>& d) {
        d.field("at", &cue::at)
            .field("target", &cue::target)
            .field("action", &cue::action)
            .field("to", &cue::to)
            .field("value", &cue::value)
            .field("sprite", &cue::sprite)
            .field("duration", &cue::duration)
            .field("ease", &cue::ease);
    }
};

class cinematic_cues : public zl::Behaviour {
  public:
    std::vector<cue> cues;

    void start() override;
    // Plays one cue now.
    void play(const cue& c);
    // When the last cue starts, from the start of the sequence.
    float length() const;

    void validate(const zl::ReadContext& ctx, const std::string& json_path) const override;
    static void describe(zl::Describe<cinematic_cues>& d);

  private:
    zl::Routine run();
};

}  // namespace zulan
