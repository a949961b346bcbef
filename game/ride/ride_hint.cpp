/*
 * Ties each field name a lesson can be described with to its member.
 */
#include "game/ride/ride_hint.hpp"

namespace zulan {

void ride_hint::describe(zl::RecordDescribe<ride_hint>& d) {
    d.field("lesson", &ride_hint::lesson)
        .field("text", &ride_hint::text)
        .field("point", &ride_hint::point)
        .field("after", &ride_hint::after);
}

}  // namespace zulan
