#include "game/ride/rotate_Wheel.hpp"

namespace zulan {

void rotate_Wheel::start() {}

zl::Routine rotate_Wheel::Rotate() {
    co_return;
}

void rotate_Wheel::describe(zl::Describe<rotate_Wheel>& /*d*/) {}

}  // namespace zulan
