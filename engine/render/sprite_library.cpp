#include "engine/render/sprite_library.hpp"

#include <algorithm>
#include <fstream>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_renderer.hpp"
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

}  // namespace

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
    for (auto& p : pages_)
        if (p.surface) SDL_FreeSurface(p.surface);
    pages_.clear();
    sprites_.clear();
    ++generation_;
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
    pages_.push_back(std::move(p));
    SpriteInfo info;
    info.page = int(pages_.size()) - 1;
    info.rect = {0, 0, surface->w, surface->h};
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
    Page& p = pages_[i];
    if (p.surface || p.failed) return p.surface;
    SDL_Surface* raw = p.file.empty() ? nullptr : IMG_Load(p.file.string().c_str());
    if (!raw) {
        p.failed = true;
        log::error("atlas page {}: {}", p.file.string(),
                   p.file.empty() ? "no file named" : IMG_GetError());
        return nullptr;
    }
    // One pixel layout for every page: straight-alpha ARGB, as the text surfaces are.
    p.surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!p.surface) {
        p.failed = true;
        log::error("atlas page {}: {}", p.file.string(), SDL_GetError());
    }
    ++p.version;
    return p.surface;
}

}  // namespace zl

namespace zl {

int SpriteLibrary::decode_pages_of(const std::vector<std::shared_ptr<GameObject>>& roots) {
    std::vector<bool> wanted(pages_.size(), false);
    auto want = [&](const std::string& name) {
        if (name.empty()) return;
        if (const SpriteInfo* info = find(name);
            info && info->page >= 0 && info->page < int(wanted.size()))
            wanted[size_t(info->page)] = true;
    };
    for (const auto& r : roots)
        r->walk([&](GameObject& o) {
            for (auto* sr : o.get_all<SpriteRenderer>()) want(sr->sprite);
            for (auto* img : o.get_all<Image>()) want(img->sprite);
            return true;
        });
    int decoded = 0;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] && !pages_[i].surface && !pages_[i].failed) {
            page_surface(int(i));
            ++decoded;
        }
    return decoded;
}

}  // namespace zl
