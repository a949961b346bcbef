/*
 * Binds a caption's stretch and words to the field names used to describe it.
 */
#include "game/score/score_caption.hpp"

namespace zulan {

void score_caption::describe(zl::RecordDescribe<score_caption>& d) {
    d.field("from", &score_caption::from)
        .field("to", &score_caption::to)
        .field("text", &score_caption::text);
}

}  // namespace zulan
