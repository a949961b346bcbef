#include "game/ride/CoinV.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/sound_manager.hpp"

namespace zulan {

namespace {

constexpr float kPopSeconds = 1;     // shrink, and grow back to full size
constexpr float kFlightSeconds = 2;  // to the panel's coin counter

}  // namespace

void CoinV::on_enable() {
    zl::GameObject& self = object();
    zl::tween::scale(self, {0, 0}, kPopSeconds).ease(zl::Ease::InElastic);
    // Starts later than the shrink, so once its delay is over it decides the scale.
    zl::Ref<CoinV> me = ref<CoinV>();
    zl::tween::scale(self, Scale_, kPopSeconds)
        .delay(Dealy)
        .ease(zl::Ease::OutElastic)
        .on_complete([me] {
            if (CoinV* c = me.get()) c->fly();
        });
    if (zl::GameObject* counter = world().find("txt_coinV")) target = counter->ref();
}

void CoinV::fly() {
    zl::GameObject& self = object();
    zl::GameObject* counter = target.get();
    if (!counter) {
        // Nowhere to fly: the coin is counted all the same and goes at once.
        land();
        return;
    }
    zl::Ref<CoinV> me = ref<CoinV>();
    auto landed = [me] {
        if (CoinV* c = me.get()) c->land();
    };
    auto* mine = self.get<zl::RectTransform>();
    auto* theirs = counter->get<zl::RectTransform>();
    if (mine && theirs && self.parent()) {
        // A coin drawn on the panel flies on the panel, over everything on it.
        zl::Rect a = mine->canvas_rect(), b = theirs->canvas_rect();
        zl::Vec2 to = mine->anchored_position +
                      zl::Vec2{b.x + b.w / 2 - (a.x + a.w / 2), b.y + b.h / 2 - (a.y + a.h / 2)};
        zl::tween::anchored_x(self, to.x, kFlightSeconds).ease(zl::Ease::OutElastic);
        zl::tween::anchored_y(self, to.y, kFlightSeconds)
            .ease(zl::Ease::OutElastic)
            .on_complete(landed);
        return;
    }
    zl::tween::move(self, zl::seen_world_position(*counter), kFlightSeconds)
        .ease(zl::Ease::OutElastic)
        .on_complete(landed);
}

void CoinV::land() {
    zl::World& w = world();
    // The level manager that made the coin pays it and counts its counter up; a coin of its own
    // counts itself.
    auto* gm = w.find_first<Gamemanager>();
    if (!gm || !gm->victory_coin_landed()) {
        zl::ProgressStore& store = w.store();
        int balance = store.get_int("coin") + 1;
        store.set_int("coin", balance);
        if (auto* sounds = w.find_first<sound_manager>()) sounds->play("coin");
        if (zl::GameObject* counter = target.get())
            if (auto* text = counter->get<zl::Text>()) text->set_text(zl::fa_number(balance));
        if (zl::GameObject* icon = w.find("coin_BGV"))
            if (auto* anim = icon->get<zl::Animator>()) anim->set_trigger("shake");
    }
    w.destroy(object());
}

void CoinV::describe(zl::Describe<CoinV>& d) {
    d.field("Scale_", &CoinV::Scale_);
}

}  // namespace zulan
