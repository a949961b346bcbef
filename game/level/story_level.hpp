#pragma once
// The saved story "level": the furthest story scene reached, story level n being the scene at
// build index n + 2. Beside it the store keeps which scene that was ("level_scene", a digest of
// the scene's name, and "level_seen", the "level" it was taken at), so a build whose list has a
// scene inserted or taken out before it still opens the same scene: keep_meaning() moves "level"
// to where that scene is now.
#include <cstdint>
#include <string_view>

namespace zl {
class ContentLibrary;
class ProgressStore;
class World;
}  // namespace zl

namespace zulan {

class story_level {
  public:
    // The scene at build_index has been entered: "level" rises to build_index - 2 if lower, and
    // the scene it means is noted.
    static void reach(zl::World& w, int build_index);
    // At the start of a run on saved progress. A "level" noted with its scene is moved to where
    // that scene now stands (true when it moved); one without a note (older progress, or a
    // "level" written by the cloud copy) is noted as the scene it names in this build list.
    static bool keep_meaning(zl::ProgressStore& store, const zl::ContentLibrary& content);
    // The digest noted for a scene name: 31 bits, so it keeps in an int entry.
    static int32_t digest(std::string_view scene_name);
};

}  // namespace zulan
