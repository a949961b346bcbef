#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zl::test {

// The name of every scene file the game ships (content/scenes/*.json), sorted.
inline std::vector<std::string> every_scene_file() {
    std::vector<std::string> names;
    for (auto& f :
         std::filesystem::directory_iterator(std::filesystem::path(ZULAN_CONTENT_DIR) / "scenes"))
        if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zl::test
