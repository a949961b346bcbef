#include "engine/render/sprite_library.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/terrain.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/widgets.hpp"

#include "engine/core/log.hpp"

namespace zl {

namespace {

using json = nlohmann::json;

float number_or(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

int int_or(const json& j, const char* key, int fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<int>() : fallback;
}

// Page pixels are megabytes each and come and go with scenes (and the PNG's own decoded copy
// goes as soon as it is converted). glibc raises its mmap threshold past the size of a freed big
// block, after which such blocks stay in the heap (or a decoding thread's arena) once freed:
// resident memory would keep every page a scene ever decoded. A fixed threshold keeps big
// blocks mapped on their own, so freeing one gives it back.
void return_big_blocks_to_the_system() {
#ifdef __GLIBC__
    static const bool once = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0;
    (void)once;
#endif
}

// Decoding threads leave libpng's and zlib's smaller blocks free in arenas of their own, which
// glibc keeps mapped: hand them back once a batch of decodes is over.
void trim_heap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The most a decode is held back, in ms (a test hook; 0: never). Read from
// ZULAN_TEST_DECODE_DELAY_MS at start.
std::atomic<int>& decode_delay_ms() {
    static std::atomic<int> ms = [] {
        const char* v = std::getenv("ZULAN_TEST_DECODE_DELAY_MS");
        return v ? std::clamp(std::atoi(v), 0, 10000) : 0;
    }();
    return ms;
}

// A random wait of up to decode_delay_ms(), as a loaded machine gives a decode; the clock's
// randomness, never the game's.
void hold_back_decode() {
    const int most = decode_delay_ms().load(std::memory_order_relaxed);
    if (most <= 0) return;
    thread_local std::minstd_rand pick{std::random_device{}()};
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(pick)));
}

// Safe on a worker thread: SDL keeps its error text per thread.
SpriteLibrary::Decoded decode_png(const std::filesystem::path& file) {
    return_big_blocks_to_the_system();
    hold_back_decode();
    SpriteLibrary::Decoded d;
    if (file.empty()) {
        d.error = "no file named";
        return d;
    }
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) {
        d.error = IMG_GetError();
        return d;
    }
    // One pixel layout for every page: straight-alpha ARGB, as the text surfaces are. The
    // packer writes RGBA pages, which decode as ABGR8888 words: swapping red and blue in place
    // makes them ARGB8888 words without a second page-sized copy (a converted copy doubled the
    // page's memory while it was made, and took as long again as the decode).
    if (raw->format->format == SDL_PIXELFORMAT_ABGR8888 && !SDL_MUSTLOCK(raw)) {
        for (int y = 0; y < raw->h; ++y) {
            auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(raw->pixels) + y * raw->pitch);
            for (int x = 0; x < raw->w; ++x) {
                Uint32 v = px[x];
                px[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
            }
        }
        d.surface = SDL_CreateRGBSurfaceWithFormatFrom(raw->pixels, raw->w, raw->h, 32, raw->pitch,
                                                       SDL_PIXELFORMAT_ARGB8888);
        if (d.surface) {
            d.surface->userdata = raw;  // owns the pixels: freed with the page (free_surface)
            return d;
        }
    } else {
        d.surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    }
    SDL_FreeSurface(raw);
    if (!d.surface) d.error = SDL_GetError();
    return d;
}

}  // namespace

// A decoded page may view the pixels of the surface its PNG decoded into (its userdata).
void SpriteLibrary::free_surface(SDL_Surface* s) {
    if (!s) return;
    auto* owner = static_cast<SDL_Surface*>(s->userdata);
    SDL_FreeSurface(s);
    if (owner) SDL_FreeSurface(owner);
}

void SpriteLibrary::set_decode_delay_for_tests(int max_ms) {
    decode_delay_ms().store(std::max(0, max_ms));
}

SpriteLibrary::~SpriteLibrary() {
    clear();
}

SpriteLibrary& SpriteLibrary::global() {
    static SpriteLibrary lib;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        lib.load_dir(default_dir());
    }
    return lib;
}

std::filesystem::path SpriteLibrary::default_dir() {
    return std::filesystem::path(ZULAN_ASSET_DIR) / "atlas";
}

void SpriteLibrary::clear() {
    for (auto& p : pages_) {
        if (p.pending.valid()) {
            Decoded d = p.pending.get();
            free_surface(d.surface);
        }
        free_surface(p.surface);
    }
    pages_.clear();
    sprites_.clear();
    decoding_ = 0;
    ++generation_;
    ++epoch_;
}

int SpriteLibrary::load_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        log::info("no sprite atlases in {}", dir.string());
        return 0;
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Same order on every machine: a name found in two atlases resolves the same way.
    std::sort(files.begin(), files.end());
    int n = 0;
    for (auto& f : files) n += load_atlas(f) ? 1 : 0;
    return n;
}

bool SpriteLibrary::load_atlas(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::error("{}: cannot read the atlas", file.string());
        return false;
    }
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log::error("{}: not a JSON object", file.string());
        return false;
    }
    // Pages: the packer writes "pages": [{"file": ...}]; an older layout had one "image".
    int first_page = int(pages_.size());
    std::vector<int> page_ids;
    auto add_page = [&](const std::string& name) {
        Page p;
        p.file = file.parent_path() / name;
        pages_.push_back(std::move(p));
        page_ids.push_back(int(pages_.size()) - 1);
    };
    if (auto it = j.find("pages"); it != j.end() && it->is_array()) {
        for (auto& p : *it) {
            if (p.is_object() && p.contains("file") && p["file"].is_string())
                add_page(p["file"].get<std::string>());
            else if (p.is_string())
                add_page(p.get<std::string>());
            else
                add_page("");  // keeps page indices aligned; fails to load with a message
        }
    } else if (auto im = j.find("image"); im != j.end() && im->is_string()) {
        add_page(im->get<std::string>());
    } else {
        add_page(file.stem().string() + ".png");
    }
    (void)first_page;

    auto sprites = j.find("sprites");
    if (sprites == j.end() || !sprites->is_object()) {
        log::error("{}: no \"sprites\" object", file.string());
        return false;
    }
    float atlas_ppu = number_or(j, "pixels_per_unit", number_or(j, "ppu", 100));
    for (auto it = sprites->begin(); it != sprites->end(); ++it) {
        const json& s = it.value();
        if (!s.is_object()) {
            log::error("{}: sprite \"{}\" is not an object", file.string(), it.key());
            continue;
        }
        SpriteInfo info;
        int page = int_or(s, "page", 0);
        if (page < 0 || page >= int(page_ids.size())) {
            log::error("{}: sprite \"{}\" names page {} of {}", file.string(), it.key(), page,
                       page_ids.size());
            continue;
        }
        info.page = page_ids[page];
        info.rect = {int_or(s, "x", 0), int_or(s, "y", 0), int_or(s, "w", 0), int_or(s, "h", 0)};
        if (info.rect.w <= 0 || info.rect.h <= 0) {
            log::error("{}: sprite \"{}\" has no size", file.string(), it.key());
            continue;
        }
        if (auto pv = s.find("pivot"); pv != s.end() && pv->is_array() && pv->size() == 2 &&
                                       (*pv)[0].is_number() && (*pv)[1].is_number())
            info.pivot = {(*pv)[0].get<float>(), (*pv)[1].get<float>()};
        info.pixels_per_unit = number_or(s, "pixels_per_unit", number_or(s, "ppu", atlas_ppu));
        if (!(info.pixels_per_unit > 0)) info.pixels_per_unit = 100;
        if (sprites_.count(it.key()))
            log::warn("{}: sprite \"{}\" already came from another atlas; keeping the first",
                      file.string(), it.key());
        else
            sprites_.emplace(it.key(), info);
    }
    ++generation_;
    return true;
}

void SpriteLibrary::add_sprite(const std::string& name, SDL_Surface* surface, Vec2 pivot,
                               float ppu) {
    if (!surface) return;
    Page p;
    p.surface = surface;
    p.version = 1;
    p.resident = true;
    pages_.push_back(std::move(p));
    SpriteInfo info;
    info.page = int(pages_.size()) - 1;
    info.rect = {0, 0, surface->w, surface->h};
    info.pivot = pivot;
    info.pixels_per_unit = ppu > 0 ? ppu : 100;
    sprites_[name] = info;
    ++generation_;
}

void SpriteLibrary::add_sprite_drawn_on_use(const std::string& name, int w, int h,
                                            std::function<SDL_Surface*()> draw, Vec2 pivot,
                                            float ppu) {
    if (w <= 0 || h <= 0 || !draw) return;
    Page p;
    p.draw = std::move(draw);
    p.draw_w = w, p.draw_h = h;
    p.version = 1;
    pages_.push_back(std::move(p));
    SpriteInfo info;
    info.page = int(pages_.size()) - 1;
    info.rect = {0, 0, w, h};
    info.pivot = pivot;
    info.pixels_per_unit = ppu > 0 ? ppu : 100;
    sprites_[name] = info;
    ++generation_;
}

const SpriteInfo* SpriteLibrary::find(std::string_view name) const {
    if (name.empty()) return nullptr;
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : &it->second;
}

SDL_Surface* SpriteLibrary::page_surface(int i) {
    if (i < 0 || i >= int(pages_.size())) return nullptr;
    Page& p = pages_[size_t(i)];
    if (!p.surface && !p.failed) finish_decode(p);
    if (p.surface) p.resident = true;
    return p.surface;
}

void SpriteLibrary::start_decode(Page& p) {
    if (p.surface || p.failed || p.pending.valid() || p.file.empty()) return;
    // Initialised here, once, not by the first of several threads at the same time.
    static const bool png_ready = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)png_ready;
    p.pending = std::async(std::launch::async, decode_png, p.file);
    ++decoding_;
}

void SpriteLibrary::finish_decode(Page& p) {
    if (p.draw) {
        make_drawn_page(p);
        return;
    }
    // An in-memory page whose pixels went cannot come back.
    if (p.file.empty() && !p.pending.valid()) {
        p.failed = true;
        return;
    }
    const bool threaded = p.pending.valid();
    Decoded d = threaded ? p.pending.get() : decode_png(p.file);
    ++decodes_;
    if (threaded && --decoding_ == 0) trim_heap();
    if (!d.surface) {
        p.failed = true;
        log::error("atlas page {}: {}", p.file.string(), d.error);
        return;
    }
    p.surface = d.surface;
    // Read again after it was let go, the page holds the same pixels as before.
    if (p.version == 0) p.version = 1;
    p.resident = true;
}

void SpriteLibrary::make_drawn_page(Page& p) {
    std::function<SDL_Surface*()> draw = std::move(p.draw);
    p.draw = nullptr;
    SDL_Surface* s = draw();
    if (!s || s->w != p.draw_w || s->h != p.draw_h) {
        if (s)
            log::error("a picture drawn in memory is {} x {} px, its sprite {} x {}", s->w, s->h,
                       p.draw_w, p.draw_h);
        free_surface(s);
        p.failed = true;
        return;
    }
    p.surface = s;
    p.resident = true;
}

void SpriteLibrary::free_pixels(Page& p) {
    if (p.pending.valid()) {
        Decoded d = p.pending.get();
        free_surface(d.surface);
        if (--decoding_ == 0) trim_heap();
    }
    free_surface(p.surface);
    p.surface = nullptr;
    p.resident = false;
}

void SpriteLibrary::hold_as_texture(int i) {
    if (i < 0 || i >= int(pages_.size())) return;
    Page& p = pages_[size_t(i)];
    ++p.textures;
    p.resident = true;
    // A page read from a file can be read again should another renderer want it; pixels made
    // in memory stay (they are small and cannot).
    if (!keep_decoded && !p.file.empty() && p.surface) {
        free_surface(p.surface);
        p.surface = nullptr;
    }
}

void SpriteLibrary::release_texture(int i) {
    if (i < 0 || i >= int(pages_.size())) return;
    Page& p = pages_[size_t(i)];
    if (p.textures > 0) --p.textures;
    if (p.textures == 0 && !p.surface) p.resident = false;
}

}  // namespace zl

namespace zl {

namespace {
bool may_hold_names(const std::string& type) {
    for (const char* plain : {"bool", "int", "float", "vector", "colour", "object"})
        if (type == plain) return false;
    return type.rfind("component ", 0) != 0;
}
}  // namespace

std::vector<bool> SpriteLibrary::pages_wanted_by(
    const std::vector<std::shared_ptr<GameObject>>& roots, Wanted which) const {
    const bool named_in_fields = which != Wanted::Shown;
    const bool active_only = which != Wanted::Named;
    std::vector<bool> wanted(pages_.size(), false);
    auto want = [&](const std::string& name) {
        if (name.empty()) return;
        if (const SpriteInfo* info = find(name);
            info && info->page >= 0 && info->page < int(wanted.size()))
            wanted[size_t(info->page)] = true;
    };
    // Game behaviours name sprites in fields of their own (a ride's pictures by index, a
    // cinematic's cues): but for Wanted::Shown every string a described field holds counts when
    // it names a sprite.
    std::function<void(const json&)> strings = [&](const json& j) {
        if (j.is_string())
            want(j.get_ref<const std::string&>());
        else if (j.is_array() || j.is_object())
            for (const auto& v : j) strings(v);
    };
    for (const auto& r : roots)
        r->walk([&](GameObject& o) {
            // Walked from the roots, an inactive object hides its children (a scene still being
            // loaded is not attached yet, so its objects are not active in the world).
            if (active_only && !o.active_self()) return false;
            for (const auto& c : o.components()) {
                if (active_only && !c->enabled()) continue;
                if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
                    want(sr->sprite);
                } else if (auto* img = dynamic_cast<Image*>(c.get())) {
                    want(img->sprite);
                } else if (auto* t = dynamic_cast<Terrain*>(c.get())) {
                    want(t->soil_sprite);
                    want(t->grass_sprite);
                } else if (const TypeInfo* type = c->type(); type && named_in_fields) {
                    for (const FieldInfo& f : type->fields)
                        if (f.write && !f.alternatives && may_hold_names(f.type_name))
                            strings(f.write(*c));
                }
            }
            return true;
        });
    return wanted;
}

int SpriteLibrary::keep_only_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots) {
    // A page some behaviour may still show stays; it is not decoded for that alone.
    std::vector<bool> wanted = pages_wanted_by(roots, Wanted::Named);
    int gone = 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        Page& p = pages_[i];
        if (wanted[i] || !(p.resident || p.pending.valid())) continue;
        if (p.file.empty()) continue;  // pixels made in memory cannot be read again
        free_pixels(p);
        ++gone;
    }
    if (gone > 0) ++residency_;
    return gone;
}

int SpriteLibrary::prefetch_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots,
                                     Wanted which) {
    return prefetch_wanted(pages_wanted_by(roots, which));
}

int SpriteLibrary::prefetch_wanted(const std::vector<bool>& wanted) {
    int started = 0;
    for (size_t i = 0; i < wanted.size() && i < pages_.size(); ++i) {
        Page& p = pages_[i];
        if (!wanted[i] || p.surface || p.failed || p.textures > 0 || p.pending.valid()) continue;
        start_decode(p);
        started += p.pending.valid() ? 1 : 0;
    }
    return started;
}

int SpriteLibrary::decode_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots,
                                   Wanted which) {
    std::vector<bool> wanted = pages_wanted_by(roots, which);
    std::vector<size_t> now;
    for (size_t i = 0; i < wanted.size(); ++i) {
        Page& p = pages_[i];
        if (!wanted[i] || p.surface || p.failed || p.textures > 0) continue;
        // Each on a thread of its own: a level's pages decode side by side.
        start_decode(p);
        now.push_back(i);
    }
    for (size_t i : now) finish_decode(pages_[i]);
    return int(now.size());
}

}  // namespace zl

namespace zl {

int SpriteLibrary::prefetch_pages_named_in(const json& scene_data) {
    std::vector<bool> wanted(pages_.size(), false);
    std::function<void(const json&)> walk = [&](const json& j) {
        if (j.is_array()) {
            for (const auto& v : j) walk(v);
            return;
        }
        if (!j.is_object()) return;
        if (auto a = j.find("active"); a != j.end() && a->is_boolean() && !a->get<bool>()) return;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            bool names_sprite = key.size() >= 6 && key.compare(key.size() - 6, 6, "sprite") == 0;
            if (names_sprite && it->is_string()) {
                if (const SpriteInfo* info = find(it->get_ref<const std::string&>());
                    info && info->page >= 0 && info->page < int(wanted.size()))
                    wanted[size_t(info->page)] = true;
            } else {
                walk(*it);
            }
        }
    };
    walk(scene_data);
    return prefetch_wanted(wanted);
}

void SpriteLibrary::follow_scenes(World& world) {
    // The level's pages decode on worker threads from the loading panel's first frame; its
    // last frame waits for what is left of them (the switch comes in that frame all the same).
    world.scenes().on_async_read = [this](const json& data) { prefetch_pages_named_in(data); };
    world.scenes().on_async_built = [this](const std::vector<std::shared_ptr<GameObject>>& roots) {
        decode_pages_of(roots);
    };
    world.scenes().on_switched = [this, &world] {
        keep_only_pages_of(world.roots());
        // What the scene spawned or dressed as it woke (a rider in the saved outfit) is in the
        // world only now; after an asynchronous load these few pages are all that is left.
        decode_pages_of(world.roots(), Wanted::Shown);
    };
}

void SpriteLibrary::release_pages_on_scene_change(World& world) {
    world.scenes().on_switched = [this, &world] {
        keep_only_pages_of(world.roots());
        forget_made_pages_not_named_by(world.roots());
    };
}

int SpriteLibrary::forget_made_pages_not_named_by(
    const std::vector<std::shared_ptr<GameObject>>& roots) {
    std::vector<bool> wanted = pages_wanted_by(roots, Wanted::Named);
    std::vector<bool> gone(pages_.size(), false);
    int count = 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        Page& p = pages_[i];
        if (wanted[i] || !p.file.empty() || !(p.surface || p.draw) || p.textures > 0) continue;
        free_pixels(p);
        p.draw = nullptr;
        p.failed = true;  // nothing to read it again from
        gone[i] = true;
        ++count;
    }
    if (count == 0) return 0;
    for (auto it = sprites_.begin(); it != sprites_.end();)
        it = it->second.page >= 0 && gone[size_t(it->second.page)] ? sprites_.erase(it)
                                                                   : std::next(it);
    ++residency_;
    ++generation_;
    return count;
}

}  // namespace zl
