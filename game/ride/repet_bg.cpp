#include "game/ride/repet_bg.hpp"

namespace zulan {

void repet_bg::start() {}

void repet_bg::update() {}

void repet_bg::late_update() {}

void repet_bg::describe(zl::Describe<repet_bg>& d) {
    d.field("levels", &repet_bg::levels)
        .field("choke", &repet_bg::choke)
        .field("scrollSpeed", &repet_bg::scrollSpeed);
}

}  // namespace zulan
