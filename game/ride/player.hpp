#pragma once
// The story-mode rider on the spawned ride: forward motion, lane changes by swipe, wheelies, brake,
// near misses and the camera offset; its trigger contacts decide crashes and pickups.
// Lanes are sorting layers "4" (nearest) to "1" (farthest).
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class sound_manager;
class camera_Fallow;
class Gamemanager;

class player : public zl::Behaviour {
  public:
    float normal_speed =
        0;                // current forward speed, units/s; the scene value is the starting speed
    float Max_Speed = 0;  // speed a wheelie accelerates up to, units/s
    float timehighSpeed = 0;  // acceleration while a wheelie is held, units/s^2
    float scale_down = 0;     // base scale that lane changes nudge around
    float damage_break = 0;   // wear each brake adds to the Lent bar, share of a full bar
    float Petrol_use = 0;     // seconds a full fuel bar lasts
    bool isfall = false;      // crashed or caught; never cleared within the level
    // What ended the ride when isfall was set: "car", "truck", "obstacle", "bump", "police" or
    // "gangster" (for the tools that report a lost ride); null while riding.
    const char* fall_cause = nullptr;
    bool isbreak = false;        // a brake is in progress
    float speed_Move = 0;        // vertical glide speed toward the lane waypoint, units/s
    float rayhit = 0;            // length of both look-ahead rays, units
    zl::Vec2 offsetup;           // start of the upper look-ahead ray, relative to the ride
    zl::Vec2 offsetdown;         // start of the lower look-ahead ray, relative to the ride
    zl::Ref<zl::Animator> anim;  // the ride's own state machine
    bool isUp = false;           // this touch already changed lane
    float Min_speed = 0;         // starting speed copied at start; floor of the slow-down, units/s
    zl::Ref<zl::Image> lent;     // brake-pad wear bar "Lent", fill 0..1
    zl::Ref<sound_manager> sounds;  // the scene's sound manager
    zl::Ref<camera_Fallow> cam;     // the following camera whose offset the rider steers
    bool movedcam = false;          // a wheelie is held: selects the camera offset
    zl::Ref<Gamemanager> GM;        // the level manager on "GameManager"
    zl::Ref<zl::SpriteRenderer>
        sprite_render;  // first sprite in the ride's hierarchy; its layer is the rider's lane
    std::vector<zl::Ref<zl::AudioSource>> allAudioSources;  // sources found by the last allsounds
    zl::Vec2 origin_collider;                               // box collider size at start, units
    zl::Ref<zl::BoxCollider> colider;                       // the ride's own trigger box
    int indexWaypoint = 0;                  // lane index: 0 nearest, larger is farther
    int sortlayer = 4;                      // lane sorting-layer number, always 4 - indexWaypoint
    bool increaceSpeed = false;             // a wheelie is held: accelerate
    std::optional<zl::RaycastHit> rayup;    // this frame's hit of the upper ray
    std::optional<zl::RaycastHit> raydown;  // this frame's hit of the lower ray

    void awake() override;                                // object created
    void start() override;                                // before the first frame
    void fixed_update() override;                         // every physics step
    void update() override;                               // every frame
    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    // wheelie 1 pressed; also widens the box collider
    void btn_click_tak1();
    // wheelie 2 pressed
    void btn_click_tak2();
    // wheelie 3 pressed
    void btn_click_tak3();
    // wheelie 1 released; gives the box collider its size back
    void btn_relise_tak1();
    // wheelie 2 released
    void btn_relise_tak2();
    // wheelie 3 released
    void btn_relise_tak3();
    // brake, while the brake pad is not worn out
    void _break();
    // stops every audio source in the scene and returns them
    std::vector<zl::Ref<zl::AudioSource>> allsounds();
    // 1.2 s after a crash, asks the level manager for the game-over panel
    zl::Routine _gameover();
    // 5 s after a turbo or a pin, re-enables the rider at its starting speed
    zl::Routine normal_speed_();
    // This frame's look-ahead rays see a car or an obstacle in the rider's own lane: a lane
    // change now is a near miss.
    bool near_miss_ahead() const;
    // Thrown one lane without a swipe (oil on the road): +1 farther, -1 nearer; false at the
    // road's edge in that direction.
    bool shift_lane(int step);
    static void describe(zl::Describe<player>& d);

  private:
    // One vertical swipe of dy screen pixels (y up) of the steering touch.
    void swipe(float dy);
    // Near-miss test and reward, with this frame's rays, before the lane changes.
    void reward_near_miss();
    // Sets every sprite under each direct child of the ride to the layer; the ride object's own
    // renderer is left alone.
    void apply_layer(const std::string& layer);
    // Moves the scale one step toward (s, s).
    void nudge_scale(float s);
    // The other object's renderer carries the rider's lane layer: the first renderer in its
    // hierarchy, or only its own.
    bool in_my_lane(const zl::GameObject& other, bool search_children) const;
    // Crash: fallen, effect, game-over countdown, every sound stopped, "accident".
    void crash(const char* cause);
    // A crash on the goat loses it from the garage.
    void lose_goat();
    void wheelie_press(const char* bool_name);
    void wheelie_release(const char* bool_name);
    // Whether the ride already said it follows no lane (a bad "motor" or a short lane array).
    bool lane_reported_ = false;
};

}  // namespace zulan
