/*
 * Drives a traffic car until the rider has spent enough full-speed time ahead of it, then turns it
 * into a chaser. start() looks up the scene references once; each may stay empty, so later code
 * tests them. update() handles the sideways glide and the countdown that sets followplayer, and
 * fixed_update() reads that flag to choose between driving straight and chase(). Nothing here sets
 * the flag back, so a chase ends with a catch or with the car's removal.
 */
#include "game/traffic/vvv.hpp"

#include <algorithm>

#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/caught_by_police.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan {

namespace {

constexpr float kTrafficSpeed = 8;  // units/s while it drives in its lane
constexpr float kChaseSpeed = 13;   // units/s once it chases the rider
constexpr float kEscapeDistance = 35;
// The warning icon eases to its size by this share of the gap per second.
constexpr float kIconEase = 3;

// Steps along the straight line to the target and lands exactly on it once it is within reach. At
// 13 units/s and a 0.02 s step the reach is 0.26, so a gap of 0.2 ends on the target instead of
// overshooting.
zl::Vec2 move_towards(zl::Vec2 from, zl::Vec2 to, float max_step) {
    zl::Vec2 d = to - from;
    float len = d.length();
    if (len <= max_step || len == 0) return to;
    return from + d * (max_step / len);
}

void set_icon_color(zl::GameObject* icon, zl::Color c) {
    if (!icon) return;
    if (auto* img = icon->get<zl::Image>()) img->color = c;
}

}  // namespace

void vvv::start() {
    speed = kTrafficSpeed;
    countdown = 1;
    zl::GameObject& o = object();
    // The parent's name is the lane's layer name: it sets the physics layer here and the drawing
    // layer below.
    if (o.parent()) car::set_physics_layer(o, o.parent()->name);
    if (auto* a = o.get<zl::AudioSource>()) sound = a->ref<zl::AudioSource>();
    if (auto* r = o.get_in_children<zl::SpriteRenderer>())
        m_Renderer = r->ref<zl::SpriteRenderer>();
    if (auto* icon = world().find("bg_W")) uidetect = icon->ref();
    if (auto* sp = world().find_first<spawnObjects>()) SP = sp->ref<spawnObjects>();
    if (auto* p = world().find_with_tag("Player", false)) player = p->ref();
    if (auto* s = world().find_first<sound_manager>()) sounds = s->ref<sound_manager>();
    if (auto* p = world().find_first<zulan::player>()) S_player = p->ref<zulan::player>();
    if (o.parent()) sprite_rendere = car::paint_children(o, o.parent()->name);
}

void vvv::update() {
    float dt = world().time().delta();
    // The glide stops once chasing, because chase() then sets the whole position itself.
    if (!followplayer) car::glide_to_lane(object(), SP.get(), index_Pos, dt);
    zl::GameObject* rider = player.get();
    zulan::player* p = S_player.get();
    if (!rider || !p) return;
    // Time spent behind a rider at full speed (at or past the wheelie's top, turbo too) adds up
    // over separate moments; it never resets.
    if (object().position().x < rider->position().x && p->normal_speed >= p->Max_Speed) {
        // Starting from 1, half a second behind now and half a second later together start the
        // chase.
        countdown -= dt;
        if (countdown <= 0) followplayer = true;
    }
}

void vvv::fixed_update() {
    float dt = world().time().delta();
    if (!followplayer) {
        // Forward is the car's own x axis, so a car turned half round drives towards negative x.
        zl::Vec2 forward = zl::Vec2{1, 0}.rotated(object().rotation());
        object().translate(forward * (speed * dt));
        return;
    }
    chase(dt);
}

// The move comes first, so the catch, the icon size and the escape below all use the distance
// after this step.
void vvv::chase(float dt) {
    zl::GameObject* rider = player.get();
    if (!rider || escaped_) return;
    zl::GameObject& o = object();
    zulan::player* p = S_player.get();
    o.set_position(move_towards(o.position(), rider->position(), kChaseSpeed * dt), 0);

    // Always drawn in the rider's lane.
    if (auto* rs = rider->get_in_children<zl::SpriteRenderer>())
        car::paint_children(o, rs->sorting_layer);

    zl::GameObject* icon = uidetect.get();
    // A fallen rider counts like an off-screen chaser: the siren stops and the icon shows, even
    // with the car in view.
    bool fallen = p && p->isfall;
    zl::AudioSource* siren = sound.get();
    if (!(m_Renderer && m_Renderer->is_visible()) || fallen) {
        // The icon marks a chaser that is off screen.
        set_icon_color(icon, {1, 1, 1, 1});
        if (siren) siren->stop();
    } else {
        // Asking first keeps the siren from starting over on every physics step.
        if (siren && !siren->is_playing()) siren->play();
        set_icon_color(icon, {0, 0, 0, 0});
    }

    zl::Vec2 gap = rider->position() - o.position();
    float d = gap.length();
    Gamemanager* gm = world().find_first<Gamemanager>();
    caught_by_police::Catcher how;
    how.victory = caught_by_police::VictoryShown::ByOwnFlag;
    how.picture = caught_by_police::Picture::AmongShown;
    how.sprite = sprit;
    how.voice = sounds.get();
    // A step that reports HadItsCatch ends here, so it can't also count as an escape.
    if (caught_by_police::attempt(world(), how, d, p, *rider, gm, isfinished) ==
        caught_by_police::Outcome::HadItsCatch)
        return;

    if (icon) {
        // The icon's target size drops with distance: 1 at 12 units, 0.5 at 20, 0.4 at 27. At 10
        // or less, or from 30 on, k stays 0 and the icon keeps its size.
        float k = 0;
        if (d > 10 && d < 15)
            k = 1;
        else if (d >= 15 && d < 25)
            k = 0.5f;
        else if (d >= 25 && d < 30)
            k = 0.4f;
        if (k > 0) {
            // With a 0.02 s step t is 0.06, so a size of 0.5 heading for 1 becomes 0.53. The cap
            // at 1 stops a long step from overshooting.
            float t = std::min(1.0f, kIconEase * dt);
            zl::Vec2 s = icon->local_scale();
            icon->set_local_scale({s.x + (k - s.x) * t, s.y + (k - s.y) * t});
        }
    }

    // The icon is cleared here because no later chase step of this car will do it.
    if (d > kEscapeDistance) {
        set_icon_color(icon, {0, 0, 0, 0});
        if (gm) ++gm->run;
        escaped_ = true;
        world().destroy(o);
    }
}

void vvv::on_trigger_enter(zl::Collider& other) {
    if (followplayer) return;  // a chaser ignores lanes
    car::dodge(object(), other.object(), index_Pos, sprite_rendere);
}

void vvv::describe(zl::Describe<vvv>& d) {
    d.field("sprit", &vvv::sprit);
}

}  // namespace zulan
