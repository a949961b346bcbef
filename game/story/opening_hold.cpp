/*
 * Freezes a race for its countdown and releases it again. begin_hold() disables the behaviours and
 * starts the Start_match() routine, whose wait ends in active_scripts(), which enables them. GM
 * and rival_ carry the targets from one end to the other, so begin_hold() has to run first, while
 * the rider is looked up afresh at both ends through ride_cargo.
 */
#include "game/story/opening_hold.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/story/ride_cargo.hpp"

namespace zulan {

namespace {
// Length of the start countdown, s.
constexpr double kHoldSec = 3;

void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}
}  // namespace

void opening_hold::find_level_manager() {
    zl::GameObject* o = world().find("GameManager");
    auto* gm = o ? o->get<Gamemanager>() : nullptr;
    GM = gm ? gm->ref<Gamemanager>() : zl::Ref<Gamemanager>{};
}

void opening_hold::allsounds() {
    allAudioSources.clear();
    for (zl::AudioSource* a : world().find_all<zl::AudioSource>()) {
        allAudioSources.push_back(a->ref<zl::AudioSource>());
        a->stop();
    }
}

void opening_hold::begin_hold(zl::Behaviour* rival) {
    find_level_manager();
    allsounds();
    // Has to follow allsounds(), which stops this object's own source along with the rest; the
    // other way round the countdown would be cut off.
    if (auto* own = object().get<zl::AudioSource>()) own->play();
    Gamemanager* gm = GM.get();
    if (!gm)
        zl::log::error("{} on \"{}\": no level manager on \"GameManager\"", type_name(),
                       object().path());
    if (auto* p = ride_cargo::rider_behaviour(world(), gm)) p->set_enabled(false);
    if (gm) gm->set_enabled(false);
    rival_ = rival ? rival->ref<zl::Behaviour>() : zl::Ref<zl::Behaviour>{};
    if (rival) rival->set_enabled(false);
    show(panel_move, false);
    start_routine(Start_match(), "Start_match");
}

zl::Routine opening_hold::Start_match() {
    co_await zl::wait(kHoldSec);
    active_scripts();
}

void opening_hold::active_scripts() {
    Gamemanager* gm = GM.get();
    if (auto* p = ride_cargo::rider_behaviour(world(), gm)) p->set_enabled(true);
    if (gm) gm->set_enabled(true);
    // The ref is resolved again because the rival may have gone during the wait; an empty one is
    // skipped.
    if (auto* r = rival_.get()) r->set_enabled(true);
    show(panel_move, true);
    show(traficlight, false);
    if (auto* s = world().find_first<sound_manager>()) s->PlayMusic();
}

}  // namespace zulan
