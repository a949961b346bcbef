/*
 * Runs a chase in two loops: fixed_update moves the unit towards the rider's object, while update
 * works the siren, the warning icon, the catch attempt and the escape. They share speed, which
 * update refreshes while the unit is visible and the rider is up. start looks up the references
 * both loops use, and a scene without the icon or siren simply goes without them.
 */
#include "game/traffic/motorpolice.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/traffic/caught_by_police.hpp"

namespace zulan {

namespace {

// Accepts null and objects without an Image, so callers can pass uidetect.get() unchecked.
void tint(zl::GameObject* icon, zl::Color c) {
    if (!icon) return;
    if (auto* img = icon->get<zl::Image>()) img->color = c;
}

constexpr zl::Color kShown{1, 1, 1, 1};
constexpr zl::Color kHidden{0, 0, 0, 0};

}  // namespace

void motorpolice::start() {
    if (auto* r = object().get_in_children<zl::SpriteRenderer>())
        m_Renderer = r->ref<zl::SpriteRenderer>();
    if (auto* p = world().find_with_tag("Player", false)) player = p->ref();
    if (auto* icon = world().find("bg_W")) uidetect = icon->ref();
    if (auto* s = object().get<zl::AudioSource>()) sound = s->ref<zl::AudioSource>();
    // Qualified because the member called player hides the class name here.
    if (auto* p = world().find_first<zulan::player>()) S_player = p->ref<zulan::player>();
    if (auto* sm = world().find_first<sound_manager>()) sounds = sm->ref<sound_manager>();
    start_routine(playsound(), "playsound");
    if (sounds) sounds->play_dialog("warningpolice");
}

void motorpolice::update() {
    zulan::player* rider = S_player.get();
    const bool fallen = rider && rider->isfall;

    // Off screen the icon stands in for the unit; on screen it chases at two thirds of top speed.
    if (!(m_Renderer && m_Renderer->is_visible()) || fallen) {
        tint(uidetect.get(), kShown);
        if (sound) sound->stop();
    } else {
        // Off screen, speed keeps its last value; a Max_Speed of 30 gives 20.
        if (rider) speed = rider->Max_Speed / 1.5f;
        // Starts the siren only when silent, so it isn't restarted each frame.
        if (sound && !sound->is_playing()) sound->play();
        tint(uidetect.get(), kHidden);
    }

    zl::GameObject* target = player.get();
    if (!target || gone_) return;
    const float d = zl::distance(object().position(), target->position());
    Gamemanager* gm = world().find_first<Gamemanager>();

    caught_by_police::Catcher how;
    how.picture = caught_by_police::Picture::AmongHidden;
    how.sprite = sprit;
    how.voice = sounds.get();
    if (caught_by_police::attempt(world(), how, d, rider, *target, gm, isfinished) ==
        caught_by_police::Outcome::HadItsCatch)
        return;

    // The icon shrinks as the unit drops back: a hint of how close the rider is to losing it.
    float k = 0;
    // At 10 or nearer, and from 30 on, k stays 0 and the icon keeps its present scale.
    if (d > 10 && d < 15)
        k = 1;
    else if (d >= 15 && d < 25)
        k = 0.5f;
    else if (d >= 25 && d < 30)
        k = 0.4f;
    if (k > 0 && uidetect) {
        // Eases by a share of the remaining difference: a 0.02 s frame gives 0.06, taking scale 1
        // towards 0.5 to 0.97. The cap stops a frame longer than a third of a second from
        // overshooting.
        const float t = std::min(1.0f, 3 * world().time().delta());
        const zl::Vec2 s = uidetect->local_scale();
        uidetect->set_local_scale(s + (zl::Vec2{k, k} - s) * t);
    }

    if (d > 35) {
        // Must come after the tint at the top of update, which may have just shown the icon; it
        // would otherwise outlast the unit.
        tint(uidetect.get(), kHidden);
        if (gm) gm->run += 1;
        gone_ = true;
        world().destroy(object());
    }
}

void motorpolice::fixed_update() {
    zl::GameObject* target = player.get();
    if (!target) return;
    const zl::Vec2 from = object().position();
    const zl::Vec2 to = target->position();
    const zl::Vec2 gap = to - from;
    const float step = speed * world().time().delta();
    const float len = gap.length();
    // Lands exactly on the target when it is within one step, which avoids overshooting and, at
    // zero distance, dividing by zero. Otherwise a gap of 10 with a step of 0.4 covers 4% of the
    // way.
    const zl::Vec2 next = len <= step ? to : from + gap * (step / len);
    object().set_position(next, 0);

    const zulan::player* rider = S_player.get();
    // After a fall the unit still closes in, but its sorting layers stay as they were.
    if (rider && rider->isfall) return;
    // Drawn in the rider's lane, whichever lane that is.
    const auto* lane = target->get_in_children<zl::SpriteRenderer>();
    if (!lane) return;
    for (const auto& child : object().children())
        for (auto* sr : child->get_all_in_children<zl::SpriteRenderer>())
            sr->sorting_layer = lane->sorting_layer;
}

zl::Routine motorpolice::playsound() {
    // A 2-second beat for as long as the unit lives; the warning line is heard once, at start.
    for (;;) co_await zl::wait(2);
}

void motorpolice::describe(zl::Describe<motorpolice>& d) {
    d.field("speed", &motorpolice::speed).field("sprit", &motorpolice::sprit);
}

}  // namespace zulan
