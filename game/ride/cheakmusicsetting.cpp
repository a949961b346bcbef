/*
 * At scene start, copies the saved music and dialog switches into the panel's ticks and, when a
 * music_game exists, into its flags.
 */
#include "game/ride/cheakmusicsetting.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/ride/music_game.hpp"

namespace zulan {

void cheakmusicsetting::start() {
    music_game* menu = world().find_first<music_game>();
    // 0 (or absent) is on.
    bool music_on = world().store().get_int("music") == 0;
    set_sound_tick(world(), "tik_music", img, music_on, object());
    // The next toggle flips this flag, not the stored value, so the two must agree.
    if (menu) menu->issound = music_on;
    bool dialog_on = world().store().get_int("dialog") == 0;
    set_sound_tick(world(), "tik_dialog", img, dialog_on, object());
    if (menu) menu->isdialog = dialog_on;
}

void cheakmusicsetting::describe(zl::Describe<cheakmusicsetting>& d) {
    d.field("img", &cheakmusicsetting::img);
}

}  // namespace zulan
