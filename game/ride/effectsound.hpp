#pragma once
// One sound effect or voice line, asked for by name through the scene's sound_manager.
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/fields.hpp"

namespace zulan {

struct effectsound {
    std::string name;  // what callers ask for; exact, case-sensitive
    std::string clip;  // sound clip stem
    float volome = 1;  // playback volume, 0..1
    zl::Ref<zl::AudioSource>
        source;         // made for this entry by the manager at set-up; never from the scene
    bool loop = false;  // the source loops

    static void describe(zl::RecordDescribe<effectsound>& d);
};

}  // namespace zulan
