#pragma once
// A police car in traffic: drives like a car until the rider passes it at full speed, then chases.
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class spawnObjects;
class sound_manager;
class player;

class vvv : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::SpriteRenderer>>
        sprite_rendere;         // sprites under the last child; the first one's layer is the lane
    float speed = 8;            // forward speed in traffic, units/s
    int index_Pos = 0;          // lane index into the spawner's points
    zl::Ref<spawnObjects> SP;   // the scene's spawner
    bool followplayer = false;  // chasing the rider
    zl::Ref<zl::GameObject> player;          // the rider's object, tag "Player"
    zl::Ref<zl::GameObject> uidetect;        // police warning icon "bg_W"
    zl::Ref<zl::SpriteRenderer> m_Renderer;  // first renderer on the car or below; on screen or not
    std::string sprit;                       // sprite shown in "bg_fall" on a catch
    zl::Ref<zl::AudioSource> sound;          // the siren on this object
    bool isfinished = false;                 // caught the rider
    zl::Ref<sound_manager> sounds;           // the scene's sound manager
    float countdown = 1;              // s left to spend behind a full-speed rider before chasing
    zl::Ref<zulan::player> S_player;  // the rider behaviour

    void start() override;                                // before the first frame
    void update() override;                               // every frame
    void fixed_update() override;                         // every physics step
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<vvv>& d);

  private:
    // One physics step of the police chase rules at the chase speed.
    void chase(float dt);
    bool escaped_ = false;  // removal requested: the escape counts once
};

}  // namespace zulan
