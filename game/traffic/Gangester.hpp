#pragma once
// The gangster chaser: a shorter give-up distance than the police and no escape count.
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class player;

class Gangester : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> player;    // the rider's object, tag "Player"
    float speed = 0;                   // chase speed, units/s; Max_Speed / 1.7 once seen on screen
    bool isfinished = false;           // caught the rider
    zl::Ref<zl::GameObject> uidetect;  // gangster warning icon "bg_G"
    zl::Ref<zl::SpriteRenderer> m_Renderer;  // first renderer on the gangster or below
    zl::Ref<zulan::player> S_player;         // the rider behaviour

    void start() override;         // before the first frame
    void update() override;        // every frame
    void fixed_update() override;  // every physics step
    static void describe(zl::Describe<Gangester>& d);

  private:
    bool gone_ = false;  // gave up: removed at the end of the frame
};

}  // namespace zulan
