/*
 * Keeps the saved story level tied to a scene rather than to a bare number. Entering a scene goes
 * through reach(), which raises the level and has note() store the digest of that scene's name;
 * keep_meaning() later looks for the digest in the build list and renumbers the level. Both treat
 * a note as valid only while "level_seen" equals "level".
 */
#include "game/level/story_level.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"

namespace zulan {

namespace {

constexpr const char* kLevel = "level";
constexpr const char* kScene = "level_scene";
constexpr const char* kSeen = "level_seen";
// Story level n is the scene at build index n + 2.
constexpr int kFirstStoryIndex = 2;

// When the build list has no scene at that index, the store is left as it was.
void note(zl::ProgressStore& store, const zl::ContentLibrary& content, int level) {
    const zl::SceneInfo* s = content.scene_by_index(level + kFirstStoryIndex);
    if (!s) return;
    store.set_int(kScene, story_level::digest(s->name));
    store.set_int(kSeen, level);
}

}  // namespace

// Digests are saved and compared in later runs, so a changed formula would stop old notes from
// matching.
int32_t story_level::digest(std::string_view scene_name) {
    // FNV-1a, 32 bits, folded to 31.
    uint32_t h = 2166136261u;
    for (unsigned char c : scene_name) h = (h ^ c) * 16777619u;
    return int32_t(h & 0x7fffffffu);
}

void story_level::reach(zl::World& w, int build_index) {
    zl::ProgressStore& store = w.store();
    const int reached = build_index - kFirstStoryIndex;
    // Replaying an earlier scene never lowers the level: build index 4 gives 2, which leaves a
    // stored 5 alone.
    if (reached > store.get_int(kLevel)) store.set_int(kLevel, reached);
    const int level = store.get_int(kLevel);
    if (!store.has(kScene) || store.get_int(kSeen) != level) note(store, w.content(), level);
}

bool story_level::keep_meaning(zl::ProgressStore& store, const zl::ContentLibrary& content) {
    if (!store.has(kLevel)) return false;
    const int level = store.get_int(kLevel);
    // A differing "level_seen" means the level was written without its note, so the digest belongs
    // to another level and must not move this one.
    if (store.has(kScene) && store.get_int(kSeen) == level) {
        const int32_t want = store.get_int(kScene);
        for (const zl::SceneInfo& s : content.build_list()) {
            if (digest(s.name) != want) continue;
            const int now = s.index - kFirstStoryIndex;
            // A scene now at build index 0 or 1 has no story number, so the saved level stays.
            if (now == level || now < 0) return false;
            zl::log::info("saved story level {} is now {}: scene \"{}\" moved in the build list",
                          level, now, s.name);
            // With level 5 noted at index 7, one scene inserted before it puts it at 8, so both
            // entries become 6; the digest still fits.
            store.set_int(kLevel, now);
            store.set_int(kSeen, now);
            return true;
        }
        // The scene is gone from the list: the number stays, and is noted anew.
    }
    note(store, content, level);
    return false;
}

}  // namespace zulan
