#include "game/ride/coin_collostion.hpp"

#include <cmath>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/sound_manager.hpp"

namespace zulan {

namespace {

// Flight speed toward the coin icon, units per second.
constexpr float kFlySpeed = 40;
// The coin has arrived when it is this close to the icon in x and y, units.
constexpr float kArriveDistance = 0.5f;
// How long the sparkle stays, seconds.
constexpr float kSparkleSeconds = 1;
// One voice line per this many coins, on average.
constexpr int kVoiceOdds = 20;

}  // namespace

void coin_collostion::start() {
    if (zl::GameObject* icon = world().find("coin_BG")) target = icon->ref();
}

void coin_collostion::on_trigger_enter(zl::Collider& other) {
    // A coin already flying was counted; a second touch of the rider must not count it again.
    if (canmove) return;
    zl::GameObject& rider = other.object();
    if (rider.tag != "Player") return;
    auto* mine = object().get<zl::SpriteRenderer>();
    auto* theirs = rider.get_in_children<zl::SpriteRenderer>();
    if (!mine || !theirs || mine->sorting_layer != theirs->sorting_layer) return;  // other lane

    zl::World& w = world();
    sound_manager* sounds = w.find_first<sound_manager>();
    if (sounds) sounds->play("coin");
    if (auto* manager = w.find_first<Gamemanager>()) manager->manager_coin();
    int odds = w.random().range(0, kVoiceOdds - 1);
    int line = w.random().range(1, 2);
    if (odds == 0 && sounds) sounds->play_dialog("coin" + std::to_string(line));
    canmove = true;
}

void coin_collostion::update() {
    if (!canmove) return;
    zl::GameObject* icon = target.get();
    if (!icon) return;
    zl::GameObject& self = object();
    zl::Vec2 p = self.position();
    zl::Vec2 goal = zl::seen_world_position(*icon);
    float dx = goal.x - p.x, dy = goal.y - p.y;
    float dist = std::sqrt(dx * dx + dy * dy);
    float step = kFlySpeed * world().time().frame_delta;
    if (dist <= step || dist == 0)
        p = goal;
    else
        p = {p.x + dx / dist * step, p.y + dy / dist * step};
    self.set_position(p, 0);

    dx = goal.x - p.x;
    dy = goal.y - p.y;
    if (std::sqrt(dx * dx + dy * dy) >= kArriveDistance) return;
    zl::World& w = world();
    if (zl::GameObject* sparkle = w.spawn(effect_coin, p, 0)) w.destroy(*sparkle, kSparkleSeconds);
    if (auto* anim = icon->get<zl::Animator>()) anim->set_trigger("shake");
    canmove = false;
    w.destroy(self);
}

void coin_collostion::describe(zl::Describe<coin_collostion>& d) {
    d.field("effect_coin", &coin_collostion::effect_coin);
}

}  // namespace zulan
