#include "game/ui/move_txt.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"

namespace zulan {

// World units per second upwards.
constexpr float kRiseSpeed = 5;
// Alpha lost per second: gone a second after full alpha (it keeps going below 0).
constexpr float kFadePerSec = 1;

void move_txt::start() {
    if (auto* t = object().get<zl::Text>())
        image_ = t->ref<zl::Text>();
    else
        zl::log::error("move_txt on \"{}\": no Text to fade; it only rises", object().path());
}

void move_txt::update() {
    float dt = world().time().frame_delta;
    object().translate({0, kRiseSpeed * dt});
    zl::Text* t = image_.get();
    if (!t) return;
    tempColor = t->color;
    tempColor.a -= dt * kFadePerSec;
    t->color = tempColor;
}

void move_txt::describe(zl::Describe<move_txt>&) {}

}  // namespace zulan
