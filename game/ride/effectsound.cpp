/*
 * Binds a sound entry's scene keys to its fields; source has no key.
 */
#include "game/ride/effectsound.hpp"

namespace zulan {

void effectsound::describe(zl::RecordDescribe<effectsound>& d) {
    d.field("name", &effectsound::name)
        .field("clip", &effectsound::clip)
        .field("volome", &effectsound::volome)
        .field("loop", &effectsound::loop);
}

}  // namespace zulan
