#include "game/ride/moeetxt.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

namespace {

constexpr float kPopY = -66;   // anchored y it pops in at, canvas pixels
constexpr float kRiseY = 150;  // anchored y it rises to before fading, canvas pixels

}  // namespace

void moeetxt::on_enable() {
    zl::GameObject& self = object();
    zl::Text* text = self.get<zl::Text>();
    if (!text) {
        zl::log::error("moeetxt on \"{}\": no Text to fade", self.path());
        return;
    }
    zl::Ref<zl::GameObject> me = self.ref();
    zl::Ref<zl::Text> label = text->ref<zl::Text>();
    zl::tween::alpha(*text, 1, 0.1f).ease(zl::Ease::Linear);
    zl::tween::anchored_y(self, kPopY, 0.1f).ease(zl::Ease::OutQuad);
    zl::tween::scale(self, {1, 1}, 0.2f).ease(zl::Ease::OutElastic).on_complete([me, label] {
        zl::GameObject* o = me.get();
        if (!o) return;
        zl::tween::anchored_y(*o, kRiseY, 0.3f).ease(zl::Ease::OutQuad).on_complete([me, label] {
            zl::Text* t = label.get();
            if (!t) return;
            zl::tween::alpha(*t, 0, 0.5f).ease(zl::Ease::Linear).on_complete([me] {
                // Hidden until the next near miss shows it again.
                if (zl::GameObject* o2 = me.get()) o2->set_active(false);
            });
        });
    });
}

void moeetxt::describe(zl::Describe<moeetxt>& /*d*/) {}

}  // namespace zulan
