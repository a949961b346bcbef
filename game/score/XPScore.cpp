/*
 * Turns the airtime of its object into saved XP and shows the count. Each update() casts a ray
 * downwards and takes one of two ways: in the air it pays through getxp() on a countdown,
 * otherwise it runs the landing once and then gives the pause button back. fadin is the latch
 * between them: a paid tick clears it and the landing sets it. xp counts the current jump until
 * FadeFinished() zeroes it, while scoree is loaded in start() and from then on written to the
 * store.
 */
#include "game/score/XPScore.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/widgets.hpp"
#include "game/score/Losgame.hpp"

namespace zulan {

namespace {
// Null both when the object is gone and when it carries no text, so callers need a single test.
zl::Text* text_of(const zl::Ref<zl::GameObject>& o) {
    return o ? o->get<zl::Text>() : nullptr;
}
}  // namespace

void XPScore::start() {
    zl::World& w = world();
    if (auto* o = w.find("XP_txt")) txtxp = o->ref();
    if (auto* o = w.find("txt_score")) score = o->ref();
    // The landing text may be switched off when the scene starts, so the search has to include
    // inactive objects.
    if (auto* o = w.find_including_inactive("XP_land")) landtext = o->ref();
    if (auto* a = object().get<zl::AudioSource>()) sound = a->ref<zl::AudioSource>();
    scoree = w.store().get_int("XP");
    show_total();
}

void XPScore::show_total() {
    if (auto* t = text_of(score)) t->set_text(zl::fa_number(world().store().get_int("XP")));
}

void XPScore::set_pause_button(bool interactable) {
    if (auto* o = world().find("btn_pouse"))
        if (auto* b = o->get<zl::Button>()) b->interactable = interactable;
}

void XPScore::update() {
    zl::World& w = world();
    zl::PhysicsScene& physics = w.physics();
    uint32_t mask = 0;
    for (const std::string& n : ground) mask |= physics.layer_mask({std::string_view(n)});
    hit = physics.raycast(object().position(), {0, -1}, kRayLength, mask, false);
    auto* fall = w.find_first<Losgame>();
    bool fallen = fall && fall->isLosed;

    // A fallen bike earns nothing even with no ground under the ray; it takes the landing branch
    // instead.
    if (!hit && !fallen) {
        if (auto* a = sound.get(); a && !a->is_playing()) a->play();
        set_pause_button(false);  // no pausing in the air
        // countdown starts at 0, so the first airborne frame of the scene pays at once. With
        // frames of 0.05 s, the 0.2 s then run out in about four frames and the next one pays.
        // Landing does not reset it, so the remainder carries over into the next jump.
        if (countdown > 0) {
            countdown -= w.time().delta();
            if (auto* t = txtxp.get()) zl::tween::scale(*t, {0, 0}, 0.1f).ease(zl::Ease::InElastic);
            return;
        }
        getxp();
        // Only a paid tick arms the landing again; a hop too short to pay ends without one.
        fadin = false;
        if (zl::GameObject* t = txtxp.get()) {
            zl::tween::alpha(*t, 1, 0.1f);
            zl::tween::anchored_y(*t, 157, 0.1f).ease(zl::Ease::OutQuad);
            zl::tween::scale(*t, {0, 0}, 0.1f).ease(zl::Ease::InElastic);
            zl::tween::scale(*t, {1, 1}, 0.2f).ease(zl::Ease::OutElastic);
        }
        countdown = kTickSeconds;
        return;
    }
    // Also true the first time the bike is on the ground, because fadin starts out false. If
    // nothing has been paid by then, xp is 0 and show_landing() shows nothing.
    if (!fadin) {
        show_landing();
        if (zl::GameObject* t = txtxp.get()) {
            // The callback keeps a ref instead of this, since the component may be gone when the
            // tween ends.
            auto self = ref<XPScore>();
            zl::tween::anchored_y(*t, 282, 0.3f).ease(zl::Ease::OutQuad).on_complete([self] {
                if (auto* s = self.get()) s->FadeFinished();
            });
        }
        fadin = true;
    } else {
        set_pause_button(true);
    }
}

void XPScore::show_landing() {
    zl::GameObject* o = landtext.get();
    // Reads the count of the jump just ended, so it has to run before FadeFinished() clears xp.
    if (!o || xp <= 0) return;
    if (auto* t = o->get<zl::Text>()) t->set_text("+" + zl::fa_number(xp) + " امتیاز");
    // Off and on again, so a text still floating from the last landing starts over.
    o->set_active(false);
    o->set_active(true);
}

void XPScore::getxp() {
    ++xp;
    // The running total is stored at each tick, so leaving in mid-jump keeps what was earned. It
    // is not read back first, so XP stored elsewhere after start() would be overwritten.
    ++scoree;
    world().store().set_int("XP", scoree);
    if (auto* t = text_of(txtxp)) t->set_text("+" + zl::fa_number(xp));
    show_total();
}

void XPScore::FadeFinished() {
    if (zl::GameObject* t = txtxp.get()) zl::tween::alpha(*t, 0, 0.5f);
    xp = 0;
}

void XPScore::describe(zl::Describe<XPScore>& d) {
    d.field("ground", &XPScore::ground)

        .handler("getxp", &XPScore::getxp)
        .handler("FadeFinished", &XPScore::FadeFinished);
}

}  // namespace zulan
