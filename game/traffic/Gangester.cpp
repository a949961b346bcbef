#include "game/traffic/Gangester.hpp"

namespace zulan {

void Gangester::start() {}

void Gangester::update() {}

void Gangester::fixed_update() {}

void Gangester::describe(zl::Describe<Gangester>& d) {
    d.field("speed", &Gangester::speed);
}

}  // namespace zulan
