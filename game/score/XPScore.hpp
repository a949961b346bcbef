#pragma once
// On the score bike: pays one XP every 0.2 s of airtime (a ray 2 units down finds no ground),
// adds it to the saved "XP", pops the jump's count up in "XP_txt" and keeps the pause button
// off while the bike is in the air.
#include <optional>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"

namespace zulan {

class XPScore : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> txtxp;  // the jump-count text "XP_txt"
    zl::Ref<zl::GameObject> score;  // the XP total text "txt_score"
    bool fadin = false;             // the jump-count text has been sent away
    std::optional<zl::RaycastHit> hit;
    float countdown = 0;                        // seconds to the next tick
    std::vector<std::string> ground{"ground"};  // physics layers the ray sees
    zl::Ref<zl::AudioSource> sound;             // the airtime sound, on this object
    int xp = 0;                                 // XP of the current jump
    int scoree = 0;                             // saved XP total
    // The floating text "XP_land" (a move_text), if the scene has one: switched on at each
    // landing after a paying jump, reading "+<xp> امتیاز".
    zl::Ref<zl::GameObject> landtext;

    static constexpr float kRayLength = 2;
    static constexpr float kTickSeconds = 0.2f;

    void start() override;
    void update() override;
    void getxp();
    void FadeFinished();
    static void describe(zl::Describe<XPScore>& d);

  private:
    void set_pause_button(bool interactable);
    void show_landing();
    void show_total();
};

}  // namespace zulan
