#include "game/ride/player.hpp"

#include <algorithm>
#include <string>
#include <tuple>

#include "engine/core/collider.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/tween/tween.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/kamion.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan {

namespace {

// A swipe must travel more than this many screen pixels in one frame to change lane.
constexpr float kSwipePixels = 15;
// What one press of the desktop arrow keys stands for: a one-frame swipe of this many pixels.
constexpr float kKeySwipePixels = 16;
// Camera offsets: pulled toward the rider during a wheelie, farther ahead otherwise.
constexpr zl::Vec2 kCamWheelie{1.23f, 0};
constexpr zl::Vec2 kCamRiding{2.22f, 0};
// Slow-down toward the starting speed once no wheelie is held, units/s^2.
constexpr float kDrift = 5;
// Collider width while wheelie 1 lifts the front, units.
constexpr float kWheelieWidth = 1.4f;
// Turbo: this much over Max_Speed, units/s; turbo and pin last this long, seconds.
constexpr float kTurboBoost = 10;
constexpr double kPickupSeconds = 5;
constexpr double kGameOverDelay = 1.2;

const RideEntry* ride_of(int motor) {
    return ride_entry(motor);
}

// A world without a store rides motor 0.
int saved_motor(zl::World& w) {
    return w.has_store() ? w.store().get_int("motor") : 0;
}

// Vector2.MoveTowards: a straight step of at most max_step, never past the target.
zl::Vec2 move_towards(zl::Vec2 from, zl::Vec2 to, float max_step) {
    zl::Vec2 d = to - from;
    float len = d.length();
    // The zero test matters when max_step is negative: it keeps the division below from being 0/0.
    if (len <= max_step || len == 0) return to;
    return from + d * (max_step / len);
}

// Share of the remaining gap to close this frame. A dt of 0.02 gives 0.06; from a third of a
// second up it is 1, so a long frame lands on the target instead of overshooting.
float lerp_fraction(float dt) {
    return std::clamp(3 * dt, 0.0f, 1.0f);
}

}  // namespace

void player::awake() {
    // The wheelie sound is played and stopped by the object's name, so this name must match an
    // entry of the sound_manager.
    if (const RideEntry* r = ride_of(saved_motor(world()))) object().name = std::string(r->object);
}

void player::start() {
    if (auto* a = object().get<zl::Animator>()) anim = a->ref<zl::Animator>();
    // The scene's starting speed becomes the base that update drifts back to and normal_speed_
    // restores.
    Min_speed = normal_speed;
    if (auto* o = world().find("Lent"))
        if (auto* img = o->get<zl::Image>()) lent = img->ref<zl::Image>();
    if (auto* s = world().find_first<sound_manager>()) sounds = s->ref<sound_manager>();
    if (auto* c = world().find_first<camera_Fallow>()) cam = c->ref<camera_Fallow>();
    if (auto* o = world().find("GameManager"))
        if (auto* g = o->get<Gamemanager>()) GM = g->ref<Gamemanager>();
    if (auto* sr = object().get_in_children<zl::SpriteRenderer>())
        sprite_render = sr->ref<zl::SpriteRenderer>();
    if (auto* box = object().get<zl::BoxCollider>()) {
        colider = box->ref<zl::BoxCollider>();
        // Kept so that releasing wheelie 1 can undo its wider box.
        origin_collider = box->size;
    }
    // The number, turned into text, is the sorting layer's name, which in_my_lane compares with
    // the layers of other objects.
    sortlayer = 4;
    if (sounds) sounds->play_dialog("startzulan" + std::to_string(world().random().range(1, 2)));
    apply_layer(std::to_string(sortlayer));
}

void player::fixed_update() {
    if (isfall) return;
    // Travel follows the object's own rotated x axis; at rotation 0 it is purely along world x.
    zl::Vec2 forward = zl::Vec2{1, 0}.rotated(object().rotation());
    object().translate(forward * (normal_speed * world().time().delta()));
}

void player::update() {
    float dt = world().time().delta();
    // After a fall nothing below runs: no steering, camera easing, lane glide or speed change.
    if (isfall) {
        if (auto* g = GM.get()) g->SpeedMeter_off();
        return;
    }

    // Look-ahead rays for the near miss, toward world right.
    rayup.reset();
    // Both hits are cleared and cast anew before any swipe is handled, so a reward is never judged
    // by a hit from an earlier frame.
    raydown.reset();
    if (world().has_physics()) {
        zl::Vec2 p = object().position();
        rayup = world().physics().raycast(p + offsetup, {1, 0}, rayhit);
        raydown = world().physics().raycast(p + offsetdown, {1, 0}, rayhit);
    }

    // Steering: only the first touch that did not land on a button, while one is down.
    std::vector<zl::Touch> touches = world().input().world_touches();
    if (!touches.empty()) {
        const zl::Touch& t = touches.front();
        // Ending the touch clears the latch that swipe sets, so a long drag changes one lane
        // rather than one per frame.
        if (t.phase == zl::TouchPhase::Ended || t.phase == zl::TouchPhase::Canceled) isUp = false;
        if (t.phase == zl::TouchPhase::Moved) swipe(t.delta.y);
    }
    // Desktop arrows and the controller's d-pad (or left stick): one frame of a finger moving
    // 16 px, then lifted.
    zl::Input& in = world().input();
    for (const auto& [key, pad, dy] : {std::tuple{"Up", "dpup", kKeySwipePixels},
                                       std::tuple{"Down", "dpdown", -kKeySwipePixels}}) {
        if (!in.key_down(key) && !in.pad_down(pad)) continue;
        // 16 passes swipe's strict test against 15. Clearing isUp afterwards lets the next press
        // count, as no touch will end to do it.
        swipe(dy);
        isUp = false;
    }
    // While riding the d-pad steers; on a paused ride it moves between the panel's buttons.
    Gamemanager* gm = GM.get();
    if (world().time().time_scale > 0 && !(gm && gm->paused)) in.pad_directions_claimed = true;

    if (auto* c = cam.get()) {
        zl::Vec2 target = movedcam ? kCamWheelie : kCamRiding;
        float t = lerp_fraction(dt);
        // For example, pressing a wheelie with offset x at 2.22 and dt 0.02 gives 2.22 + (1.23 -
        // 2.22) * 0.06, about 2.16; later frames close the rest ever more slowly.
        c->offset.x += (target.x - c->offset.x) * t;
        c->offset.y += (target.y - c->offset.y) * t;
        // camera_Fallow adds z to the camera's depth every frame, so a lasting z would keep moving
        // the camera; it is faded to 0.
        c->offset.z += (0 - c->offset.z) * t;
    }

    // Lane following: glide to the lane's height; x stays, z is 0.
    const RideEntry* ride = ride_of(saved_motor(world()));
    Gamemanager* g = GM.get();
    if (ride && g) {
        const std::vector<zl::Vec2>& lanes = ride->lanes == RideLanes::Kav       ? g->waypoints_kav
                                             : ride->lanes == RideLanes::Ride800 ? g->waypoints_800
                                                                                 : g->waypoints;
        // swipe bounds the index by the size of waypoints, but the list followed here may be
        // another one, so the index is checked again before use.
        if (indexWaypoint >= 0 && indexWaypoint < int(lanes.size())) {
            zl::Vec2 p = object().position();
            zl::Vec2 target{p.x, lanes[size_t(indexWaypoint)].y + ride->lane_y_offset};
            object().set_position(move_towards(p, target, speed_Move * dt), 0);
        } else if (!lane_reported_) {
            // One flag serves both errors, so a ride logs at most one of them, once, instead of
            // one per frame.
            lane_reported_ = true;
            zl::log::error("player: the lane array of {} has no lane {}; the ride stays put",
                           ride->object, indexWaypoint);
        }
    } else if (!ride && !lane_reported_) {
        lane_reported_ = true;
        zl::log::error("player: saved motor {} is no ride; lane following is off",
                       saved_motor(world()));
    }

    if (g) g->SpeedMeter_take();

    // Not clamped: a step may end past either bound, and the speed then waits there.
    if (increaceSpeed) {
        if (normal_speed <= Max_Speed) normal_speed += timehighSpeed * dt;
    } else if (normal_speed >= Min_speed) {
        // Extra turbo speed drains here too: 10 over Max_Speed at 5 units/s is gone after 2 s,
        // unless a wheelie is held.
        normal_speed -= kDrift * dt;
    }
}

// Changes lane by at most one step. A negative dy is down: a lower index, a higher layer number
// and a larger scale target; up is the reverse. From index 2 on layer 3, a swipe down leads to
// index 1 on layer 4.
void player::swipe(float dy) {
    if (dy < -kSwipePixels) {
        if (isUp) return;
        if (indexWaypoint > 0) {
            // Must come before the index and layer change: the car ahead is compared with the lane
            // being left, not the one being entered.
            reward_near_miss();
            --indexWaypoint;
            nudge_scale(scale_down + 0.2f);
            ++sortlayer;
        }
        // Set at the outermost lane as well, so a swipe that cannot move the rider is still used
        // up.
        isUp = true;
        apply_layer(std::to_string(sortlayer));
    } else if (dy > kSwipePixels && !isUp) {
        // Without a manager the count is 0, and the test below then refuses to move up from any
        // index of 0 or more.
        int lanes = GM ? int(GM->waypoints.size()) : 0;
        if (indexWaypoint < lanes - 1) {
            reward_near_miss();
            ++indexWaypoint;
            nudge_scale(scale_down - 0.2f);
            --sortlayer;
        }
        isUp = true;
        apply_layer(std::to_string(sortlayer));
    }
}

bool player::shift_lane(int step) {
    int lanes = GM ? int(GM->waypoints.size()) : 0;
    int to = indexWaypoint + (step > 0 ? 1 : -1);
    if (isfall || to < 0 || to >= lanes) return false;
    indexWaypoint = to;
    sortlayer = 4 - to;
    apply_layer(std::to_string(sortlayer));
    return true;
}

void player::reward_near_miss() {
    // One reward per lane change, however many rays see the car.
    if (!near_miss_ahead()) return;
    if (auto* g = GM.get()) g->Moee(object().position());
    // One of three equally likely values passes, so about one reward in three is voiced.
    if (world().random().range(0, 2) == 0 && sounds)
        sounds->play_dialog("moee" + std::to_string(world().random().range(1, 6)));
}

// Looks at both rays and accepts the first car or obstacle in the rider's current lane; a hit with
// another tag or in another lane does not stop the search.
bool player::near_miss_ahead() const {
    for (const auto* hit : {&rayup, &raydown}) {
        if (!*hit || !(*hit)->collider) continue;
        const zl::GameObject& o = (*hit)->collider->object();
        if (o.tag == "car" && in_my_lane(o, true)) return true;
        if (o.tag == "obstacle" && in_my_lane(o, false)) return true;
    }
    return false;
}

// Same sorting layer means same lane. search_children chooses whether the other object's sprite is
// sought through its children, as for cars, or on the object alone. A missing sprite on either
// side counts as another lane, so the contact is ignored.
bool player::in_my_lane(const zl::GameObject& other, bool search_children) const {
    const zl::SpriteRenderer* mine = sprite_render.get();
    if (!mine) return false;
    const zl::SpriteRenderer* theirs = search_children ? other.get_in_children<zl::SpriteRenderer>()
                                                       : other.get<zl::SpriteRenderer>();
    return theirs && theirs->sorting_layer == mine->sorting_layer;
}

void player::apply_layer(const std::string& layer) {
    // Starts at the children, so a renderer on the rider object itself keeps its layer.
    for (const auto& child : object().children())
        for (auto* sr : child->get_all_in_children<zl::SpriteRenderer>(true))
            sr->sorting_layer = layer;
}

void player::nudge_scale(float s) {
    // Called once per lane change, so the scale covers only part of the way: from 1 toward 1.2 at
    // dt 0.02 it reaches 1.012.
    float t = lerp_fraction(world().time().delta());
    zl::Vec2 old = object().local_scale();
    object().set_local_scale({zl::lerp(old.x, s, t), zl::lerp(old.y, s, t)});
}

void player::on_trigger_enter(zl::Collider& other) {
    zl::GameObject& o = other.object();
    const std::string& tag = o.tag;
    auto disable_box = [&o] {
        if (auto* box = o.get<zl::BoxCollider>()) box->set_enabled(false);
    };
    if (tag == "car") {
        if (isfall || !in_my_lane(o, true)) return;
        // A truck's body is a car to the rider; the truck is its parent.
        crash(o.parent() && o.parent()->get<kamion>() ? "truck" : "car");
        lose_goat();
        apply_layer("1");
        if (auto* c = o.get<car>()) c->speed = float(world().random().range(7, 10));
        if (anim) anim->set_trigger("fall");
        if (sounds) sounds->play_dialog("fall" + std::to_string(world().random().range(1, 8)));
    } else if (tag == "obstacle") {
        if (isfall || !in_my_lane(o, false)) return;
        crash("obstacle");
        lose_goat();
        apply_layer("Default");
        if (anim) anim->set_trigger("fall");
        if (sounds) sounds->play_dialog("fall" + std::to_string(world().random().range(1, 8)));
    } else if (tag == "fule") {
        if (!in_my_lane(o, false)) return;
        if (auto* g = GM.get()) g->Increacer_Petrol();
        if (sounds) sounds->play("petrol");
        if (auto* sp = world().find_first<spawnObjects>()) sp->numSpawnPetrol = 0;
        disable_box();
        zl::tween::scale(o, {2.5f, 2.5f}, 0.3f).ease(zl::Ease::InOutElastic);
        if (world().random().range(0, 3) == 0 && sounds) sounds->play_dialog("getpetrol");
        world().destroy(o, 0.3f);
    } else if (tag == "turbo") {
        if (!in_my_lane(o, false)) return;
        normal_speed = Max_Speed + kTurboBoost;
        start_routine(normal_speed_(), "normal_speed_");
        if (auto* g = GM.get()) g->turbo();
        disable_box();
    } else if (tag == "pin") {
        if (!in_my_lane(o, false)) return;
        normal_speed = 0;
        if (auto* g = GM.get()) g->effect_fallPlayer(object().position());
        set_enabled(false);
        start_routine(normal_speed_(), "normal_speed_");
        disable_box();
    } else if (tag == "bump speed") {
        // At the wheelie's top speed or past it (a wheelie ends a step above it, a turbo far
        // above); below it the rider rides over.
        if (normal_speed < Max_Speed) return;
        crash("bump");
        apply_layer("1");
        if (anim) anim->set_trigger("fall");
    }
}

void player::lose_goat() {
    // The goat runs off for good: the next ride is gazi.
    if (!world().has_store() || world().store().get_int("motor") != kGoatIndex) return;
    // Needs a catalogue entry at kGoatIndex, since its key is read directly.
    world().store().remove(ride_entry(kGoatIndex)->key);
    // update picks lanes by the saved motor, but crash has already set isfall, so this change does
    // not shift the fallen rider.
    world().store().set_int("motor", 0);
}

void player::crash(const char* cause) {
    isfall = true;
    fall_cause = cause;
    if (auto* g = GM.get()) g->effect_fallPlayer(object().position());
    start_routine(_gameover(), "_gameover");
    allsounds();
    if (sounds) sounds->play("accident");
}

// Shared part of the three wheelies; bool_name is the animator flag that the matching release must
// clear.
void player::wheelie_press(const char* bool_name) {
    movedcam = true;
    increaceSpeed = true;
    if (anim) anim->set_bool(bool_name, true);
    if (sounds) sounds->play(object().name);
}

void player::wheelie_release(const char* bool_name) {
    movedcam = false;
    increaceSpeed = false;
    if (anim) anim->set_bool(bool_name, false);
    if (sounds) sounds->Stop(object().name);
}

void player::btn_click_tak1() {
    if (isfall || isbreak) return;
    wheelie_press("tak1");
    // The front lifts: a longer box, same height.
    if (auto* box = colider.get()) box->set_size({kWheelieWidth, box->size.y});
}

void player::btn_click_tak2() {
    if (isfall || isbreak) return;
    wheelie_press("tak2");
}

void player::btn_click_tak3() {
    if (isfall || isbreak) return;
    wheelie_press("tak3");
}

// A release during a brake or after a fall is dropped, so the wheelie stays "held".
void player::btn_relise_tak1() {
    if (isfall || isbreak) return;
    wheelie_release("tak1");
    if (auto* box = colider.get()) box->set_size(origin_collider);
}

void player::btn_relise_tak2() {
    if (isfall || isbreak) return;
    wheelie_release("tak2");
}

void player::btn_relise_tak3() {
    if (isfall || isbreak) return;
    wheelie_release("tak3");
}

void player::_break() {
    if (isbreak || isfall) return;
    zl::Image* bar = lent.get();
    if (!bar) {
        zl::log::content_warning("brake-pad bar", "Lent");
        return;
    }
    if (bar->fill_amount >= 1) return;  // the pad is worn out for the rest of the level
    // With damage_break at 0.25, four brakes fill the bar to 1 and the test above refuses a fifth.
    // The clamp keeps uneven steps, such as 0.9 + 0.25, from passing 1.
    bar->fill_amount = zl::clamp01(bar->fill_amount + damage_break);
    if (anim) anim->set_trigger("break");
    if (sounds) sounds->play("break");
    // While this is set, further brakes and all wheelie presses and releases are refused.
    isbreak = true;
}

// Stops each source it finds as well as listing it. The member list is rebuilt on every call, and
// the caller gets a copy.
std::vector<zl::Ref<zl::AudioSource>> player::allsounds() {
    allAudioSources.clear();
    for (auto* s : world().find_all<zl::AudioSource>()) {
        allAudioSources.push_back(s->ref<zl::AudioSource>());
        s->stop();
    }
    return allAudioSources;
}

zl::Routine player::_gameover() {
    co_await zl::wait(kGameOverDelay);
    // The manager is fetched after the wait, since it may be gone by then.
    if (auto* g = GM.get()) g->game_over();
}

// Common end of turbo and pin: both last the same time and both return to the starting speed,
// whatever the speed was before the pickup.
zl::Routine player::normal_speed_() {
    co_await zl::wait(kPickupSeconds);
    set_enabled(true);
    normal_speed = Min_speed;
}

// Min_speed has no key here because start derives it from normal_speed.
void player::describe(zl::Describe<player>& d) {
    d.field("normal_speed", &player::normal_speed)
        .field("Max_Speed", &player::Max_Speed)
        .field("timehighSpeed", &player::timehighSpeed)
        .field("scale_down", &player::scale_down)
        .field("damage_break", &player::damage_break)
        .field("Petrol_use", &player::Petrol_use)
        .field("speed_Move", &player::speed_Move)
        .field("rayhit", &player::rayhit)
        .field("offsetup", &player::offsetup)
        .field("offsetdown", &player::offsetdown)
        .handler("btn_click_tak1", &player::btn_click_tak1)
        .handler("btn_click_tak2", &player::btn_click_tak2)
        .handler("btn_click_tak3", &player::btn_click_tak3)
        .handler("btn_relise_tak1", &player::btn_relise_tak1)
        .handler("btn_relise_tak2", &player::btn_relise_tak2)
        .handler("btn_relise_tak3", &player::btn_relise_tak3)
        .handler("_break", &player::_break);
}

}  // namespace zulan
