#include "game/traffic/obstacls.hpp"

namespace zulan {

void obstacls::start() {}

void obstacls::describe(zl::Describe<obstacls>& /*d*/) {}

}  // namespace zulan
