#include "game/ride/cheakmusicsetting.hpp"

namespace zulan {

void cheakmusicsetting::start() {}

void cheakmusicsetting::describe(zl::Describe<cheakmusicsetting>& d) {
    d.field("img", &cheakmusicsetting::img);
}

}  // namespace zulan
