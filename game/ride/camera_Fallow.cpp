#include "game/ride/camera_Fallow.hpp"

namespace zulan {

void camera_Fallow::update() {}

void camera_Fallow::describe(zl::Describe<camera_Fallow>& d) {
    d.field("offset", &camera_Fallow::offset)
        .field("vertical_falow", &camera_Fallow::vertical_falow);
}

}  // namespace zulan
