#include "game/ride/rotate_Wheel.hpp"

#include "engine/core/game_object.hpp"

namespace zulan {

// Per frame, not per second: the wheel spins faster at a higher frame rate.
constexpr float kDegreesPerFrame = -20;  // negative: clockwise on screen

void rotate_Wheel::start() {
    start_routine(Rotate(), "Rotate");
}

zl::Routine rotate_Wheel::Rotate() {
    for (;;) {
        co_await zl::next_frame();
        object().rotate(kDegreesPerFrame);
    }
}

void rotate_Wheel::describe(zl::Describe<rotate_Wheel>& /*d*/) {}

}  // namespace zulan
