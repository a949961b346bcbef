#include "game/ride/CoinV.hpp"

namespace zulan {

void CoinV::on_enable() {}

void CoinV::describe(zl::Describe<CoinV>& d) {
    d.field("Scale_", &CoinV::Scale_);
}

}  // namespace zulan
