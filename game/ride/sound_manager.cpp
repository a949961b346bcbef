#include "game/ride/sound_manager.hpp"

#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"

namespace zulan {

namespace {

// The first entry of the list called `name` (exact, case-sensitive), or nullptr.
effectsound* find_entry(std::vector<effectsound>& list, const std::string& name) {
    for (auto& e : list)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

zl::Ref<zl::AudioSource> sound_manager::add_source(const std::string& clip, float volume,
                                                   bool loop) {
    // Filled in before it joins the object, so it never plays on its own when it wakes.
    auto src = std::make_shared<zl::AudioSource>();
    src->clip = clip;
    src->volume = volume;
    src->loop = loop;
    src->play_on_awake = false;
    object().add_component(src, zl::Registry::global().of<zl::AudioSource>());
    return src->ref<zl::AudioSource>();
}

void sound_manager::awake() {
    zl::ProgressStore& store = world().store();
    indexx = musics.empty() ? 0 : world().random().range(0, int(musics.size()) - 1);

    for (auto& e : sounds) e.source = add_source(e.clip, e.volome, e.loop);

    // "music" 0 is on (also on a fresh install, where it is absent).
    if (store.get_int("music") == 0) start_music_sources();

    // "dialog" non-zero silences voice lines; they still play, at volume 0, so callers that wait
    // on them see the same timing.
    bool dialog_off = store.get_int("dialog") != 0;
    for (auto& e : dialogs) e.source = add_source(e.clip, dialog_off ? 0.0f : e.volome, e.loop);
}

void sound_manager::start_music_sources() {
    if (musics.empty()) return;
    const std::string& track = musics[size_t(indexx)].clip;
    // Every entry plays the chosen track at its own volume.
    for (auto& m : musics) {
        m.source = add_source(track, m.volome, m.loop);
        if (auto* s = m.source.get()) s->play();
    }
}

void sound_manager::play(const std::string& name) {
    effectsound* e = find_entry(sounds, name);
    if (!e) {
        zl::log::content_warning("sound effect", name);
        return;
    }
    if (auto* s = e->source.get()) s->play();
}

void sound_manager::Stop(const std::string& name) {
    effectsound* e = find_entry(sounds, name);
    if (!e) {
        zl::log::content_warning("sound effect", name);
        return;
    }
    if (auto* s = e->source.get()) s->stop();
}

void sound_manager::play_dialog(const std::string& name) {
    effectsound* e = find_entry(dialogs, name);
    if (!e) {
        zl::log::content_warning("voice line", name);
        return;
    }
    if (auto* s = e->source.get()) s->play();
}

void sound_manager::Stop_dialog(const std::string& name) {
    effectsound* e = find_entry(dialogs, name);
    if (!e) {
        zl::log::content_warning("voice line", name);
        return;
    }
    if (auto* s = e->source.get()) s->stop();
}

void sound_manager::PlayMusic() {
    // Ignores the "music" setting on purpose: the race levels call this after their countdown.
    // New sources join those already there; the entries' `source` now name the newest ones.
    indexx = musics.empty() ? 0 : world().random().range(0, int(musics.size()) - 1);
    start_music_sources();
}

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
