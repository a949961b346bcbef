#pragma once
// Trucks that overtake from behind with a lane warning on the display, speed bumps in alternating
// lanes, and, where `hold` is set (the race against feri: the level file's "hold"), the opening
// hold before the race.
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/story/opening_hold.hpp"

namespace zulan {

class lvl_9 : public opening_hold {
  public:
    int timer_kamion = 0;                  // odds divisor for trucks
    int timer_Spawn = 0;                   // the latest odds draw, shared by both spawn routines
    int random_Spawn = 0;                  // odds divisor for speed bumps
    zl::TemplateRef camel;                 // the speed bump, tagged "bump speed"
    zl::TemplateRef car;                   // the truck: kamion and a rigid body
    zl::Ref<zl::GameObject> warrning_car;  // lane warning: child 0 upper lane, child 1 lower lane
    zl::Ref<zl::GameObject> point_spawn;   // where trucks and bumps are placed from; rides along
    bool isup = false;       // side of the next speed bump, flipped at every bump tick
    bool up_camion = false;  // side of the next truck, flipped at every truck tick
    float value_ = 0;        // vertical offset of the latest spawn, units
    // Heights of the upper and the lower lane below point_spawn, for bumps and for trucks: where
    // a spawn lands must be the lane whose sorting layer it gets ("1" upper, "3" lower).
    float bump_up = -2.5f, bump_down = -5;
    float truck_up = -0.35f, truck_down = -3.5f;
    bool hold = false;  // the race starts with the opening hold against the scene's feri

    void start() override;
    // Every 5 s: a draw against random_Spawn, then spawn_bumpspeed().
    zl::Routine spawn();
    // Every 7 s: a draw against timer_kamion, then Spawn_kamion().
    zl::Routine _Kamion();
    // 2 s after a truck: the warning goes out.
    zl::Routine timer_warrnings();
    // Flips the side; a bump only when the latest draw is 0.
    void spawn_bumpspeed();
    // Flips the side; a truck from 30 units behind at 20 units/s only when the latest draw is 0.
    void Spawn_kamion();
    static void describe(zl::Describe<lvl_9>& d);

  private:
    void warn(bool upper);
};

}  // namespace zulan
