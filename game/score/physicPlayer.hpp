#pragma once
// The score-mode bike: a frame body on two wheel joints. Gas drives both wheel motors, tilt turns
// the frame; it reports fuel pickups and the finish to gamemanager2, plays crash lines on hard
// ground hits, and after a win moves on to the next score level (raising "score_level" on the
// first win of each level).
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/physics/physics_scene.hpp"

namespace zulan {

class gamemanager2;
class sound_manager;

class physicPlayer : public zl::Behaviour {
  public:
    // Motor speed while gas is held, degrees of wheel rotation per second; forward gas grows it.
    float Speed = 2500;
    float rotationSpeed = 0;  // tilt torque factor, N*m per unit of tilt (times the step, s)
    zl::Ref<zl::WheelJoint> backWheel;
    zl::Ref<zl::WheelJoint> frontWheel;
    zl::Ref<zl::Rigidbody> rb;  // the frame's body, which takes the tilt torque
    float movement = 0;         // motor command: negative forward, positive backward, 0 free wheels
    float V = 0;                // gas: 1 forward, -1 reverse, 0 none
    float h = 0;                // tilt: 1 forward (nose down), -1 back (nose up), 0 none
    float rotation = 0;         // tilt command this frame
    float normalSpeed = 0;      // Speed when the bike started
    zl::Ref<gamemanager2> game_manger;
    zl::Ref<zl::GameObject> smoke;  // exhaust smoke, shown while forward gas is held
    int sceanindex = 0;             // build index of this level
    int fule = 60;                  // seconds a full tank lasts (read by gamemanager2)
    zl::Ref<sound_manager> sound;
    bool isgas_front = false;
    bool isgaz_back = false;
    bool isrtation_front = false;
    bool isrotation_back = false;

    // Hard-hit thresholds on the contact's relative speed, units/s.
    static constexpr float kHitSound = 8;
    static constexpr float kHitAkh = 12;
    static constexpr float kHitKamaram = 15;
    static constexpr float kMaxMotorTorque = 10000;
    static constexpr float kSpeedGrowth = 100;   // degrees/s gained per second of forward gas
    static constexpr float kMaxSpeedGain = 400;  // at most this over the starting Speed
    // Past the finish the motors hold the wheels with this torque, N*m: a firm, not a locking,
    // brake, so the bike stops within a few units without going over the bars.
    static constexpr float kFinishBrakeTorque = 30;

    void start() override;
    void update() override;
    void fixed_update() override;
    void on_trigger_enter(zl::Collider& other) override;
    void on_collision_enter(const zl::Collision& c) override;

    void btndown_gaz_front();
    void btnrelise_gaz();
    void btndown_gaz_back();
    void btndown_rotation_front();
    void btndown_rotation_back();
    void btnrelise_rotation();
    static void describe(zl::Describe<physicPlayer>& d);
    // After the finish: the next level is not loaded (the finish panel's retry or replay);
    // the win is noted at once.
    void stay_for_retry();
    bool finished() const { return finished_; }
    // A score level sits at this build index.
    static bool is_score_level(const zl::World& w, int build_index);

  private:
    void control_movment();
    void Move_player();
    zl::Routine next_scean();
    static void load_after_win(zl::World& w, int next_index, bool all_done);
    // Notes a win ("score_level" on the first one); the build index that follows.
    int note_win(bool& all_done);
    bool finished_ = false;
    bool stay_ = false;
    bool braking_ = false;  // past the finish: the wheels held still
};

}  // namespace zulan
