#include "game/ride/sound_manager.hpp"

namespace zulan {

void sound_manager::awake() {}

void sound_manager::play(const std::string& /*name*/) {}

void sound_manager::Stop(const std::string& /*name*/) {}

void sound_manager::play_dialog(const std::string& /*name*/) {}

void sound_manager::Stop_dialog(const std::string& /*name*/) {}

void sound_manager::PlayMusic() {}

void sound_manager::describe(zl::Describe<sound_manager>& d) {
    d.field("sounds", &sound_manager::sounds)
        .field("dialogs", &sound_manager::dialogs)
        .field("musics", &sound_manager::musics)
        .handler("play", &sound_manager::play)
        .handler("Stop", &sound_manager::Stop)
        .handler("play_dialog", &sound_manager::play_dialog)
        .handler("Stop_dialog", &sound_manager::Stop_dialog)
        .handler("PlayMusic", &sound_manager::PlayMusic);
}

}  // namespace zulan
