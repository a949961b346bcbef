#include "engine/render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <SDL_image.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/terrain.hpp"
#include "engine/scene/content.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

namespace zl {

namespace {

Uint8 to_byte(float v) {
    return Uint8(clamp01(v) * 255.0f + 0.5f);
}

SDL_Color to_sdl(Color c) {
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

constexpr Color kMagenta{1, 0, 1, 1};
// Scaled sprite copies: at most this many bytes of pixels, each at most a screenful; one nobody
// drew for this many frames is let go.
constexpr size_t kScaledCacheBytes = 24u << 20;
constexpr int kScaledMaxPixels = 1920 * 1080;
constexpr uint64_t kScaledFrames = 90;
// Rotated copies take at most this share of those bytes, each copy (and the box a sprite is
// turned into for one frame) at most this many pixels.
constexpr size_t kRotatedCacheBytes = 12u << 20;
constexpr int kRotatedMaxPixels = 512 * 512;

// A place and size that whole pixels can hold: a sprite scaled past any screen's reach is drawn
// as it is, not cut to integers that overflow.
bool fits_pixels(const SDL_FRect& r) {
    return r.w > 0 && r.w <= 4096 && r.h > 0 && r.h <= 4096 && std::fabs(r.x) < 1e8f &&
           std::fabs(r.y) < 1e8f;
}
// Stretched by at most this share, a kept copy (or a piece of a terrain's band) drawn pixel for
// nearest pixel shows no seam or step a player could see while the picture zooms.
constexpr float kNearCopy = 0.08f;
// A piece of a terrain's band off screen this many frames is let go.
constexpr uint64_t kBandPieceFrames = 30;

long floor_div(long a, long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A text texture nobody drew for this many frames is let go (its text changed or left).
constexpr uint64_t kTextTextureFrames = 120;

// The pixels of an atlas page, readable while this lives: the library's own while it keeps them,
// else read back from the page's streaming texture, which a software renderer keeps as plain
// memory.
class PagePixels {
  public:
    PagePixels(SDL_Surface* kept, SDL_Texture* tex) : surface_(kept) {
        if (surface_ || !tex) return;
        void* px = nullptr;
        int pitch = 0, w = 0, h = 0;
        Uint32 format = 0;
        SDL_QueryTexture(tex, &format, nullptr, &w, &h);
        if (SDL_LockTexture(tex, nullptr, &px, &pitch) != 0) return;
        locked_ = tex;
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, pitch, format);
    }
    ~PagePixels() {
        if (!locked_) return;
        if (surface_) SDL_FreeSurface(surface_);
        SDL_UnlockTexture(locked_);
    }
    PagePixels(const PagePixels&) = delete;
    PagePixels& operator=(const PagePixels&) = delete;
    // nullptr when there is nothing to read.
    SDL_Surface* surface() const { return surface_; }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* locked_ = nullptr;
};

// Turns a sprite (src on the page, scaled to w x h and mirrored by flip) by `degrees`
// counter-clockwise on screen into a bw x bh box whose point (mid_x, mid_y) the sprite's middle
// lands on. Each box pixel samples the page bilinearly inside the sprite, weighting texels by
// their coverage so that see-through texels lend no colour; the sprite's outline is smoothed over
// one screen pixel, so a sprite at a right angle keeps its hard edges. The box keeps the page's
// layout (coverage in the top byte, colour not premultiplied), as a blended copy wants it.
void turn_sprite(const SDL_Surface* page, const SDL_Rect& src, int w, int h, int flip, int degrees,
                 Uint32* out, int out_pitch, int bw, int bh, float mid_x, float mid_y) {
    const double a = degrees * (std::numbers::pi / 180.0);
    const float ca = float(std::cos(a)), sa = float(std::sin(a));
    const float fw = float(w), fh = float(h);
    // Page texel per screen pixel along the sprite, mirrored as asked.
    const bool mx = flip & SDL_FLIP_HORIZONTAL, my = flip & SDL_FLIP_VERTICAL;
    const float kx = float(src.w) / fw * (mx ? -1 : 1), ky = float(src.h) / fh * (my ? -1 : 1);
    const float ox = float(mx ? src.x + src.w : src.x) - 0.5f;
    const float oy = float(my ? src.y + src.h : src.y) - 0.5f;
    // Texel positions in 1/256ths, kept inside the sprite.
    const int u_lo = src.x * 256, u_hi = (src.x + src.w - 1) * 256;
    const int v_lo = src.y * 256, v_hi = (src.y + src.h - 1) * 256;
    const int x_last = src.x + src.w - 1, y_last = src.y + src.h - 1;
    const auto* base = static_cast<const Uint8*>(page->pixels);
    const int pitch = page->pitch;
    // The columns of a row where `start + step * x` lies strictly inside (lo, hi).
    auto inside = [](float start, float step, float lo, float hi, int& from, int& to) {
        if (std::fabs(step) < 1e-6f) {
            if (start <= lo || start >= hi) from = to = 0;
            return;
        }
        // Kept within ints: a step near zero puts the bounds far off.
        float t0 = std::clamp((lo - start) / step, -1e6f, 1e6f);
        float t1 = std::clamp((hi - start) / step, -1e6f, 1e6f);
        if (t0 > t1) std::swap(t0, t1);
        from = std::max(from, int(std::floor(t0 - 0.5f)));
        to = std::min(to, int(std::ceil(t1 + 0.5f)));
    };
    for (int by = 0; by < bh; ++by) {
        Uint32* row = reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(out) + by * out_pitch);
        const float dy = float(by) + 0.5f - mid_y;
        // Where the middle of the row's first pixel sits on the upright sprite (screen pixels),
        // and the step from one pixel to the next.
        const float lx0 = (0.5f - mid_x) * ca - dy * sa + fw * 0.5f;
        const float ly0 = (0.5f - mid_x) * sa + dy * ca + fh * 0.5f;
        int from = 0, to = bw;
        inside(lx0, ca, -0.5f, fw + 0.5f, from, to);
        inside(ly0, sa, -0.5f, fh + 0.5f, from, to);
        from = std::clamp(from, 0, bw);
        to = std::clamp(to, from, bw);
        std::fill(row, row + from, 0u);
        std::fill(row + to, row + bw, 0u);
        // Branch-free inside: the sun's rays would have the branches guess wrong at every edge.
        for (int bx = from; bx < to; ++bx) {
            const float lx = lx0 + float(bx) * ca, ly = ly0 + float(bx) * sa;
            const float edge = std::min(std::max(std::min(lx, fw - lx) + 0.5f, 0.0f), 1.0f) *
                               std::min(std::max(std::min(ly, fh - ly) + 0.5f, 0.0f), 1.0f);
            const int u = std::min(std::max(int((ox + lx * kx) * 256.0f), u_lo), u_hi);
            const int v = std::min(std::max(int((oy + ly * ky) * 256.0f), v_lo), v_hi);
            const int x0 = u >> 8, y0 = v >> 8;
            const int x1 = std::min(x0 + 1, x_last), y1 = std::min(y0 + 1, y_last);
            const Uint32 fx = Uint32(u & 255), fy = Uint32(v & 255);
            const auto* r0 = reinterpret_cast<const Uint32*>(base + y0 * pitch);
            const auto* r1 = reinterpret_cast<const Uint32*>(base + y1 * pitch);
            const Uint32 t[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
            // Weights in 1/256ths of a texel, times each texel's coverage: see-through texels
            // lend no colour.
            const Uint32 e = Uint32(edge * 256.0f + 0.5f);
            const Uint32 w10 = (fx * (256 - fy) * e) >> 16, w01 = ((256 - fx) * fy * e) >> 16,
                         w11 = (fx * fy * e) >> 16;
            const Uint32 wt[4] = {e - w10 - w01 - w11, w10, w01, w11};  // summing to e
            Uint32 k = 0, s0 = 0, s1 = 0, s2 = 0;  // at most 256 * 255 * 255: fits
            for (int i = 0; i < 4; ++i) {
                const Uint32 ki = wt[i] * (t[i] >> 24);
                k += ki;
                s0 += ki * (t[i] & 255u);
                s1 += ki * ((t[i] >> 8) & 255u);
                s2 += ki * ((t[i] >> 16) & 255u);
            }
            const Uint32 cover = (k + 128) >> 8;
            const float inv = 1.0f / float(std::max(k, 1u));
            const Uint32 c0 = Uint32(float(s0) * inv + 0.5f), c1 = Uint32(float(s1) * inv + 0.5f),
                         c2 = Uint32(float(s2) * inv + 0.5f);
            row[bx] = cover == 0 ? 0u : (cover << 24 | c2 << 16 | c1 << 8 | c0);
        }
    }
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, text::TextRenderer* text, SpriteLibrary* sprites)
    : sdl_(sdl), text_(text), sprites_(sprites ? sprites : &SpriteLibrary::global()) {
    if (!text_) {
        own_text_ = std::make_unique<text::TextRenderer>();
        text_ = own_text_.get();
    }
    if (!sdl_) {
        log::error("renderer: no SDL renderer");
        return;
    }
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // One white pixel, tinted per draw: plain colour rectangles and missing-sprite
    // placeholders take the same path as sprites, rotation and all.
    white_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white_) {
        Uint32 px = 0xFFFFFFFFu;
        SDL_UpdateTexture(white_, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    } else {
        log::error("renderer: cannot make a texture: {}", SDL_GetError());
    }
}

struct Renderer::Scaled {
    SDL_Texture* texture = nullptr;
    size_t bytes = 0;
    bool opaque = false;
    int uses = 0;  // frames that asked for it; made on the second
    uint64_t last_used = 0;
    bool failed = false;  // its page could not be read or no texture made: not tried again
    // The part of the sprite's box (its turned box, for a rotated copy) that shows: the copy
    // holds only that.
    int x = 0, y = 0, w = 0, h = 0;
    bool empty = false;  // nothing shows
    // Rows of the kept part [solid_y0, solid_y1) where every pixel is opaque (the longest such
    // run): copied without blending, which is the same picture for less work.
    int solid_y0 = 0, solid_y1 = 0;
};

Renderer::~Renderer() {
    // The scaled and rotated copies go with the pages.
    drop_page_textures(sprites_->epoch() == library_epoch_);
    for (auto& [k, v] : text_textures_)
        if (v.texture) SDL_DestroyTexture(v.texture);
    for (Scratch* sc : {&turn_scratch_, &band_scratch_})
        if (sc->texture) SDL_DestroyTexture(sc->texture);
    for (auto& [terrain, pieces] : band_pieces_)
        for (BandPieces& b : pieces.bands) drop_band_pieces(b);
    if (white_) SDL_DestroyTexture(white_);
}

Vec2 Renderer::output_size() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    return {float(w), float(h)};
}

int Renderer::sorting_layer_index(World& w, const std::string& name) {
    int i = -1;
    if (w.has_content())
        i = w.content().settings().sorting_layer_index(name);
    else if (name == "Default")
        i = 0;
    if (i < 0) {
        log::content_warning("sorting layer", name);
        return 0;
    }
    return i;
}

std::vector<SpriteRenderer*> Renderer::draw_order(World& w) {
    struct Item {
        int layer, order;
        size_t scene;
        SpriteRenderer* sr;
    };
    std::vector<Item> items;
    size_t n = 0;
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        for (auto* sr : o.get_all<SpriteRenderer>())
            if (sr->enabled())
                items.push_back({sorting_layer_index(w, sr->sorting_layer), sr->order, n++, sr});
        return true;
    });
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.scene < b.scene;
    });
    std::vector<SpriteRenderer*> out;
    out.reserve(items.size());
    for (auto& i : items) out.push_back(i.sr);
    return out;
}

namespace {
struct Hasher {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void f(float v) { bytes(&v, sizeof v); }
    void v2(Vec2 v) { f(v.x), f(v.y); }
    void c(const Color& x) { f(x.r), f(x.g), f(x.b), f(x.a); }
    void s(const std::string& x) {
        bytes(x.data(), x.size());
        bytes("\0", 1);
    }
    void i(int64_t v) { bytes(&v, sizeof v); }
};
}  // namespace

uint64_t Renderer::frame_signature(World& w) const {
    Hasher hs;
    float alpha = w.draw_alpha();
    hs.v2(output_size());
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        bool visual = false;
        for (auto& comp : o.components()) {
            if (!comp->enabled()) continue;
            if (auto* sr = dynamic_cast<SpriteRenderer*>(comp.get())) {
                hs.s(sr->sprite), hs.s(sr->sorting_layer), hs.i(sr->order), hs.c(sr->color);
                hs.i(sr->flip_x * 2 + sr->flip_y), hs.v2(sr->size);
                visual = true;
            } else if (auto* img = dynamic_cast<Image*>(comp.get())) {
                hs.s(img->sprite), hs.c(img->color), hs.i(img->filled), hs.i(int(img->fill_method));
                hs.i(int(img->fit)), hs.v2(img->cover_keep);
                hs.f(img->fill_amount);
                visual = true;
            } else if (auto* t = dynamic_cast<Text*>(comp.get())) {
                hs.s(t->text), hs.s(t->font), hs.f(t->font_size), hs.c(t->color),
                    hs.i(int(t->align));
                hs.i(t->bold);
                visual = true;
            } else if (auto* rt = dynamic_cast<RectTransform*>(comp.get())) {
                hs.v2(rt->anchor_min), hs.v2(rt->anchor_max), hs.v2(rt->pivot);
                hs.v2(rt->anchored_position), hs.v2(rt->size_delta);
                visual = true;
            } else if (auto* cam = dynamic_cast<Camera*>(comp.get())) {
                hs.f(cam->orthographic_size), hs.c(cam->background);
                visual = true;
            } else if (auto* b = dynamic_cast<Button*>(comp.get())) {
                hs.i(b->pressed), hs.i(b->focused), hs.c(b->pressed_color);
            }
        }
        // Parents move their children, so every object on the way is part of the picture.
        hs.i(int64_t(o.id())), hs.i(visual);
        hs.v2(o.local_position()), hs.f(o.local_rotation()), hs.v2(o.local_scale());
        // Drawn between physics steps: the same pose shows elsewhere as the clock runs on.
        if (o.step_motion() != Vec2{} || o.step_turn() != 0) hs.v2(o.drawn_position(alpha));
        if (o.get<Camera>()) hs.v2(o.drawn_position(alpha));
        return true;
    });
    return hs.h;
}

void Renderer::draw(World& w) {
    stats_ = {};
    ++frame_;
    if (!sdl_) return;
    if (library_epoch_ != sprites_->epoch()) {
        // Every page went: none of the textures shows what its index names now.
        drop_page_textures(false);
        library_epoch_ = sprites_->epoch();
        library_residency_ = sprites_->residency();
    } else if (library_residency_ != sprites_->residency()) {
        // A scene change let go of pages: their textures and scaled copies go too.
        for (size_t p = 0; p < pages_.size(); ++p)
            if (pages_[p] && !sprites_->page_resident(int(p))) drop_page_texture(int(p), true);
        library_residency_ = sprites_->residency();
    }
    Vec2 screen = output_size();
    Camera* cam = Camera::main(w);
    SDL_Color bg = cam ? to_sdl(cam->background) : SDL_Color{0, 0, 0, 255};
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl_);
    if (cam) draw_world(w, screen);
    draw_ui(w, screen);
    sweep_text_textures();
    sweep_scaled();
    sweep_band_pieces();
}

// --- world ---

void Renderer::draw_world(World& w, Vec2 screen) {
    Camera* cam = Camera::main(w);
    if (!cam || screen.y <= 0 || cam->orthographic_size <= 0) return;
    float px_per_unit = screen.y / (2 * cam->half_height(screen));
    // Everything is drawn where it is between the last two physics steps, the camera too.
    float alpha = w.draw_alpha();
    Rect view = cam->view_rect(screen);
    Vec2 cam_shift = cam->object().drawn_position(alpha) - cam->object().position();
    view.x += cam_shift.x;
    view.y += cam_shift.y;
    // Terrain bands sort with the sprites by layer and order (before sprites of the same order).
    struct Band {
        int layer, order;
        Terrain* t;
    };
    std::vector<Band> bands;
    for (Terrain* t : w.find_all<Terrain>())
        if (t->enabled()) bands.push_back({sorting_layer_index(w, t->sorting_layer), t->order, t});
    std::stable_sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    size_t next_band = 0;
    for (SpriteRenderer* sr : draw_order(w)) {
        if (next_band < bands.size()) {
            int layer = sorting_layer_index(w, sr->sorting_layer);
            while (next_band < bands.size() &&
                   (bands[next_band].layer < layer ||
                    (bands[next_band].layer == layer && bands[next_band].order <= sr->order)))
                draw_terrain(*bands[next_band++].t, view, screen);
        }
        GameObject& o = sr->object();
        Vec2 pos = o.drawn_position(alpha);
        Rect b = sr->bounds(*sprites_);
        Vec2 lag = pos - o.position();
        b.x += lag.x;
        b.y += lag.y;
        if (b.x > view.x + view.w || b.x + b.w < view.x || b.y > view.y + view.h ||
            b.y + b.h < view.y) {
            ++stats_.culled;
            continue;
        }
        Vec2 p{(pos.x - view.x) / view.w * screen.x, (pos.y - view.y) / view.h * screen.y};
        draw_sprite(*sr, px_per_unit, {p.x, screen.y - p.y}, o.drawn_rotation(alpha));
    }
    while (next_band < bands.size()) draw_terrain(*bands[next_band++].t, view, screen);
}

void Renderer::draw_terrain(Terrain& t, const Rect& view, Vec2 screen) {
    const std::vector<Vec2>& s = t.surface();
    if (s.size() < 2 || view.w <= 0 || view.h <= 0) return;
    const float view_x0 = view.x, view_x1 = view.x + view.w, view_y0 = view.y;
    if (s.back().x < view_x0 || s.front().x > view_x1) return;

    // A sprite's rectangle on its atlas page as texture coordinates, half a pixel inside so
    // linear filtering never reads the neighbour.
    struct Tile {
        SDL_Texture* tex = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    auto tile_of = [&](const std::string& name) {
        Tile tl;
        if (name.empty()) return tl;
        const SpriteInfo* info = sprites_->find(name);
        SDL_Texture* page = info ? page_texture(info->page) : nullptr;
        if (!page) {
            if (!info) log::content_warning("sprite", name);
            return tl;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(page, nullptr, nullptr, &tw, &th);
        if (tw <= 0 || th <= 0) return tl;
        tl.tex = page;
        tl.u0 = (info->rect.x + 0.5f) / float(tw);
        tl.u1 = (info->rect.x + info->rect.w - 0.5f) / float(tw);
        tl.v0 = (info->rect.y + 0.5f) / float(th);
        tl.v1 = (info->rect.y + info->rect.h - 0.5f) / float(th);
        return tl;
    };
    auto to_px = [&](Vec2 p) {
        return SDL_FPoint{(p.x - view.x) / view.w * screen.x,
                          screen.y - (p.y - view.y) / view.h * screen.y};
    };
    auto emit_quad = [&](Vec2 a_top, Vec2 b_top, Vec2 b_bot, Vec2 a_bot, float ua, float ub,
                         float vt, float vb, const Tile& tl, SDL_Color c) {
        auto lerp = [](float x0, float x1, float f) { return x0 + (x1 - x0) * f; };
        float u_a = lerp(tl.u0, tl.u1, ua), u_b = lerp(tl.u0, tl.u1, ub);
        float v_t = lerp(tl.v0, tl.v1, vt), v_b = lerp(tl.v0, tl.v1, vb);
        SDL_Vertex q[4] = {{to_px(a_top), c, {u_a, v_t}},
                           {to_px(b_top), c, {u_b, v_t}},
                           {to_px(b_bot), c, {u_b, v_b}},
                           {to_px(a_bot), c, {u_a, v_b}}};
        for (int i : {0, 1, 2, 0, 2, 3}) geometry_.push_back(q[i]);
    };
    auto flush = [&](const Tile& tl) {
        if (geometry_.empty()) return;
        SDL_Texture* tex = tl.tex ? tl.tex : white_;
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_RenderGeometry(sdl_, tex, geometry_.data(), int(geometry_.size()), nullptr, 0);
        }
        stats_.terrain_triangles += int(geometry_.size() / 3);
        geometry_.clear();
    };

    // Columns of the visible part, split where a tile repeats so each quad maps into one tile.
    const float soil_w = t.soil_tile > 0.05f ? t.soil_tile : 2.0f;
    const float grass_w = t.grass_tile > 0.05f ? t.grass_tile : 2.0f;
    const float bottom = std::max(t.bottom(), view_y0 - 0.01f);
    auto height = [&](float x) {
        float y = 0;
        t.height_at(x, y);
        return y;
    };
    auto columns = [&](float tile_w, auto&& fn) {
        size_t i = 0;
        while (i + 1 < s.size() && s[i + 1].x < view_x0) ++i;
        for (; i + 1 < s.size() && s[i].x <= view_x1; ++i) {
            float xa = std::max(s[i].x, view_x0 - tile_w), xb = s[i + 1].x;
            if (xb <= xa) continue;
            while (xa < xb) {
                // xa / tile_w can round across a tile's edge either way: the tile is the one
                // xa is in, and the texture coordinates stay inside it (SDL refuses the whole
                // band for one coordinate past the texture's edge).
                float tile_start = std::floor(xa / tile_w) * tile_w;
                if (tile_start + tile_w <= xa) tile_start += tile_w;
                if (tile_start > xa) tile_start -= tile_w;
                float x_end = std::min(xb, tile_start + tile_w);
                if (x_end <= xa) x_end = xb;  // float step too small: finish the segment
                fn(xa, x_end, std::clamp((xa - tile_start) / tile_w, 0.0f, 1.0f),
                   std::clamp((x_end - tile_start) / tile_w, 0.0f, 1.0f));
                xa = x_end;
            }
        }
    };

    if (!fill_band(t, view, screen,
                   {t.soil_sprite, t.soil_color, soil_w, 0, soil_w, true, 0, bottom})) {
        Tile soil = tile_of(t.soil_sprite);
        SDL_Color soil_c = to_sdl(t.soil_color);
        columns(soil_w, [&](float xa, float xb, float ua, float ub) {
            Vec2 ta{xa, height(xa)}, tb{xb, height(xb)};
            // Rows follow the surface down until the higher end is under the view or the band's
            // bottom; the last row is cut there, its tile cut to the same share.
            for (float d = 0; std::max(ta.y, tb.y) - d > bottom; d += soil_w) {
                float ya = std::max(ta.y - d - soil_w, bottom),
                      yb = std::max(tb.y - d - soil_w, bottom);
                float va = std::clamp((ta.y - d - ya) / soil_w, 0.0f, 1.0f);
                float vb = std::clamp((tb.y - d - yb) / soil_w, 0.0f, 1.0f);
                emit_quad({xa, ta.y - d}, {xb, tb.y - d}, {xb, yb}, {xa, ya}, ua, ub, 0,
                          std::max(va, vb), soil, soil_c);
            }
        });
        flush(soil);
    }

    const float grass_h = t.grass_up + t.grass_down;
    if (grass_h > 0 && fill_band(t, view, screen,
                                 {t.grass_sprite, t.grass_color, grass_w, t.grass_up, grass_h,
                                  false, t.grass_down, 0}))
        return;
    Tile grass = tile_of(t.grass_sprite);
    SDL_Color grass_c = to_sdl(t.grass_color);
    columns(grass_w, [&](float xa, float xb, float ua, float ub) {
        float ya = height(xa), yb = height(xb);
        emit_quad({xa, ya + t.grass_up}, {xb, yb + t.grass_up}, {xb, yb - t.grass_down},
                  {xa, ya - t.grass_down}, ua, ub, 0, 1, grass, grass_c);
    });
    flush(grass);
}

bool Renderer::fill_band(const Terrain& t, const Rect& view, Vec2 screen, const BandFill& band) {
    if (!software_ || !own_soil_ || band.sprite.empty()) return false;
    const SpriteInfo* info = sprites_->find(band.sprite);
    const SpriteLibrary::Page* page = info ? sprites_->page(info->page) : nullptr;
    if (!page || info->rect.w <= 0 || info->rect.h <= 0) return false;
    const SDL_Rect& rect = info->rect;
    const SDL_Color c = to_sdl(band.tint);
    const Uint32 tint = Uint32(c.a) << 24 | Uint32(c.r) << 16 | Uint32(c.g) << 8 | c.b;

    // The tile's texels, tinted as SDL tints a textured triangle, read from the page once.
    BandTile& tile = band_tiles_[band.repeat ? 0 : 1];
    if (tile.page != info->page || !SDL_RectEquals(&tile.rect, &rect) || tile.tint != tint ||
        tile.page_version != page->version || tile.px.empty()) {
        tile = BandTile{};
        PagePixels pixels(page->surface, page_texture(info->page));
        const SDL_Surface* ps = pixels.surface();
        if (!ps || ps->format->BytesPerPixel != 4 || ps->format->Amask != 0xFF000000u ||
            rect.x < 0 || rect.y < 0 || rect.x + rect.w > ps->w || rect.y + rect.h > ps->h)
            return false;
        const SDL_PixelFormat& f = *ps->format;
        bool opaque = true;
        tile.px.resize(size_t(rect.w) * size_t(rect.h));
        for (int y = 0; y < rect.h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(ps->pixels) +
                                                (rect.y + y) * ps->pitch) +
                rect.x;
            for (int x = 0; x < rect.w; ++x) {
                const Uint32 v = row[x];
                auto mod = [&](int shift, Uint8 m) {
                    return (((v >> shift) & 0xFFu) * m / 255u) << shift;
                };
                const Uint32 texel =
                    mod(f.Rshift, c.r) | mod(f.Gshift, c.g) | mod(f.Bshift, c.b) | mod(24, c.a);
                tile.px[size_t(y) * size_t(rect.w) + size_t(x)] = texel;
                if ((texel >> 24) != 0xFFu) opaque = false;
            }
        }
        tile.page = info->page;
        tile.rect = rect;
        tile.tint = tint;
        tile.format = f.format;
        tile.page_version = page->version;
        tile.opaque = opaque;
    }

    const int sw = int(screen.x), sh = int(screen.y);
    if (sw <= 0 || sh <= 0 || view.w <= 0 || view.h <= 0 || !(band.tile_x > 0) ||
        !(band.tile_y > 0))
        return false;
    const float ppx = screen.x / view.w, ppy = screen.y / view.h;
    if (frame_reuse_ && draw_band_pieces(t, view, screen, band, tile, ppx, ppy)) return true;
    auto row_of = [&](float world_y) { return screen.y - (world_y - view.y) * ppy; };
    // A pixel is in the band when its middle is under the band's top and over its bottom.
    auto first_row = [](float edge) { return int(std::floor(edge - 0.5f)) + 1; };
    auto last_row = [](float edge) { return int(std::ceil(edge - 0.5f)) - 1; };
    const float lo_x = t.min_x(), hi_x = t.max_x();
    const int floor_row = band.repeat ? std::min(sh - 1, last_row(row_of(band.bottom))) : sh - 1;
    const float texel_per_row = float(rect.h) / (band.tile_y * ppy);
    const uint32_t wrap = uint32_t(rect.h) << 16;
    const uint32_t step = uint32_t(std::lround(texel_per_row * 65536.0f)) % wrap;

    // Each column is the tile's column under that x, started at the band's top: one texel row
    // per 1 / ppy units down, wrapping at the tile's height for the soil (16.16 fixed point).
    std::vector<BandColumn>& cols = band_columns_;
    cols.assign(size_t(sw), BandColumn{});
    int first = sh, last = -1;
    int covered_from = 0;  // the row from which every column is in the band to the last row
    for (int x = 0; x < sw; ++x) {
        BandColumn& col = cols[size_t(x)];
        const float wx = view.x + (float(x) + 0.5f) / ppx;
        float wy = 0;
        if (wx < lo_x || wx > hi_x || !t.height_at(wx, wy)) {
            covered_from = sh;
            continue;
        }
        const float top = row_of(wy + band.above);
        col.start = std::max(0, first_row(top));
        col.stop = band.repeat ? floor_row : std::min(sh - 1, last_row(row_of(wy - band.below)));
        if (col.start > col.stop) {
            covered_from = sh;
            continue;
        }
        first = std::min(first, col.start);
        last = std::max(last, col.stop);
        covered_from = std::max(covered_from, col.start);
        const float u = wx / band.tile_x - std::floor(wx / band.tile_x);
        col.texels = tile.px.data() + std::clamp(int(u * float(rect.w)), 0, rect.w - 1);
        float v = (float(col.start) + 0.5f - top) * texel_per_row;
        if (band.repeat) {
            v = std::fmod(v, float(rect.h));
            if (v < 0) v += float(rect.h);
        }
        col.at = uint32_t(std::clamp(v * 65536.0f, 0.0f, float(wrap - 1)));
    }
    if (first > last) return true;  // nothing of it on screen
    const int rows = last - first + 1;
    SDL_Texture* tex = scratch_texture(band_scratch_, sw, rows, tile.format);
    void* out = nullptr;
    int pitch = 0;
    const SDL_Rect lock{0, 0, sw, rows};
    if (!tex || SDL_LockTexture(tex, &lock, &out, &pitch) != 0) return false;
    const size_t tile_w = size_t(rect.w);
    for (int y = first; y <= last; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out) + (y - first) * pitch);
        for (int x = 0; x < sw; ++x) {
            BandColumn& col = cols[size_t(x)];
            if (y < col.start || y > col.stop) {
                row[x] = 0;
                continue;
            }
            row[x] = col.texels[size_t(col.at >> 16) * tile_w];
            col.at += step;
            if (col.at >= wrap) col.at = band.repeat ? col.at - wrap : wrap - 1;
        }
    }
    SDL_UnlockTexture(tex);
    // Where an opaque tile covers every column to the band's bottom: copied, not blended.
    const int blended_rows =
        tile.opaque && band.repeat ? std::clamp(covered_from - first, 0, rows) : rows;
    if (blended_rows > 0) {
        const SDL_Rect from{0, 0, sw, blended_rows}, to{0, first, sw, blended_rows};
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(sdl_, tex, &from, &to);
    }
    if (blended_rows < rows) {
        const SDL_Rect from{0, blended_rows, sw, rows - blended_rows},
            to{0, first + blended_rows, sw, rows - blended_rows};
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(sdl_, tex, &from, &to);
    }
    ++stats_.band_fills;
    return true;
}

bool Renderer::draw_band_pieces(const Terrain& t, const Rect& view, Vec2 screen,
                                const BandFill& band, const BandTile& tile, float ppx, float ppy) {
    TerrainPieces& mine = band_pieces_[&t];
    mine.last_used = frame_;
    BandPieces& cache = mine.bands[band.repeat ? 0 : 1];
    // What the pieces' pixels depend on; any change and they are made again. A scale within
    // this share of theirs moves no pixel of the band by half a pixel across the picture: the
    // pieces stay (a camera's zoom eases on by ever smaller steps). While the scale moves
    // faster than that, the band is filled for the frame as it is.
    const float close = 0.4f / std::max(screen.x, screen.y);
    auto near = [&](float a, float b) { return std::fabs(a - b) <= close * b; };
    // The soil reaches the terrain's own bottom here, not the frame's (a piece holds it whatever
    // the view).
    const float bottom = band.repeat ? t.bottom() : 0.0f;
    BandPieces::Key key{t.surface_version(), ppx,         ppy,        tile.px.data(), band.tile_x,
                        band.above,          band.tile_y, band.below, bottom};
    // New pieces only once the scale all but holds: made while it still eases on, they would be
    // made again a few frames later.
    auto still = [&](float a, float b) { return std::fabs(a - b) <= close * b / 8; };
    const bool held = still(ppx, cache.last_ppx) && still(ppy, cache.last_ppy);
    cache.last_ppx = ppx;
    cache.last_ppy = ppy;
    key.ppx = cache.key.ppx;
    key.ppy = cache.key.ppy;
    const bool same = !cache.pieces.empty() && cache.key == key;
    const bool fits = same && near(ppx, cache.key.ppx) && near(ppy, cache.key.ppy);
    // While the camera zooms, pieces made at a scale within kNearCopy of the frame's are drawn
    // stretched to it; past that, or once the zoom has all but stopped, they are made again.
    auto within = [&](float a, float b) { return std::fabs(a / b - 1) <= kNearCopy; };
    const bool stretch =
        !fits && same && !held && within(ppx, cache.key.ppx) && within(ppy, cache.key.ppy);
    if (!fits && !stretch) {
        // None kept yet and the scale not held (a scene's first frame, a screenshot): the band
        // is filled for the frame; with some kept, a zoom goes on with new ones at once.
        const bool had = !cache.pieces.empty();
        drop_band_pieces(cache);
        if (!had && !held) return false;
        key.ppx = ppx;
        key.ppy = ppy;
        cache.key = key;
    }
    // The frame's scale against the pieces' (1 unless stretched).
    const double kx = stretch ? double(ppx) / cache.key.ppx : 1.0;
    const double ky = stretch ? double(ppy) / cache.key.ppy : 1.0;
    // Where the view's corner falls, in pixels of the frame's scale.
    const double vx = double(view.x) * (stretch ? ppx : cache.key.ppx);
    const double vy = double(screen.y) + double(view.y) * (stretch ? ppy : cache.key.ppy);
    ppx = cache.key.ppx;
    ppy = cache.key.ppy;
    constexpr int kW = BandPieces::kWidth, kH = BandPieces::kHeight;
    // The band is cut on a grid fixed to the world at this scale: grid column X has its middle
    // at world x (X + 0.5) / ppx, grid row Y at world y -(Y + 0.5) / ppy. The view puts grid
    // pixel (X, Y) at screen pixel (X - ox, Y + oy), to the nearest whole pixel.
    const long ox = std::lround(vx), oy = std::lround(vy);
    const int sw = int(screen.x), sh = int(screen.y);
    const long cx0 = floor_div(long(std::floor(vx / kx)), kW),
               cx1 = floor_div(long(std::floor((sw - 1 + vx) / kx)), kW);
    const long cy0 = floor_div(long(std::floor(-vy / ky)), kH),
               cy1 = floor_div(long(std::floor((sh - 1 - vy) / ky)), kH);
    const SDL_Rect& rect = tile.rect;
    const float texel_per_row = float(rect.h) / (band.tile_y * ppy);
    const uint32_t wrap = uint32_t(rect.h) << 16;
    const uint32_t step = uint32_t(std::lround(texel_per_row * 65536.0f)) % wrap;
    const float lo_x = t.min_x(), hi_x = t.max_x();
    auto first_row = [](double edge) { return long(std::floor(edge - 0.5)) + 1; };
    auto last_row = [](double edge) { return long(std::ceil(edge - 0.5)) - 1; };
    const long floor_row = last_row(-double(bottom) * ppy);
    std::vector<Uint32>& px = band_piece_pixels_;
    for (long cx = cx0; cx <= cx1; ++cx)
        for (long cy = cy0; cy <= cy1; ++cy) {
            BandPieces::Piece& piece = cache.pieces[BandPieces::at(cx, cy)];
            piece.last_used = frame_;
            if (!piece.made) {
                piece.made = true;
                ++stats_.band_pieces_made;
                px.assign(size_t(kW) * kH, 0);
                bool any = false, all = true;
                for (int x = 0; x < kW; ++x) {
                    const float wx = (float(cx * kW + x) + 0.5f) / ppx;
                    float wy = 0;
                    if (wx < lo_x || wx > hi_x || !t.height_at(wx, wy)) {
                        all = false;
                        continue;
                    }
                    const double top = -double(wy + band.above) * ppy;
                    const long start = first_row(top);
                    const long stop =
                        band.repeat ? floor_row : last_row(-double(wy - band.below) * ppy);
                    const long y0 = std::max(start, cy * kH), y1 = std::min(stop, cy * kH + kH - 1);
                    if (y0 > cy * kH || y1 < cy * kH + kH - 1) all = false;
                    if (y0 > y1) continue;
                    any = true;
                    const float u = wx / band.tile_x - std::floor(wx / band.tile_x);
                    const Uint32* texels =
                        tile.px.data() + std::clamp(int(u * float(rect.w)), 0, rect.w - 1);
                    // The texel row of the piece's first row in this column, as the frame's
                    // fill finds it for its first row on screen.
                    float v = float(double(y0) + 0.5 - top) * texel_per_row;
                    if (band.repeat) {
                        v = std::fmod(v, float(rect.h));
                        if (v < 0) v += float(rect.h);
                    }
                    uint32_t at = uint32_t(std::clamp(v * 65536.0f, 0.0f, float(wrap - 1)));
                    for (long y = y0; y <= y1; ++y) {
                        px[size_t(y - cy * kH) * kW + size_t(x)] =
                            texels[size_t(at >> 16) * size_t(rect.w)];
                        at += step;
                        if (at >= wrap) at = band.repeat ? at - wrap : wrap - 1;
                    }
                }
                if (any && all && tile.opaque && band.repeat) {
                    piece.opaque = true;
                } else if (any) {
                    piece.opaque = std::all_of(px.begin(), px.end(),
                                               [](Uint32 v) { return (v >> 24) == 0xFFu; });
                }
                if (any) {
                    piece.texture =
                        SDL_CreateTexture(sdl_, tile.format, SDL_TEXTUREACCESS_STATIC, kW, kH);
                    if (piece.texture) {
                        SDL_UpdateTexture(piece.texture, nullptr, px.data(), kW * 4);
                        SDL_SetTextureBlendMode(
                            piece.texture, piece.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    }
                }
            }
            if (!piece.texture) continue;
            ++stats_.band_pieces;
            if (!stretch) {
                const SDL_Rect to{int(cx * kW - ox), int(cy * kH + oy), kW, kH};
                SDL_RenderCopy(sdl_, piece.texture, nullptr, &to);
                continue;
            }
            // Each edge rounded on its own: neighbouring pieces share theirs, no seam between.
            const int x0 = int(std::lround(double(cx * kW) * kx - vx)),
                      x1 = int(std::lround(double((cx + 1) * kW) * kx - vx));
            const int y0 = int(std::lround(double(cy * kH) * ky + vy)),
                      y1 = int(std::lround(double((cy + 1) * kH) * ky + vy));
            SDL_SetTextureScaleMode(piece.texture, SDL_ScaleModeNearest);
            copy_stretched(piece.texture, {0, 0, kW, kH}, {x0, y0, x1 - x0, y1 - y0}, screen);
        }
    // Pieces out of sight for a while go.
    for (auto it = cache.pieces.begin(); it != cache.pieces.end();) {
        if (frame_ - it->second.last_used > kBandPieceFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache.pieces.erase(it);
        } else {
            ++it;
        }
    }
    ++stats_.band_fills;
    return true;
}

void Renderer::copy_stretched(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& to,
                              Vec2 screen) {
    if (to.w <= 0 || to.h <= 0 || src.w <= 0 || src.h <= 0) return;
    const SDL_Rect whole{0, 0, int(screen.x), int(screen.y)};
    SDL_Rect seen;
    if (!SDL_IntersectRect(&to, &whole, &seen)) return;
    if (SDL_RectEquals(&seen, &to) || (to.w == src.w && to.h == src.h)) {
        SDL_RenderCopy(sdl_, tex, &src, &to);
        return;
    }
    // SDL stretches a copy that reaches past the picture's edge through a scratch surface of
    // the whole copy: only the texels on screen are stretched, to where they go.
    const double ux = double(src.w) / to.w, uy = double(src.h) / to.h;
    const int fx0 = int(std::floor((seen.x - to.x) * ux)),
              fx1 = std::min(src.w, int(std::ceil((seen.x + seen.w - to.x) * ux)));
    const int fy0 = int(std::floor((seen.y - to.y) * uy)),
              fy1 = std::min(src.h, int(std::ceil((seen.y + seen.h - to.y) * uy)));
    if (fx1 <= fx0 || fy1 <= fy0) return;
    const SDL_Rect from{src.x + fx0, src.y + fy0, fx1 - fx0, fy1 - fy0};
    SDL_Rect place{to.x + int(std::lround(fx0 / ux)), to.y + int(std::lround(fy0 / uy)), 0, 0};
    place.w = to.x + int(std::lround(fx1 / ux)) - place.x;
    place.h = to.y + int(std::lround(fy1 / uy)) - place.y;
    // Rounding may put the edge texel's pixels a pixel past the picture's edge: kept inside
    // (that texel a pixel narrower).
    SDL_Rect inside;
    if (!SDL_IntersectRect(&place, &whole, &inside)) return;
    SDL_RenderCopy(sdl_, tex, &from, &inside);
}

void Renderer::drop_band_pieces(BandPieces& cache) {
    for (auto& [at, piece] : cache.pieces)
        if (piece.texture) SDL_DestroyTexture(piece.texture);
    cache.pieces.clear();
}

void Renderer::sweep_band_pieces() {
    for (auto it = band_pieces_.begin(); it != band_pieces_.end();) {
        if (frame_ - it->second.last_used > 1) {
            for (BandPieces& b : it->second.bands) drop_band_pieces(b);
            it = band_pieces_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw_sprite(SpriteRenderer& sr, float k, Vec2 pivot_px, float rotation_deg) {
    if (sr.sprite.empty()) return;  // no sprite chosen yet: nothing to show
    const SpriteInfo* info = sprites_->find(sr.sprite);
    SDL_Texture* tex = info ? page_texture(info->page) : nullptr;
    SDL_Rect src{0, 0, 1, 1};
    Color c = sr.color;
    if (tex) {
        src = info->rect;
    } else {
        if (!info) log::content_warning("sprite", sr.sprite);
        tex = white_;
        c = {kMagenta.r, kMagenta.g, kMagenta.b, sr.color.a};
        ++stats_.placeholders;
    }
    if (!tex) return;
    Rect lr = sr.local_rect(*sprites_);
    Vec2 sc = sr.object().lossy_scale();
    float x0 = lr.x * sc.x, x1 = (lr.x + lr.w) * sc.x;
    float y0 = lr.y * sc.y, y1 = (lr.y + lr.h) * sc.y;
    float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    float ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    SDL_FRect dst{pivot_px.x + xmin * k, pivot_px.y - ymax * k, (xmax - xmin) * k,
                  (ymax - ymin) * k};
    SDL_FPoint centre{-xmin * k, ymax * k};
    int flip = SDL_FLIP_NONE;
    if (sr.flip_x != (sc.x < 0)) flip |= SDL_FLIP_HORIZONTAL;
    if (sr.flip_y != (sc.y < 0)) flip |= SDL_FLIP_VERTICAL;
    SDL_Color col = to_sdl(c);
    // Angles grow without end on spinning things; SDL's rotation wants them small.
    double angle = std::remainder(double(rotation_deg), 360.0);
    if (std::fabs(angle) < 1e-3) {
        // Each edge on its nearest pixel line: sprites laid side by side (road, pavement and
        // backdrop tiles) meet exactly, with no column between them left uncovered or half
        // covered.
        dst = snap_edges(dst);
        if (tex != white_ && draw_scaled(info->page, src, dst, flip, col, /*near_ok=*/true)) {
            ++stats_.sprites;
            return;
        }
        if (tex != white_ && !software_) {
            draw_inset(tex, src, dst, flip, col);
            ++stats_.sprites;
            return;
        }
    } else if (tex != white_ && draw_rotated(info->page, src, dst, centre, angle, flip, col)) {
        ++stats_.sprites;
        return;
    }
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    // SDL turns clockwise on a y-down screen; our degrees turn counter-clockwise with y up.
    SDL_RenderCopyExF(sdl_, tex, &src, &dst, -angle, &centre, SDL_RendererFlip(flip));
    ++stats_.sprites;
}

SDL_FRect Renderer::snap_edges(const SDL_FRect& r) {
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

void Renderer::draw_inset(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, int flip,
                          SDL_Color col) {
    if (dst.w <= 0 || dst.h <= 0) return;
    int tw = 1, th = 1;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // Filtering samples beside each output pixel's texel: drawn larger than its source, a
    // sprite's outer pixels would blend in the atlas's clear padding and show a faint seam
    // between tiles. Pulled in just enough that they sample the sprite's own edge texels.
    const float ex = std::max(0.0f, 0.5f * (1 - float(src.w) / dst.w));
    const float ey = std::max(0.0f, 0.5f * (1 - float(src.h) / dst.h));
    float u0 = (float(src.x) + ex) / float(tw), u1 = (float(src.x + src.w) - ex) / float(tw);
    float v0 = (float(src.y) + ey) / float(th), v1 = (float(src.y + src.h) - ey) / float(th);
    if (flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
    if (flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
    const float x1 = dst.x + dst.w, y1 = dst.y + dst.h;
    const SDL_Vertex v[4] = {{{dst.x, dst.y}, col, {u0, v0}},
                             {{x1, dst.y}, col, {u1, v0}},
                             {{x1, y1}, col, {u1, v1}},
                             {{dst.x, y1}, col, {u0, v1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(sdl_, tex, v, 4, idx, 6);
}

// --- UI ---

void Renderer::draw_ui(World& w, Vec2 screen) {
    struct Root {
        int sort;
        size_t scene;
        GameObject* obj;
    };
    std::vector<Root> roots;
    size_t n = 0;
    w.walk([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return false;
        auto* c = o.get<Canvas>();
        if (c && c->enabled()) {
            roots.push_back({c->sort_order, n++, &o});
            return false;  // canvases inside are drawn with their root
        }
        return true;
    });
    if (roots.empty()) return;
    std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
        return a.sort != b.sort ? a.sort < b.sort : a.scene < b.scene;
    });
    const float s = canvas_scale_for(w, screen);
    // Canvas units (y up, origin bottom-left) to screen pixels (y down, origin top-left).
    Affine to_screen;
    to_screen.a = s;
    to_screen.d = -s;
    to_screen.t = {0, screen.y};
    ui_to_screen_ = to_screen;
    ui_screen_ = ui_screen_rect(w);
    for (auto& r : roots) draw_ui_node(*r.obj, to_screen, s, true);
}

void Renderer::draw_ui_node(GameObject& o, const Affine& parent, float s, bool is_root) {
    if (!o.active_in_hierarchy()) return;
    Affine m = parent;
    auto* rt = o.get<RectTransform>();
    Rect r;
    if (rt) {
        r = rt->canvas_rect();
        if (!is_root) {
            // The element's own rotation and scale turn it about its pivot; its children
            // follow.
            Vec2 p{r.x + rt->pivot.x * r.w, r.y + rt->pivot.y * r.h};
            m = parent * Affine::trs(p, o.local_rotation(), o.local_scale()) *
                Affine::trs(-p, 0, {1, 1});
        }
        // A panel's dim covers the whole screen behind it, whatever its own motion.
        if (rt->dim.a > 0 && white_)
            draw_rect(white_, SDL_FRect{0, 0, 1, 1}, ui_screen_, ui_to_screen_, rt->dim);
        if (auto* img = o.get<Image>(); img && img->enabled()) draw_image(*img, r, m);
        if (auto* t = o.get<Text>(); t && t->enabled()) draw_text(*t, r, m, s);
    }
    for (auto& ch : o.children()) draw_ui_node(*ch, m, s, false);
    // The d-pad focus: a frame around the button, over its own children.
    if (auto* b = o.get<Button>(); rt && b && b->focused && b->enabled() && white_) {
        const float t = 5;  // canvas units
        const Color gold{1.0f, 0.82f, 0.2f, 1};
        SDL_FRect px{0, 0, 1, 1};
        for (Rect edge :
             {Rect{r.x - t, r.y - t, r.w + 2 * t, t}, Rect{r.x - t, r.y + r.h, r.w + 2 * t, t},
              Rect{r.x - t, r.y, t, r.h}, Rect{r.x + r.w, r.y, t, r.h}})
            draw_rect(white_, px, edge, m, gold);
    }
}

void Renderer::draw_image(Image& img, const Rect& r, const Affine& m) {
    Color c = img.color;
    if (auto* b = img.object().get<Button>(); b && b->enabled() && b->interactable && b->pressed)
        c = multiply(c, b->pressed_color);
    if (c.a <= 0) return;
    SDL_Texture* tex = white_;
    SDL_FRect src{0, 0, 1, 1};
    int tw = 1, th = 1;
    if (!img.sprite.empty()) {
        const SpriteInfo* info = sprites_->find(img.sprite);
        SDL_Texture* page = info ? page_texture(info->page) : nullptr;
        if (page) {
            tex = page;
            src = {float(info->rect.x), float(info->rect.y), float(info->rect.w),
                   float(info->rect.h)};
            if (img.fit == ImageFit::Cover) {
                const Rect cut =
                    cover_source({src.x, src.y, src.w, src.h}, r.w, r.h, img.cover_keep);
                src = {cut.x, cut.y, cut.w, cut.h};
            }
            SDL_QueryTexture(page, nullptr, nullptr, &tw, &th);
        } else {
            if (!info) log::content_warning("sprite", img.sprite);
            c = {kMagenta.r, kMagenta.g, kMagenta.b, c.a};
            ++stats_.placeholders;
        }
    }
    if (!tex) return;
    ++stats_.ui_elements;
    if (!img.filled) {
        draw_rect(tex, src, r, m, c);
        return;
    }
    float f = clamp01(img.fill_amount);
    if (f <= 0) return;
    switch (img.fill_method) {
        case FillMethod::Horizontal:  // grows from the left edge
            draw_rect(tex, {src.x, src.y, src.w * f, src.h}, {r.x, r.y, r.w * f, r.h}, m, c);
            break;
        case FillMethod::Vertical:  // grows from the bottom edge (the image's bottom rows)
            draw_rect(tex, {src.x, src.y + src.h * (1 - f), src.w, src.h * f},
                      {r.x, r.y, r.w, r.h * f}, m, c);
            break;
        case FillMethod::Radial360:
            if (f >= 1)
                draw_rect(tex, src, r, m, c);
            else
                draw_radial(tex, src, tw, th, r, m, c, f);
            break;
    }
}

void Renderer::draw_text(Text& t, const Rect& r, const Affine& m, float s) {
    if (t.text.empty() || t.color.a <= 0) return;
    text::TextStyle style;
    style.font = t.font;
    style.size_px = std::max(1, int(std::lround(t.font_size * s)));
    // Rendered opaque, its alpha applied as it is drawn: a text fading out is shaped once, not
    // once per step of the fade (each a cache entry of its own).
    style.color = to_sdl(t.color);
    style.color.a = 255;
    style.bold = t.bold;
    style.wrap_width = r.w > 0 ? int(std::lround(r.w * s)) : 0;
    switch (t.align) {
        case TextAlign::Left:
            style.align = text::Align::Left;
            break;
        case TextAlign::Center:
            style.align = text::Align::Center;
            break;
        case TextAlign::Right:
            style.align = text::Align::Right;
            break;
    }
    auto rendered = text_->render(style, t.text);
    if (!rendered->surface) return;
    SDL_Texture* tex = text_texture(rendered);
    if (!tex) return;
    float w = rendered->surface->w / s, h = rendered->surface->h / s;
    float x = r.x;
    switch (t.align) {
        case TextAlign::Left:
            x = r.x;
            break;
        case TextAlign::Center:
            x = r.x + (r.w - w) / 2;
            break;
        case TextAlign::Right:
            x = r.x + r.w - w;
            break;
    }
    // A right-to-left line wider than its box keeps its start (the right edge) in view.
    if (rendered->rtl && w > r.w && t.align != TextAlign::Center) x = r.x + r.w - w;
    float y = r.y + (r.h - h) / 2;
    // The surface already carries the colour.
    draw_rect(tex, {0, 0, float(rendered->surface->w), float(rendered->surface->h)}, {x, y, w, h},
              m, Color{1, 1, 1, t.color.a}, true);
    ++stats_.ui_elements;
    ++stats_.texts;
}

void Renderer::draw_rect(SDL_Texture* tex, SDL_FRect src, const Rect& r, const Affine& m, Color c,
                         bool snap) {
    if (r.w <= 0 || r.h <= 0 || src.w <= 0 || src.h <= 0) return;
    Vec2 q0 = m.apply({r.x, r.y}), q1 = m.apply({r.x + r.w, r.y}),
         q2 = m.apply({r.x + r.w, r.y + r.h}), q3 = m.apply({r.x, r.y + r.h});
    SDL_Color col = to_sdl(c);
    if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f) {
        // Axis-aligned (the usual case): one copy, mirrored when a scale is negative.
        SDL_FRect dst{std::min(q0.x, q1.x), std::min(q0.y, q3.y), std::fabs(q1.x - q0.x),
                      std::fabs(q3.y - q0.y)};
        if (snap) {
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
            if (std::fabs(dst.w - src.w) < 0.5f && std::fabs(dst.h - src.h) < 0.5f) {
                dst.w = src.w;
                dst.h = src.h;
            }
        }
        int flip = SDL_FLIP_NONE;
        if (q1.x < q0.x) flip |= SDL_FLIP_HORIZONTAL;
        if (q3.y > q0.y) flip |= SDL_FLIP_VERTICAL;
        // Whole source pixels inside the texture (a fill of the 1 x 1 white pixel keeps it).
        int tw = 1, th = 1;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        auto span = [](float a, float len, int limit) {
            int lo = std::clamp(int(std::lround(a)), 0, limit - 1);
            int hi = std::clamp(int(std::lround(a + len)), lo + 1, limit);
            return std::pair{lo, hi - lo};
        };
        auto [sx, sw] = span(src.x, src.w, tw);
        auto [sy, sh] = span(src.y, src.h, th);
        SDL_Rect s{sx, sy, sw, sh};
        if (software_ && tex == white_ && flip == SDL_FLIP_NONE) {
            // A plain colour: a fill, not a stretched pixel.
            SDL_SetRenderDrawBlendMode(sdl_,
                                       col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sdl_, col.r, col.g, col.b, col.a);
            SDL_RenderFillRectF(sdl_, &dst);
            return;
        }
        for (size_t p = 0; p < pages_.size(); ++p)
            if (pages_[p] == tex) {
                if (draw_scaled(int(p), s, dst, flip, col)) return;
                break;
            }
        SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex, col.a);
        SDL_RenderCopyExF(sdl_, tex, &s, &dst, 0, nullptr, SDL_RendererFlip(flip));
        return;
    }
    int tw = 1, th = 1;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = src.x / tw, u1 = (src.x + src.w) / tw, v0 = src.y / th, v1 = (src.y + src.h) / th;
    // Four triangles about the centre, not two: SDL's software renderer takes some pairs of
    // triangles for a rotated copy and then samples the wrong part of the atlas page.
    Vec2 qc = (q0 + q2) * 0.5f;
    SDL_Vertex v[5] = {{{q0.x, q0.y}, col, {u0, v1}},
                       {{q1.x, q1.y}, col, {u1, v1}},
                       {{q2.x, q2.y}, col, {u1, v0}},
                       {{q3.x, q3.y}, col, {u0, v0}},
                       {{qc.x, qc.y}, col, {(u0 + u1) / 2, (v0 + v1) / 2}}};
    const int idx[12] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(sdl_, tex, v, 5, idx, 12);
}

void Renderer::draw_radial(SDL_Texture* tex, SDL_FRect src, int tw, int th, const Rect& r,
                           const Affine& m, Color c, float amount) {
    // Sweeps clockwise from the bottom centre, in the rectangle's own 0..1 space: a fan from
    // the centre through every corner the sweep passes, so the edges stay straight.
    SDL_Color col = to_sdl(c);
    float end = 360.0f * amount;
    std::vector<float> angles{0};
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f})
        if (corner < end) angles.push_back(corner);
    angles.push_back(end);
    auto vertex = [&](float u, float v) {
        Vec2 p = m.apply({r.x + u * r.w, r.y + v * r.h});
        return SDL_Vertex{{p.x, p.y},
                          col,
                          {(src.x + u * src.w) / float(tw), (src.y + (1 - v) * src.h) / float(th)}};
    };
    std::vector<SDL_Vertex> verts{vertex(0.5f, 0.5f)};
    for (float a : angles) {
        float dx = -std::sin(a * kDegToRad), dy = -std::cos(a * kDegToRad);
        float k = std::max(std::fabs(dx), std::fabs(dy));
        verts.push_back(vertex(0.5f + 0.5f * dx / k, 0.5f + 0.5f * dy / k));
    }
    std::vector<int> idx;
    for (size_t i = 1; i + 1 < verts.size(); ++i) {
        idx.push_back(0);
        idx.push_back(int(i));
        idx.push_back(int(i + 1));
    }
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(sdl_, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
}

// --- textures ---

SDL_Texture* Renderer::page_texture(int page) {
    const SpriteLibrary::Page* info = sprites_->page(page);
    if (!info) return nullptr;
    if (page >= int(pages_.size())) {
        pages_.resize(size_t(page) + 1, nullptr);
        page_versions_.resize(size_t(page) + 1, 0);
    }
    if (pages_[size_t(page)] && page_versions_[size_t(page)] == info->version)
        return pages_[size_t(page)];
    if (pages_[size_t(page)]) drop_page_texture(page, true);
    SDL_Surface* surf = sprites_->page_surface(page);
    if (!surf) return nullptr;
    SDL_Texture* tex = nullptr;
    if (software_) {
        // Streaming, so the scaled copies can read the pixels back from the texture itself once
        // the library has let go of its own.
        tex = SDL_CreateTexture(sdl_, surf->format->format, SDL_TEXTUREACCESS_STREAMING, surf->w,
                                surf->h);
        if (tex && SDL_UpdateTexture(tex, nullptr, surf->pixels, surf->pitch) != 0) {
            SDL_DestroyTexture(tex);
            tex = nullptr;
        }
    } else {
        tex = SDL_CreateTextureFromSurface(sdl_, surf);
    }
    if (!tex) {
        log::error("atlas page {}: cannot make a texture: {}", page, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    pages_[size_t(page)] = tex;
    page_versions_[size_t(page)] = sprites_->page(page)->version;
    sprites_->hold_as_texture(page);
    return tex;
}

void Renderer::drop_page_texture(int page, bool tell_library) {
    if (page < 0 || page >= int(pages_.size()) || !pages_[size_t(page)]) return;
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->first.page == page) {
            forget_copy(it->first, *it->second);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    SDL_DestroyTexture(pages_[size_t(page)]);
    pages_[size_t(page)] = nullptr;
    if (tell_library) sprites_->release_texture(page);
}

void Renderer::drop_page_textures(bool tell_library) {
    for (size_t p = 0; p < pages_.size(); ++p) drop_page_texture(int(p), tell_library);
    pages_.clear();
    page_versions_.clear();
    for (auto& [k, v] : scaled_) forget_copy(k, *v);
    scaled_.clear();
}

void Renderer::forget_copy(const ScaledKey& key, Scaled& copy) {
    if (copy.texture) SDL_DestroyTexture(copy.texture);
    copy.texture = nullptr;
    scaled_bytes_ -= copy.bytes;
    if (key.turn) turned_bytes_ -= copy.bytes;
    copy.bytes = 0;
}

std::vector<int> Renderer::pages_held() const {
    std::vector<int> out;
    for (size_t p = 0; p < pages_.size(); ++p)
        if (pages_[p]) out.push_back(int(p));
    return out;
}

size_t Renderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int v : {k.page, k.x, k.y, k.sw, k.sh, k.w, k.h, k.flip, k.turn})
        h = (h ^ uint64_t(uint32_t(v))) * 1099511628211ull;
    return size_t(h);
}

Renderer::Scaled* Renderer::scaled_sprite(int page, const SDL_Rect& src, int w, int h, int flip,
                                          bool at_once, int uses) {
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || w * h > kScaledMaxPixels) return nullptr;
    const ScaledKey key{page, src.x, src.y, src.w, src.h, w, h, flip};
    auto& slot = scaled_[key];
    if (!slot) slot = std::make_unique<Scaled>();
    Scaled& e = *slot;
    if (!wanted_again(e, uses) && !at_once) return nullptr;
    if (e.texture || e.empty) return &e;
    if (scaled_bytes_ + size_t(w) * size_t(h) * 4 > kScaledCacheBytes) return nullptr;
    SDL_Texture* page_tex = page < int(pages_.size()) ? pages_[size_t(page)] : nullptr;
    PagePixels pixels(sprites_->page(page) ? sprites_->page(page)->surface : nullptr, page_tex);
    SDL_Surface* page_surf = pixels.surface();
    if (!page_surf || page_surf->format->BytesPerPixel != 4) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, page_surf->format->format);
    if (!out) return nullptr;
    SDL_Rect from = src;
    bool ok = from.w == w && from.h == h
                  ? SDL_BlitSurface(page_surf, &from, out, nullptr) == 0
                  : SDL_SoftStretchLinear(page_surf, &from, out, nullptr) == 0;
    if (ok) {
        for (int y = 0; y < h && (flip & SDL_FLIP_HORIZONTAL); ++y) {
            auto* row =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
            std::reverse(row, row + w);
        }
        if (flip & SDL_FLIP_VERTICAL) {
            std::vector<Uint8> tmp(size_t(out->pitch));
            auto* px = static_cast<Uint8*>(out->pixels);
            for (int y = 0; y < h / 2; ++y) {
                std::memcpy(tmp.data(), px + y * out->pitch, size_t(out->pitch));
                std::memcpy(px + y * out->pitch, px + (h - 1 - y) * out->pitch, size_t(out->pitch));
                std::memcpy(px + (h - 1 - y) * out->pitch, tmp.data(), size_t(out->pitch));
            }
        }
        ok = keep_trimmed(e, static_cast<const Uint32*>(out->pixels), out->pitch, w, h,
                          out->format->format);
    }
    SDL_FreeSurface(out);
    if (!ok) return nullptr;
    scaled_bytes_ += e.bytes;
    latest_copy_[ScaledKey{page, src.x, src.y, src.w, src.h, 0, 0, flip}] = key;
    return &e;
}

Renderer::Scaled* Renderer::nearby_copy(int page, const SDL_Rect& src, int w, int h, int flip) {
    auto it = latest_copy_.find(ScaledKey{page, src.x, src.y, src.w, src.h, 0, 0, flip});
    if (it == latest_copy_.end()) return nullptr;
    const ScaledKey& key = it->second;
    if (std::fabs(float(w) / float(key.w) - 1) > kNearCopy ||
        std::fabs(float(h) / float(key.h) - 1) > kNearCopy)
        return nullptr;
    auto found = scaled_.find(key);
    if (found == scaled_.end() || !(found->second->texture || found->second->empty)) return nullptr;
    return found->second.get();
}

void Renderer::copy_rows(const Scaled& e, const SDL_Rect& to, int y0, int y1, bool blend) {
    if (y1 <= y0 || e.h <= 0) return;
    const int top = to.y + int(std::lround(double(y0) * to.h / e.h));
    const int bottom = to.y + int(std::lround(double(y1) * to.h / e.h));
    if (bottom <= top) return;
    const SDL_Rect from{0, y0, e.w, y1 - y0};
    const SDL_Rect place{to.x, top, to.w, bottom - top};
    SDL_SetTextureBlendMode(e.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderCopy(sdl_, e.texture, &from, &place);
}

bool Renderer::keep_trimmed(Scaled& e, const Uint32* px, int pitch, int w, int h, Uint32 format) {
    // Only the pixels that show: a sprite's clear margin, and the corners of a turned box, would
    // be kept (and blended) for nothing.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(px) + y * pitch);
        int first = 0;
        while (first < w && (row[first] >> 24) == 0) ++first;
        if (first == w) continue;
        int last = w - 1;
        while ((row[last] >> 24) == 0) --last;
        x0 = std::min(x0, first), x1 = std::max(x1, last);
        y0 = std::min(y0, y), y1 = y;
    }
    e.empty = x1 < 0;
    if (e.empty) {
        e.bytes = 0;
        return true;
    }
    e.x = x0, e.y = y0, e.w = x1 - x0 + 1, e.h = y1 - y0 + 1;
    const Uint32* first =
        reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(px) + y0 * pitch) + x0;
    bool opaque = true;
    for (int y = 0; y < e.h && opaque; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(first) + y * pitch);
        for (int x = 0; x < e.w && opaque; ++x) opaque = (row[x] >> 24) == 255;
    }
    e.opaque = opaque;
    e.solid_y0 = e.solid_y1 = 0;
    if (opaque) {
        e.solid_y1 = e.h;
    } else {
        for (int y = 0, run = 0; y < e.h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(first) + y * pitch);
            int x = 0;
            while (x < e.w && (row[x] >> 24) == 255) ++x;
            run = x == e.w ? run + 1 : 0;
            if (run > e.solid_y1 - e.solid_y0) {
                e.solid_y0 = y + 1 - run;
                e.solid_y1 = y + 1;
            }
        }
    }
    e.texture = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STATIC, e.w, e.h);
    if (!e.texture) return false;
    if (SDL_UpdateTexture(e.texture, nullptr, first, pitch) != 0) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
        return false;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    e.bytes = size_t(e.w) * size_t(e.h) * 4;
    return true;
}

bool Renderer::draw_scaled(int page, const SDL_Rect& src, const SDL_FRect& dst, int flip,
                           SDL_Color col, bool near_ok) {
    if (!software_ || page < 0 || !fits_pixels(dst)) return false;
    // Whole pixels, cut the way the software renderer cuts a copy's place and size.
    int x0 = int(dst.x), y0 = int(dst.y), w = int(dst.w), h = int(dst.h);
    near_ok = near_ok && frame_reuse_;
    // With a copy of nearly this size at hand, a new one is made only for a size that holds
    // for a while (a zoom easing to its end passes each size for a frame or two).
    Scaled* near = near_ok ? nearby_copy(page, src, w, h, flip) : nullptr;
    Scaled* e = scaled_sprite(page, src, w, h, flip, false, near ? 12 : 2);
    SDL_Rect to{0, 0, 0, 0};
    if (e) {
        if (e->empty) return true;  // nothing of it shows
        to = {x0 + e->x, y0 + e->y, e->w, e->h};
    } else if (!near_ok) {
        // A sprite seen for the first time (a scene's first frame) gets its copy at once: drawn
        // by SDL's scaling instead, every new image would cost that frame as much as its copy
        // and the next frame the copy besides.
        const bool first_sight = frame_reuse_ && !latest_copy_.count(ScaledKey{
                                                     page, src.x, src.y, src.w, src.h, 0, 0, flip});
        if (!first_sight || !(e = scaled_sprite(page, src, w, h, flip, /*at_once=*/true)))
            return false;
        if (e->empty) return true;
        to = {x0 + e->x, y0 + e->y, e->w, e->h};
    } else if (near) {
        if (near->empty) return true;
        e = near;
        auto it = latest_copy_.find(ScaledKey{page, src.x, src.y, src.w, src.h, 0, 0, flip});
        const double kx = double(w) / it->second.w, ky = double(h) / it->second.h;
        const int l = x0 + int(std::lround(e->x * kx)), t = y0 + int(std::lround(e->y * ky));
        to = {l, t, x0 + int(std::lround((e->x + e->w) * kx)) - l,
              y0 + int(std::lround((e->y + e->h) * ky)) - t};
        if (to.w <= 0 || to.h <= 0) return true;
        e->last_used = frame_;
        SDL_SetTextureColorMod(e->texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(e->texture, col.a);
        SDL_SetTextureScaleMode(e->texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(
            e->texture, e->opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        copy_stretched(e->texture, {0, 0, e->w, e->h}, to, output_size());
        return true;
    } else if (!(e = scaled_sprite(page, src, w, h, flip, /*at_once=*/true))) {
        return false;
    } else {
        // No copy near this size yet: made now, so the frames that follow can use it.
        if (e->empty) return true;
        to = {x0 + e->x, y0 + e->y, e->w, e->h};
    }
    SDL_SetTextureColorMod(e->texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(e->texture, col.a);
    const bool solid = e->opaque && col.a == 255;
    if (frame_reuse_ && !solid && col.a == 255 && e->solid_y1 - e->solid_y0 >= 8) {
        // Blended only where some pixel is see-through: above and below its opaque rows.
        copy_rows(*e, to, 0, e->solid_y0, true);
        copy_rows(*e, to, e->solid_y0, e->solid_y1, false);
        copy_rows(*e, to, e->solid_y1, e->h, true);
        return true;
    }
    SDL_SetTextureBlendMode(e->texture, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(sdl_, e->texture, nullptr, &to);
    return true;
}

bool Renderer::wanted_again(Scaled& e, int uses) {
    if (e.last_used != frame_) {
        e.last_used = frame_;
        ++e.uses;
    }
    // Made on the second frame that wants it: a size that changes every frame (a tween) is
    // never worth a copy.
    return e.texture || e.uses >= uses;
}

Renderer::TurnBox Renderer::turn_box(int w, int h, int degrees) {
    const double a = degrees * (std::numbers::pi / 180.0);
    const double ca = std::fabs(std::cos(a)), sa = std::fabs(std::sin(a));
    // (cos 90 degrees comes out a hair over 0: no pixel more for that.)
    const int bw = int(std::ceil(w * ca + h * sa - 1e-6)) + 2;
    const int bh = int(std::ceil(w * sa + h * ca - 1e-6)) + 2;
    return {bw, bh, float(bw) * 0.5f, float(bh) * 0.5f};
}

Renderer::Scaled* Renderer::rotated_sprite(int page, const SDL_Rect& src, int w, int h, int flip,
                                           int degrees) {
    const TurnBox box = turn_box(w, h, degrees);
    const ScaledKey key{page, src.x, src.y, src.w, src.h, w, h, flip, 1 + degrees};
    auto& slot = scaled_[key];
    if (!slot) slot = std::make_unique<Scaled>();
    Scaled& e = *slot;
    if (!wanted_again(e) || e.failed) return nullptr;
    if (e.texture || e.empty) return &e;
    const size_t most = size_t(box.w) * size_t(box.h) * 4;
    if (turned_bytes_ + most > kRotatedCacheBytes || scaled_bytes_ + most > kScaledCacheBytes)
        return nullptr;
    std::vector<Uint32> pixels(size_t(box.w) * size_t(box.h));
    Uint32 format = 0;
    e.failed = !turn_into(page, src, w, h, flip, degrees, box, pixels.data(), box.w * 4, format) ||
               !keep_trimmed(e, pixels.data(), box.w * 4, box.w, box.h, format);
    if (e.failed) return nullptr;
    scaled_bytes_ += e.bytes;
    turned_bytes_ += e.bytes;
    return &e;
}

bool Renderer::turn_into(int page, const SDL_Rect& src, int w, int h, int flip, int degrees,
                         const TurnBox& box, Uint32* out, int pitch, Uint32& format) {
    SDL_Texture* page_tex = page_texture(page);
    PagePixels pixels(sprites_->page(page) ? sprites_->page(page)->surface : nullptr, page_tex);
    const SDL_Surface* page_surf = pixels.surface();
    if (!page_surf || page_surf->format->BytesPerPixel != 4 ||
        page_surf->format->Amask != 0xFF000000u)
        return false;
    format = page_surf->format->format;
    turn_sprite(page_surf, src, w, h, flip, degrees, out, pitch, box.w, box.h, box.mid_x,
                box.mid_y);
    return true;
}

SDL_Texture* Renderer::scratch_texture(Scratch& sc, int w, int h, Uint32 format) {
    if (sc.texture && sc.w >= w && sc.h >= h && sc.format == format) return sc.texture;
    if (sc.texture) SDL_DestroyTexture(sc.texture);
    sc.w = std::max(w, sc.w);
    sc.h = std::max(h, sc.h);
    sc.format = format;
    sc.texture = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STREAMING, sc.w, sc.h);
    if (sc.texture) SDL_SetTextureBlendMode(sc.texture, SDL_BLENDMODE_BLEND);
    return sc.texture;
}

bool Renderer::draw_rotated(int page, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre,
                            double angle, int flip, SDL_Color col) {
    if (!software_ || page < 0 || !own_turns_) return false;
    int degrees = int(std::lround(angle)) % 360;
    if (degrees < 0) degrees += 360;
    if (degrees == 0) return false;  // under half a degree: drawn as it is
    if (!fits_pixels(dst)) return false;
    const int w = int(dst.w), h = int(dst.h);
    if (w <= 0 || h <= 0) return false;
    const TurnBox box = turn_box(w, h, degrees);
    if (box.w * box.h > kRotatedMaxPixels) return false;
    // A copy kept for this angle, else the sprite turned into the scratch box for this frame.
    SDL_Texture* tex = nullptr;
    SDL_Rect part{0, 0, box.w, box.h};
    if (Scaled* e = rotated_sprite(page, src, w, h, flip, degrees)) {
        if (e->empty) return true;  // nothing of it shows
        tex = e->texture;
        part = {e->x, e->y, e->w, e->h};
    } else {
        const SpriteLibrary::Page* info = sprites_->page(page);
        Uint32 format = info && info->surface ? info->surface->format->format : 0;
        if (!format && page < int(pages_.size()) && pages_[size_t(page)])
            SDL_QueryTexture(pages_[size_t(page)], &format, nullptr, nullptr, nullptr);
        tex = format ? scratch_texture(turn_scratch_, box.w, box.h, format) : nullptr;
        void* px = nullptr;
        int pitch = 0;
        if (!tex || SDL_LockTexture(tex, &part, &px, &pitch) != 0) return false;
        const bool ok =
            turn_into(page, src, w, h, flip, degrees, box, static_cast<Uint32*>(px), pitch, format);
        SDL_UnlockTexture(tex);
        if (!ok) return false;
    }
    // Where the sprite's middle goes: the drawn box's middle turned about the pivot (SDL turns
    // clockwise on the y-down screen, by minus our angle).
    const double a = -degrees * double(kDegToRad);
    const double ca = std::cos(a), sa = std::sin(a);
    const double x0 = int(dst.x), y0 = int(dst.y);  // cut to whole pixels as SDL cuts them
    const double px = x0 + centre.x, py = y0 + centre.y;
    const double vx = x0 + w * 0.5 - px, vy = y0 + h * 0.5 - py;
    const double cx = px + ca * vx - sa * vy, cy = py + sa * vx + ca * vy;
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    // The kept copy holds only the part of the box that shows; the scratch, the whole box.
    const SDL_Rect from{0, 0, part.w, part.h};
    const SDL_Rect to{int(std::lround(cx - box.mid_x)) + part.x,
                      int(std::lround(cy - box.mid_y)) + part.y, part.w, part.h};
    SDL_RenderCopy(sdl_, tex, &from, &to);
    return true;
}

void Renderer::sweep_scaled() {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second->last_used > kScaledFrames) {
            forget_copy(it->first, *it->second);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* Renderer::text_texture(const std::shared_ptr<const text::RenderedText>& t) {
    auto it = text_textures_.find(t.get());
    if (it != text_textures_.end() && it->second.text == t) {
        it->second.last_used = frame_;
        return it->second.texture;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl_, t->surface);
    if (!tex) {
        log::error("text: cannot make a texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    if (it != text_textures_.end()) {
        SDL_DestroyTexture(it->second.texture);
        text_textures_.erase(it);
    }
    text_textures_.emplace(t.get(), TextTexture{t, tex, frame_});
    return tex;
}

void Renderer::sweep_text_textures() {
    for (auto it = text_textures_.begin(); it != text_textures_.end();) {
        if (frame_ - it->second.last_used > kTextTextureFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = text_textures_.erase(it);
        } else {
            ++it;
        }
    }
}

bool save_png(SDL_Renderer* sdl, const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (!sdl || SDL_GetRendererOutputSize(sdl, &w, &h) != 0 || w <= 0 || h <= 0) {
        log::error("screenshot: no render target");
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        log::error("screenshot: {}", SDL_GetError());
        return false;
    }
    bool ok =
        SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) log::error("screenshot: cannot read pixels: {}", SDL_GetError());
    // Opaque: the clear colour covers everything, but keep stray alpha out of the file.
    if (ok) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
        }
        ok = IMG_SavePNG(s, file.string().c_str()) == 0;
        if (!ok) log::error("screenshot {}: {}", file.string(), IMG_GetError());
    }
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace zl
