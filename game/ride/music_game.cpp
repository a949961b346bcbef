#include "game/ride/music_game.hpp"

namespace zulan {

void music_game::awake() {}

void music_game::togglemusic() {}

void music_game::toggleDialog() {}

zl::Routine music_game::Start_music() {
    co_return;
}

void music_game::describe(zl::Describe<music_game>& d) {
    d.field("img", &music_game::img)
        .handler("togglemusic", &music_game::togglemusic)
        .handler("toggleDialog", &music_game::toggleDialog);
}

}  // namespace zulan
