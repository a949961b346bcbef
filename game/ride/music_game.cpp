/*
 * Plays or stops the menu's AudioSource by the saved "music" value and flips the two sound
 * settings from buttons. A toggle works from the flag in memory, then updates the tick and writes
 * the store, so flags and store must agree before the first press; cheakmusicsetting sees to that
 * at start.
 */
#include "game/ride/music_game.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

void set_sound_tick(zl::World& w, const char* object_name, const std::vector<std::string>& img,
                    bool on, const zl::GameObject& owner) {
    // A missing object, image or sprite leaves the tick as it is.
    zl::GameObject* o = w.find(object_name);
    zl::Image* image = o ? o->get<zl::Image>() : nullptr;
    if (!image) return;
    size_t which = on ? 0 : 1;
    if (which >= img.size()) {
        zl::log::error("\"{}\": img needs two tick sprites (on, off), has {}", owner.path(),
                       img.size());
        return;
    }
    image->sprite = img[which];
}

void music_game::awake() {
    start_routine(Start_music(), "Start_music");
}

zl::Routine music_game::Start_music() {
    co_await zl::wait(1);
    auto* src = object().get<zl::AudioSource>();
    if (!src) co_return;
    // Read after the wait, so a toggle made during the first second is respected.
    if (world().store().get_int("music") != 0)
        src->stop();
    else
        src->play();
}

void music_game::togglemusic() {
    // Kept from before the flip: music that was on is now off, so the store gets 1 and the tick
    // gets !was_on, false.
    bool was_on = issound;
    issound = !issound;
    set_sound_tick(world(), "tik_music", img, !was_on, object());
    world().store().set_int("music", was_on ? 1 : 0);
    if (auto* src = object().get<zl::AudioSource>()) {
        if (was_on)
            src->stop();
        else
            src->play();
    }
}

void music_game::toggleDialog() {
    bool was_on = isdialog;
    isdialog = !isdialog;
    set_sound_tick(world(), "tik_dialog", img, !was_on, object());
    // Read by the next ride scene's sound manager; nothing playing now changes.
    world().store().set_int("dialog", was_on ? 1 : 0);
}

void music_game::describe(zl::Describe<music_game>& d) {
    d.field("img", &music_game::img)
        .handler("togglemusic", &music_game::togglemusic)
        .handler("toggleDialog", &music_game::toggleDialog);
}

}  // namespace zulan
