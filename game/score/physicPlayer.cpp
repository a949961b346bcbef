#include "game/score/physicPlayer.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/level/story_rules.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan {

namespace {
// After a win the next level loads this long after the finish line, s.
constexpr double kNextLevelDelay = 3;
}  // namespace

void physicPlayer::start() {
    zl::World& w = world();
    // Taken before any gas can raise Speed; releasing the gas and reversing both return to it.
    normalSpeed = Speed;
    if (auto* gm = w.find_first<gamemanager2>()) game_manger = gm->ref<gamemanager2>();
    if (auto* s = w.find_first<sound_manager>()) sound = s->ref<sound_manager>();
    sceanindex = w.scenes().active_index();
    if (!rb)
        rb = object().get<zl::Rigidbody>() ? object().get<zl::Rigidbody>()->ref<zl::Rigidbody>()
                                           : zl::Ref<zl::Rigidbody>{};
    // Joints not named in the scene: the frame's two, the one holding the wheel further back
    // is the rear one.
    if (!backWheel || !frontWheel) {
        std::vector<zl::WheelJoint*> joints = object().get_all<zl::WheelJoint>();
        if (joints.size() == 2) {
            // With anchors at x -0.8 and 0.9 in that order, joints[0] is the rear one; swapped,
            // joints[1] is. Equal anchors keep the order found.
            bool first_behind = joints[0]->anchor.x <= joints[1]->anchor.x;
            backWheel = joints[first_behind ? 0 : 1]->ref<zl::WheelJoint>();
            frontWheel = joints[first_behind ? 1 : 0]->ref<zl::WheelJoint>();
        } else {
            zl::log::error("physicPlayer on \"{}\": needs its two wheel joints, found {}",
                           object().path(), joints.size());
        }
    }
    if (fule <= 0) {
        zl::log::error("physicPlayer on \"{}\": fule {} is not a tank duration, using 60",
                       object().path(), fule);
        fule = 60;
    }
}

void physicPlayer::update() {
    control_movment();
    if (auto* gm = game_manger.get()) gm->Target_bar();
}

void physicPlayer::control_movment() {
    float next = Speed;
    if (isgas_front || isgaz_back) {
        movement = Speed * -V;
        // Forward gas ramps the motor up to kMaxSpeedGain over the starting speed (without a
        // cap long gas ended in jumps no lean could land); reverse runs at the starting speed.
        next = movement < 0 ? std::min(Speed + kSpeedGrowth * world().time().delta(),
                                       normalSpeed + kMaxSpeedGain)
                            : normalSpeed;
    } else {
        movement = 0;
        next = normalSpeed;
    }
    Speed = next;
    rotation = (isrtation_front || isrotation_back) ? h : 0;
}

void physicPlayer::fixed_update() {
    Move_player();
}

void physicPlayer::Move_player() {
    for (auto* j : {backWheel.get(), frontWheel.get()}) {
        if (!j) continue;
        if (braking_)
            j->set_motor(true, 0, kFinishBrakeTorque);
        else if (movement != 0)
            j->set_motor(true, movement, kMaxMotorTorque);
        else
            j->set_use_motor(false);
    }
    // Forward tilt turns the frame clockwise (nose down), on the ground and in the air alike.
    if (auto* body = rb.get()) body->add_torque(rotationSpeed * -rotation * world().time().delta());
}

void physicPlayer::on_trigger_enter(zl::Collider& other) {
    zl::GameObject& o = other.object();
    if (o.tag == "fule") {
        // Frame and rider reach the can in the same step: the first one takes it.
        if (!other.enabled()) return;
        other.set_enabled(false);
        if (auto* gm = game_manger.get()) gm->Increacer_Petrol();
        world().destroy(o);
    } else if (o.tag == "endgame") {
        if (finished_) return;  // a second collider of the bike crossing the same line
        finished_ = true;
        if (auto* gm = game_manger.get()) gm->Win();
        other.set_enabled(false);
        // The camera stays on the bike and the bike brakes to a stop: the finish is seen, and
        // the bike stays clear of the finish panel. The hidden controls let go of gas and lean.
        btnrelise_gaz();
        btnrelise_rotation();
        braking_ = true;
        start_routine(next_scean(), "next_scean");
        if (auto* panel = world().find("Panel_move")) panel->set_active(false);
    }
}

void physicPlayer::on_collision_enter(const zl::Collision& c) {
    if (c.other_tag != "ground") return;
    auto* gm = game_manger.get();
    if (gm && gm->ispused) return;
    sound_manager* s = sound.get();
    float v = c.relative_velocity.length();
    if (v > kHitSound && s) s->play("collosion");
    zl::Random& r = world().random();
    // A hit at 9 plays only "collosion"; at 13 or exactly 15 it may add "akh", and above 15
    // "kamaram" instead. The draw comes before the sound check, so a random number is used up even
    // without a sound_manager.
    if (v > kHitAkh && v <= kHitKamaram) {
        if (r.range(1, 4) == 1 && s) s->play("akh");
    } else if (v > kHitKamaram) {
        if (r.range(1, 4) == 1 && s) s->play("kamaram");
    }
}

bool physicPlayer::is_score_level(const zl::World& w, int build_index) {
    const zl::SceneInfo* s = w.content().scene_by_index(build_index);
    return s && s->exists && s->name.starts_with("score_");
}

void physicPlayer::load_after_win(zl::World& w, int next_index, bool all_done) {
    // Past the last score level the build list holds other scenes (the widget demo): the
    // ride ends in the hub instead.
    if (all_done || !is_score_level(w, next_index))
        w.scenes().load("menu_scores");
    else
        w.scenes().load(next_index);
}

zl::Routine physicPlayer::next_scean() {
    co_await zl::wait(kNextLevelDelay);
    if (stay_) co_return;  // the player chose to ride it again or watch the replay
    zl::World& w = world();
    bool all_done = false;
    int next = note_win(all_done);
    load_after_win(w, next, all_done);
}

int physicPlayer::note_win(bool& all_done) {
    zl::ProgressStore& store = world().store();
    std::string won_key = "indexScean" + std::to_string(sceanindex);
    all_done = false;
    if (store.has(won_key)) return sceanindex + 1;
    int s = store.get_int("score_level") + 1;
    store.set_int("score_level", s);
    store.set_int(won_key, 0);
    // "score_level" starts at 1: past the build list's score levels, every one is won.
    all_done = s > story_rules::score_levels(world().content());
    return sceanindex + 1;
}

void physicPlayer::stay_for_retry() {
    if (!finished_ || stay_) return;
    stay_ = true;
    bool all_done = false;
    note_win(all_done);  // the win counts all the same
}

void physicPlayer::btndown_gaz_front() {
    V = 1;
    // The object's name is the sound's key both here and in btnrelise_gaz; the two must match for
    // the release to stop it.
    if (auto* s = sound.get()) s->play(object().name);
    if (auto* o = smoke.get()) o->set_active(true);
    isgas_front = true;
    isgaz_back = false;
}

// Clears both directions, so one release handler serves either gas button.
void physicPlayer::btnrelise_gaz() {
    V = 0;
    if (auto* s = sound.get()) s->Stop(object().name);
    if (auto* o = smoke.get()) o->set_active(false);
    isgas_front = false;
    isgaz_back = false;
}

void physicPlayer::btndown_gaz_back() {
    V = -1;
    isgas_front = false;
    isgaz_back = true;
}

void physicPlayer::btndown_rotation_front() {
    h = 1;
    isrtation_front = true;
    isrotation_back = false;
}

void physicPlayer::btndown_rotation_back() {
    h = -1;
    isrtation_front = false;
    isrotation_back = true;
}

void physicPlayer::btnrelise_rotation() {
    h = 0;
    isrtation_front = false;
    isrotation_back = false;
}

void physicPlayer::describe(zl::Describe<physicPlayer>& d) {
    d.field("Speed", &physicPlayer::Speed)
        .field("rotationSpeed", &physicPlayer::rotationSpeed)
        .field("backWheel", &physicPlayer::backWheel)
        .field("frontWheel", &physicPlayer::frontWheel)
        .field("rb", &physicPlayer::rb)
        .field("smoke", &physicPlayer::smoke)
        .field("fule", &physicPlayer::fule)
        .handler("btndown_gaz_front", &physicPlayer::btndown_gaz_front)
        .handler("btnrelise_gaz", &physicPlayer::btnrelise_gaz)
        .handler("btndown_gaz_back", &physicPlayer::btndown_gaz_back)
        .handler("btndown_rotation_front", &physicPlayer::btndown_rotation_front)
        .handler("btndown_rotation_back", &physicPlayer::btndown_rotation_back)
        .handler("btnrelise_rotation", &physicPlayer::btnrelise_rotation);
}

}  // namespace zulan
