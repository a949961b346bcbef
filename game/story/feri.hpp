#pragma once
// A rival that swaps between an upper and a lower lane whenever it meets traffic or an obstacle,
// and drops a box behind it now and then.
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

class feri : public zl::Behaviour {
  public:
    float speed = 0;                      // forward speed, units/s
    float pos_up = 0, pos_down = 0;       // heights of the upper and the lower lane
    float scale_up = 1, scale_down = 1;   // the rival's scale in each lane
    zl::Ref<zl::Animator> anim;           // the rival's own state machine
    zl::TemplateRef box_;                 // the box it drops
    bool isUp = false;                    // riding in the upper lane (sorting layer "1", else "3")
    zl::Ref<zl::GameObject> pins;         // the last dropped box
    zl::Ref<zl::AudioSource> sound_feri;  // its drop sound, on its own object

    void start() override;
    void update() override;
    void fixed_update() override;
    void on_trigger_enter(zl::Collider& other) override;
    // Every 5 s, one chance in five to drop a box; runs for the rival's whole life.
    zl::Routine attack();
    static void describe(zl::Describe<feri>& d);
};

}  // namespace zulan
