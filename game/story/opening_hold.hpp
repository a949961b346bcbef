#pragma once
// The 3-second start of a race: every sound stops, the script's own sound (the countdown) plays,
// the rider, the level manager and the rival stand still and the riding controls are hidden; then
// they all go, the start light goes out and the race music starts. Traffic already on the road
// keeps moving meanwhile. The base of boss_gholam, lvl5 and lvl_9.
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

class Gamemanager;

class opening_hold : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> panel_move;   // riding controls, hidden during the hold
    zl::Ref<zl::GameObject> traficlight;  // start light, shown by the scene, hidden at the go
    zl::Ref<Gamemanager> GM;              // the level manager on "GameManager"
    std::vector<zl::Ref<zl::AudioSource>> allAudioSources;  // every source at the level start

    // Stops every audio source in the scene and keeps the list.
    void allsounds();
    // Waits the hold out, then active_scripts().
    zl::Routine Start_match();
    // The go: rider, level manager and rival on, controls shown, light off, music.
    void active_scripts();

    // Fields of the four, for the describe() of each script.
    template <class C>
    static void describe_hold(zl::Describe<C>& d) {
        d.field("panel_move", &opening_hold::panel_move)
            .field("traficlight", &opening_hold::traficlight);
    }

  protected:
    // The level manager of the object named "GameManager".
    void find_level_manager();
    // Runs the whole hold against that rival (which may be missing: the rest still holds).
    void begin_hold(zl::Behaviour* rival);

  private:
    zl::Ref<zl::Behaviour> rival_;
};

}  // namespace zulan
