#pragma once
// Brings the settings panel's ticks and music_game's flags in line with the saved sound settings.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"

namespace zulan {

class cheakmusicsetting : public zl::Behaviour {
  public:
    std::vector<std::string> img;  // tick sprites: [0] setting on, [1] setting off

    void start() override;  // before the first frame
    static void describe(zl::Describe<cheakmusicsetting>& d);
};

}  // namespace zulan
