#pragma once
// The sprites of the texture atlases the build packs into build/assets/atlas/: where each one
// sits on its page, its pivot and pixels per unit. Page images load on first use; textures are
// made per SDL_Renderer by the renderer. With no atlas at all every lookup simply misses.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/core/math.hpp"

namespace zl {

struct SpriteInfo {
    int page = -1;  // index into SpriteLibrary pages; -1: no image (in-memory test sprites)
    SDL_Rect rect{0, 0, 0, 0};  // page pixels, top-left origin (y down, as in the image)
    Vec2 pivot{0.5f, 0.5f};     // 0..1 of the sprite, y from the bottom edge
    float pixels_per_unit = 100;
    // World size at scale 1.
    Vec2 world_size() const {
        float ppu = pixels_per_unit > 0 ? pixels_per_unit : 100;
        return {rect.w / ppu, rect.h / ppu};
    }
};

class GameObject;

class SpriteLibrary {
  public:
    struct Page {
        std::filesystem::path file;
        SDL_Surface* surface = nullptr;  // loaded on first use
        bool failed = false;
        uint32_t version = 0;  // bumps when the page's pixels are replaced
    };

    SpriteLibrary() = default;
    ~SpriteLibrary();
    SpriteLibrary(const SpriteLibrary&) = delete;
    SpriteLibrary& operator=(const SpriteLibrary&) = delete;

    // The library the game draws from. On first use it reads the build's atlas folder
    // (ZULAN_ASSET_DIR/atlas) if there is one.
    static SpriteLibrary& global();
    static std::filesystem::path default_dir();

    // Reads every <atlas>.json of a folder; returns how many atlases loaded. A missing folder is
    // not an error (a build without art).
    int load_dir(const std::filesystem::path& dir);
    // One atlas json; false (logged) on a malformed file. Sprites read before an error stay.
    bool load_atlas(const std::filesystem::path& json_file);
    // A sprite whose pixels come from a surface made in memory (tests, generated art). The
    // library takes ownership of the surface.
    void add_sprite(const std::string& name, SDL_Surface* surface, Vec2 pivot = {0.5f, 0.5f},
                    float pixels_per_unit = 100);
    void clear();

    const SpriteInfo* find(std::string_view name) const;
    size_t size() const { return sprites_.size(); }
    // The page's pixels (loads the PNG on first call); nullptr if it cannot be read.
    SDL_Surface* page_surface(int page);
    const Page* page(int i) const {
        return i >= 0 && i < int(pages_.size()) ? &pages_[i] : nullptr;
    }
    size_t page_count() const { return pages_.size(); }
    // Decodes every page that the sprites named by these objects' SpriteRenderers and Images
    // (active or not) sit on; returns how many pages were decoded now.
    int decode_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots);
    // Bumped whenever sprites or pages change, so renderers can drop stale textures.
    uint64_t generation() const { return generation_; }

  private:
    std::unordered_map<std::string, SpriteInfo> sprites_;
    std::vector<Page> pages_;
    uint64_t generation_ = 1;
};

}  // namespace zl
