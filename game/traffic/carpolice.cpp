#include "game/traffic/carpolice.hpp"

namespace zulan {

void carpolice::start() {}

void carpolice::update() {}

zl::Routine carpolice::playsound() {
    co_return;
}

void carpolice::describe(zl::Describe<carpolice>& d) {
    d.field("motorpolice", &carpolice::motorpolice);
}

}  // namespace zulan
