#pragma once
// The sprites of the texture atlases the build packs into build/assets/atlas/: where each one
// sits on its page, its pivot and pixels per unit. Page images load on first use; textures are
// made per SDL_Renderer by the renderer. With no atlas at all every lookup simply misses.
//
// A page's pixels live once: decoded here, then handed to the renderer's texture, after which
// the decoded copy of a page read from a file is let go (it can be read again). A scene change
// lets go of the pages the new scene does not draw with.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <nlohmann/json_fwd.hpp>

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
class World;

class SpriteLibrary {
  public:
    struct Decoded {
        SDL_Surface* surface = nullptr;
        std::string error;
    };
    struct Page {
        std::filesystem::path file;      // empty: pixels made in memory, never read again
        SDL_Surface* surface = nullptr;  // decoded on first use, until a texture holds them
        bool failed = false;
        uint32_t version = 0;          // bumps when the page's pixels are replaced
        bool resident = false;         // decoded for the scene on show (or the one loading)
        int textures = 0;              // renderers holding the pixels as a texture
        std::future<Decoded> pending;  // decoding on a worker thread
        // Pixels made in memory when first asked for (add_sprite_drawn_on_use); empty once made.
        std::function<SDL_Surface*()> draw;
        int draw_w = 0, draw_h = 0;  // the size it must have
    };

    SpriteLibrary() = default;
    ~SpriteLibrary();
    SpriteLibrary(const SpriteLibrary&) = delete;
    SpriteLibrary& operator=(const SpriteLibrary&) = delete;

    // The library the game draws from. On first use it reads the build's atlas folder
    // (ZULAN_ASSET_DIR/atlas) if there is one.
    static SpriteLibrary& global();
    static std::filesystem::path default_dir();
    // Holds every PNG decode back a random 0..max_ms ms (0: never), as a loaded machine would:
    // tests show that nothing the game does depends on when a decode ends. The game reads
    // ZULAN_TEST_DECODE_DELAY_MS for it at start.
    static void set_decode_delay_for_tests(int max_ms);

    // Reads every <atlas>.json of a folder; returns how many atlases loaded. A missing folder is
    // not an error (a build without art).
    int load_dir(const std::filesystem::path& dir);
    // One atlas json; false (logged) on a malformed file. Sprites read before an error stay.
    bool load_atlas(const std::filesystem::path& json_file);
    // A sprite whose pixels come from a surface made in memory (tests, generated art). The
    // library takes ownership of the surface.
    void add_sprite(const std::string& name, SDL_Surface* surface, Vec2 pivot = {0.5f, 0.5f},
                    float pixels_per_unit = 100);
    // A sprite of w x h pixels made in memory, drawn only when its pixels are first asked for
    // (page_surface, a renderer's first draw of it): a run that never draws it never pays for
    // its picture. draw must return a new surface of exactly that size (the library owns it);
    // nullptr or another size leaves the sprite without pixels (logged).
    void add_sprite_drawn_on_use(const std::string& name, int w, int h,
                                 std::function<SDL_Surface*()> draw, Vec2 pivot = {0.5f, 0.5f},
                                 float pixels_per_unit = 100);
    void clear();

    const SpriteInfo* find(std::string_view name) const;
    size_t size() const { return sprites_.size(); }
    // The page's pixels (loads the PNG when they are not in memory); nullptr if it cannot be
    // read. Once a renderer holds the page as a texture the pixels may be let go again: use
    // them at once, never keep the pointer.
    SDL_Surface* page_surface(int page);
    // A renderer made a texture of the page (its pixels may go now) / let go of it.
    void hold_as_texture(int page);
    void release_texture(int page);
    // Decoded for the scene on show, as a surface or as some renderer's texture.
    bool page_resident(int page) const {
        return page >= 0 && page < int(pages_.size()) && pages_[size_t(page)].resident;
    }
    // Lets go of every page read from a file that none of these objects names (their sprites,
    // images, terrain or any field of a behaviour); returns how many went. Renderers drop their
    // textures of those pages on their next draw (residency() changes).
    int keep_only_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots);
    uint64_t residency() const { return residency_; }
    // PNG decodes so far (first reads and reads again after a page was let go).
    int decode_count() const { return decodes_; }
    // Keeps decoded pixels beside the renderers' textures (they are let go otherwise); for
    // comparing pictures drawn either way.
    bool keep_decoded = false;
    const Page* page(int i) const {
        return i >= 0 && i < int(pages_.size()) ? &pages_[i] : nullptr;
    }
    size_t page_count() const { return pages_.size(); }
    // Which pages a scene wants. Shown: those the sprites, images and terrain of its active
    // objects sit on; Active: also those any string field of their behaviours names (what they
    // spawn or switch to), but for fields of alternatives of which one shows (the garage's
    // ride); Named: the same for every object, active or not.
    enum class Wanted { Shown, Active, Named };
    // Decodes the pages these objects want that are not in memory yet and no renderer holds,
    // each on a worker thread, and waits for them; returns how many were decoded.
    int decode_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots,
                        Wanted which = Wanted::Active);
    // The same decodes started without waiting; the first page_surface() of a page waits for
    // its own. Returns how many started.
    int prefetch_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots,
                          Wanted which = Wanted::Shown);
    // Starts decoding, on worker threads, the pages named by the "sprite" fields (and the
    // terrain's "*_sprite") of a scene's data, skipping objects marked inactive: the app's first
    // picture decodes while its window opens. Returns how many decodes started.
    int prefetch_pages_named_in(const nlohmann::json& scene_data);
    // Wires a world's scene changes to this library: an asynchronous load starts decoding the
    // pages its scene file names on worker threads as soon as the file is read, and waits for
    // those its objects want just before the switch, so the new scene's first frame need not;
    // every switch lets go of the pages the new scene does not name and decodes those of what
    // it spawned as it woke.
    void follow_scenes(World& world);
    // The same letting go without the decoding, for a world drawn at most once (headless): every
    // switch lets go of the pages the new scene does not name, and forgets the pictures made in
    // memory that it does not name (a dialogue's speech bubbles: drawn again when a scene that
    // shows them wakes), so a long run holds only what its scene on show touched.
    void release_pages_on_scene_change(World& world);
    // Frees the pages made in memory (add_sprite) that none of these objects names and no
    // renderer holds, and forgets their sprites; returns how many went.
    int forget_made_pages_not_named_by(const std::vector<std::shared_ptr<GameObject>>& roots);
    // Bumped whenever sprites or pages change.
    uint64_t generation() const { return generation_; }
    // Bumped when every page goes (clear()): renderers drop all their page textures.
    uint64_t epoch() const { return epoch_; }

  private:
    static void free_surface(SDL_Surface* s);
    std::vector<bool> pages_wanted_by(const std::vector<std::shared_ptr<GameObject>>& roots,
                                      Wanted which) const;
    void start_decode(Page& p);
    // Starts decoding each wanted page that is not decoded, failed, in use or on its way;
    // returns how many started.
    int prefetch_wanted(const std::vector<bool>& wanted);
    void finish_decode(Page& p);
    void make_drawn_page(Page& p);
    void free_pixels(Page& p);

    std::unordered_map<std::string, SpriteInfo> sprites_;
    std::vector<Page> pages_;
    uint64_t generation_ = 1;
    uint64_t epoch_ = 1;
    uint64_t residency_ = 1;
    int decodes_ = 0;
    int decoding_ = 0;  // decodes running on worker threads
};

}  // namespace zl
