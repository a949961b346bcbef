/*
 * Decides whether a chaser catches the rider and, if so, ends the ride in a fixed order. The tests
 * come first and change nothing. After them the fall is recorded on the rider, the level manager
 * is told, and picture and voice follow as the Catcher asks. The caller owns the isfinished flag,
 * which limits each chaser to one catch.
 */
#include "game/traffic/caught_by_police.hpp"

#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"

namespace zulan {

namespace {

// Without a manager or a panel the victory counts as not shown, so a catch stays possible.
bool victory_shown(const Gamemanager* gm, caught_by_police::VictoryShown by) {
    if (!gm || !gm->victory_panel) return false;
    return by == caught_by_police::VictoryShown::ByOwnFlag
               ? gm->victory_panel->active_self()
               : gm->victory_panel->active_in_hierarchy();
}

void show_picture(zl::World& w, caught_by_police::Picture where, std::string_view sprite) {
    zl::GameObject* fall = nullptr;
    switch (where) {
        case caught_by_police::Picture::None:
            return;
        case caught_by_police::Picture::AmongShown:
            fall = w.find("bg_fall");
            break;
        case caught_by_police::Picture::AmongHidden:
            fall = w.find_including_inactive("bg_fall");
            break;
    }
    if (fall)
        if (auto* img = fall->get<zl::Image>()) img->sprite = sprite;
}

}  // namespace

caught_by_police::Outcome caught_by_police::attempt(zl::World& w, const Catcher& how, float d,
                                                    player* rider, zl::GameObject& rider_object,
                                                    Gamemanager* gm, bool& isfinished) {
    if (!(d < kReach && rider && !rider->isfall && !victory_shown(gm, how.victory)))
        return Outcome::Free;
    // Tested after the Free conditions, so a chaser with a catch behind it still gets Free when
    // the rider is down or out of reach.
    if (isfinished) return Outcome::HadItsCatch;

    if (how.fall_trigger) {
        zl::Animator* anim = rider->anim.get();
        if (!anim) anim = rider_object.get_in_children<zl::Animator>();
        if (anim) anim->set_trigger("fall");
    }
    rider->isfall = true;
    rider->fall_cause = how.cause;
    if (gm) gm->game_over();
    show_picture(w, how.picture, how.sprite);
    rider->allsounds();
    // Comes after allsounds, which would otherwise silence this line too.
    if (how.voice) how.voice->play_dialog("tackpolice" + std::to_string(w.random().range(1, 3)));
    isfinished = true;
    return Outcome::Caught;
}

}  // namespace zulan
