/*
 * Chases the rider in a straight line, ending the ride when close enough or giving up when left
 * far behind. Each physics step moves first, then copies the rider's lane layer, tries the catch
 * and last handles the warning icon and the give-up, so these distance tests use the position just
 * reached. The frame update only sets the speed for later steps.
 */
#include "game/traffic/Gangester.hpp"

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/caught_by_police.hpp"

namespace zulan {

namespace {

void tint(zl::GameObject* icon, zl::Color c) {
    if (!icon) return;
    if (auto* img = icon->get<zl::Image>()) img->color = c;
}

}  // namespace

void Gangester::start() {
    if (auto* r = object().get_in_children<zl::SpriteRenderer>())
        m_Renderer = r->ref<zl::SpriteRenderer>();
    if (auto* p = world().find_with_tag("Player", false)) player = p->ref();
    if (auto* icon = world().find("bg_G")) uidetect = icon->ref();
    if (auto* p = world().find_first<zulan::player>()) S_player = p->ref<zulan::player>();
}

void Gangester::update() {
    // Slower than the police once in view: a rider keeping up a fair pace shakes it off.
    if (m_Renderer && m_Renderer->is_visible() && S_player) speed = S_player->Max_Speed / 1.7f;
}

void Gangester::fixed_update() {
    zl::GameObject* target = player.get();
    if (!target || gone_) return;
    zulan::player* rider = S_player.get();

    const zl::Vec2 from = object().position();
    const zl::Vec2 gap = target->position() - from;
    const float step = speed * world().time().delta();
    const float len = gap.length();
    // A gap no longer than one step is closed exactly, which prevents overshooting and keeps a
    // zero gap out of the division.
    object().set_position(len <= step ? target->position() : from + gap * (step / len), 0);

    // Once the rider has fallen, the sprites keep the layer they last copied.
    if (!(rider && rider->isfall)) {
        if (const auto* lane = target->get_in_children<zl::SpriteRenderer>())
            for (const auto& child : object().children())
                for (auto* sr : child->get_all_in_children<zl::SpriteRenderer>())
                    sr->sorting_layer = lane->sorting_layer;
    }

    const float d = zl::distance(object().position(), target->position());
    Gamemanager* gm = world().find_first<Gamemanager>();
    // No catch picture and no voice line: the rider's own fall shows it.
    caught_by_police::Catcher how;
    how.fall_trigger = true;
    how.cause = "gangster";
    if (caught_by_police::attempt(world(), how, d, rider, *target, gm, isfinished) ==
        caught_by_police::Outcome::HadItsCatch)
        return;

    // Only a gangster far behind shows its icon; the icon keeps its size.
    tint(uidetect.get(), d > 10 ? zl::Color{1, 1, 1, 1} : zl::Color{0, 0, 0, 0});

    // The icon is cleared here because no later step will tint it: gone_ ends fixed_update early
    // until the object is removed.
    if (d > 25) {
        tint(uidetect.get(), {0, 0, 0, 0});
        gone_ = true;
        world().destroy(object());
    }
}

void Gangester::describe(zl::Describe<Gangester>& d) {
    d.field("speed", &Gangester::speed);
}

}  // namespace zulan
