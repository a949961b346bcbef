/*
 * Turns a source's settings into play requests and keeps the voice ids they return, one for the
 * main clip and a list for overlapping one-shots. An id of 0 means no voice, which AudioSystem
 * accepts in stop, playing and set_volume, so it is passed on unchecked.
 */
#include "engine/audio/audio_source.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace zl {

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("music", &AudioSource::music)
        .handler("play", &AudioSource::play)
        .handler("stop", &AudioSource::stop)
        .handler("play_one_shot", &AudioSource::one_shot_handler)
        .handler("set_clip", &AudioSource::set_clip);
}

AudioSystem* AudioSource::system() const {
    auto* s = world().system<AudioSystem>();
    if (!s) {
        // Shared by all sources, so the error is logged once per process rather than per object.
        static bool told = false;
        if (!told) {
            told = true;
            log::error("AudioSource on \"{}\": the world has no audio system; sounds are dropped",
                       object().path());
        }
    }
    return s;
}

void AudioSource::on_enable() {
    // An empty clip is tested here because play would log a warning for it.
    if (play_on_awake && !clip.empty()) play();
}

void AudioSource::play() {
    auto* s = system();
    if (!s) return;
    s->stop(voice_);
    voice_ = 0;
    if (clip.empty()) {
        log::content_warning("clip of the audio source on", object().path());
        return;
    }
    voice_ = s->play(world(), object().name, PlayRequest{clip, effective_volume(), loop, music});
}

void AudioSource::stop() {
    auto* s = world().system<AudioSystem>();
    if (s) {
        s->stop(voice_);
        for (VoiceId v : one_shots_) s->stop(v);
    }
    voice_ = 0;
    one_shots_.clear();
}

bool AudioSource::is_playing() const {
    auto* s = world().system<AudioSystem>();
    if (!s) return false;
    if (s->playing(world(), voice_)) return true;
    for (VoiceId v : one_shots_)
        if (s->playing(world(), v)) return true;
    return false;
}

void AudioSource::play_one_shot(const std::string& c, float volume_scale) {
    auto* s = system();
    if (!s) return;
    // Ids of ended one-shots are dropped whenever another is asked for, which keeps the list to
    // those still sounding plus the new one.
    std::erase_if(one_shots_, [&](VoiceId v) { return !s->playing(world(), v); });
    if (c.empty()) return;
    // loop and music stay false. Volume 0.5 with a scale of 0.5 asks for 0.25 before the master
    // volume; a muted source still sends its request, at 0.
    VoiceId v = s->play(world(), object().name, PlayRequest{c, effective_volume(volume_scale)});
    if (v) one_shots_.push_back(v);
}

void AudioSource::set_clip(const std::string& c) {
    if (c == clip) return;
    // The new clip waits for a call to play; one-shots go on.
    if (auto* s = world().system<AudioSystem>()) s->stop(voice_);
    voice_ = 0;
    clip = c;
}

void AudioSource::set_volume(float v) {
    volume = v;
    // Reaches the main voice alone; one-shots keep the volume they started with.
    if (auto* s = world().system<AudioSystem>()) s->set_volume(voice_, effective_volume());
}

void AudioSource::set_mute(bool m) {
    mute = m;
    if (auto* s = world().system<AudioSystem>()) s->set_volume(voice_, effective_volume());
}

}  // namespace zl
