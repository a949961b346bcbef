#include "game/ride/state_break.hpp"

namespace zulan {

void state_break::on_state_enter(zl::Animator& /*a*/) {}

void state_break::on_state_exit(zl::Animator& /*a*/) {}

}  // namespace zulan
