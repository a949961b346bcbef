#pragma once
// The motor police unit: chases the rider by the police chase rules.
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class sound_manager;
class player;

class motorpolice : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> player;    // the rider's object, tag "Player"
    float speed = 0;                   // chase speed, units/s; Max_Speed / 1.5 once seen on screen
    bool isfinished = false;           // caught the rider
    zl::Ref<zl::GameObject> uidetect;  // police warning icon "bg_W"
    zl::Ref<zl::SpriteRenderer> m_Renderer;  // first renderer on the unit or below
    zl::Ref<zl::AudioSource> sound;          // the siren on this object
    std::string sprit;                       // sprite shown in "bg_fall" on a catch
    zl::Ref<sound_manager> sounds;           // the scene's sound manager
    zl::Ref<zulan::player> S_player;         // the rider behaviour

    void start() override;         // before the first frame
    void update() override;        // every frame
    void fixed_update() override;  // every physics step
    // every 2 s while the unit exists
    zl::Routine playsound();
    static void describe(zl::Describe<motorpolice>& d);

  private:
    bool gone_ = false;  // escaped: counted once, removed at the end of the frame
};

}  // namespace zulan
