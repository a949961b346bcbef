#pragma once
// A parked police car: on screen while the rider holds a wheelie, it calls a motor police unit.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class player;

class carpolice : public zl::Behaviour {
  public:
    zl::Ref<zl::SpriteRenderer> m_Renderer;  // first renderer on the car or below; gates everything
    zl::TemplateRef motorpolice;             // the motor police unit it calls
    zl::Ref<zulan::player> player;           // the rider behaviour
    bool iscreate = false;                   // the unit has been called

    void start() override;   // before the first frame
    void update() override;  // every frame
    // 2 s, then the "police" call
    zl::Routine playsound();
    static void describe(zl::Describe<carpolice>& d);
};

}  // namespace zulan
