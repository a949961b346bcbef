#include "game/traffic/motorpolice.hpp"

namespace zulan {

void motorpolice::start() {}

void motorpolice::update() {}

void motorpolice::fixed_update() {}

zl::Routine motorpolice::playsound() {
    co_return;
}

void motorpolice::describe(zl::Describe<motorpolice>& d) {
    d.field("speed", &motorpolice::speed).field("sprit", &motorpolice::sprit);
}

}  // namespace zulan
