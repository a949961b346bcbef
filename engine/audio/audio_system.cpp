/*
 * Puts voice ids of its own in front of a replaceable audio backend. A play request has its volume
 * limited and scaled by the master volume, is noted in the world's recorder, then goes to the
 * backend, whose id is stored under a new one. Later stops, volume changes and queries go through
 * that map, and an id it lacks counts as silent.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace zl {

AudioSystem::AudioSystem(bool null_audio, std::filesystem::path sound_dir) {
    if (!null_audio) {
        backend_ = make_mixer_audio_backend(sound_dir);
        silent_ = backend_ == nullptr;
    }
    // Reached both for requested silence and after a failed mixer, so backend_ is never null and
    // other methods use it unchecked.
    if (!backend_) backend_ = make_null_audio_backend(std::move(sound_dir));
}

AudioSystem::~AudioSystem() = default;

std::filesystem::path AudioSystem::default_sound_dir() {
    return std::filesystem::path(ZULAN_ASSET_DIR) / "sounds";
}

void AudioSystem::set_backend(std::unique_ptr<AudioBackend> b, bool silent) {
    if (!b) return;
    backend_->stop_all();
    // last_ is kept, so ids from the old backend stay unknown instead of matching new voices.
    voices_.clear();
    backend_ = std::move(b);
    silent_ = silent;
}

void AudioSystem::early_step(World& w) {
    backend_->advance(w.time().unscaled_time);
}

void AudioSystem::release_for_exit() {
    backend_->release_for_exit();
    voices_.clear();
}

void AudioSystem::set_master_volume(float v) {
    master_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

VoiceId AudioSystem::play(World& w, const std::string& object_name, const PlayRequest& r) {
    PlayRequest req = r;
    req.volume = (std::isfinite(r.volume) ? std::clamp(r.volume, 0.0f, 1.0f) : 0.0f) * master_;
    // Recorded before the backend is asked, so a sound it refuses is still listed. Volume 0.5
    // under master 0.8 is listed as 0.4.
    w.recorder().sounds.push_back(
        {w.time().frame_count, object_name, req.clip, req.volume, req.loop});
    const double now = w.time().unscaled_time;
    // Voices that ended are forgotten now and then; a race plays thousands of one-shots.
    if (voices_.size() > 256)
        std::erase_if(voices_, [&](auto& kv) { return !backend_->playing(kv.second, now); });
    VoiceId b = backend_->play(req, now);
    if (!b) return 0;
    voices_[++last_] = b;
    return last_;
}

VoiceId AudioSystem::backend_voice(VoiceId v) const {
    auto it = voices_.find(v);
    return it == voices_.end() ? 0 : it->second;
}

void AudioSystem::stop(VoiceId v) {
    if (VoiceId b = backend_voice(v)) backend_->stop(b);
    voices_.erase(v);
}

bool AudioSystem::playing(World& w, VoiceId v) const {
    VoiceId b = backend_voice(v);
    return b && backend_->playing(b, w.time().unscaled_time);
}

void AudioSystem::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    backend_->pause_all(paused);
}

void AudioSystem::set_volume(VoiceId v, float volume) {
    VoiceId b = backend_voice(v);
    if (!b) return;
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    backend_->set_volume(b, volume * master_);
}

}  // namespace zl
