#include "game/ride/moeetxt.hpp"

namespace zulan {

void moeetxt::on_enable() {}

void moeetxt::describe(zl::Describe<moeetxt>& /*d*/) {}

}  // namespace zulan
