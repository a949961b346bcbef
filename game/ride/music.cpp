/*
 * Binds a track entry's scene keys, all but its source.
 */
#include "game/ride/music.hpp"

namespace zulan {

void music::describe(zl::RecordDescribe<music>& d) {
    d.field("clip", &music::clip).field("volome", &music::volome).field("loop", &music::loop);
}

}  // namespace zulan
