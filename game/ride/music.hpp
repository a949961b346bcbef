#pragma once
// One music track of a ride scene; every entry plays the one track the manager chose, at its own
// volume.
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/fields.hpp"

namespace zulan {

struct music {
    std::string clip;                 // sound clip stem
    float volome = 1;                 // playback volume, 0..1
    zl::Ref<zl::AudioSource> source;  // made by the manager at set-up; never from the scene
    bool loop = false;                // the source loops

    static void describe(zl::RecordDescribe<music>& d);
};

}  // namespace zulan
