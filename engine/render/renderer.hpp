#pragma once
// Draws a world with SDL's 2D renderer: the sprites seen by the main camera, back to front by
// sorting layer (the project's list), order in layer, then scene order; then every UI canvas by
// its sort order, each element after its parent. Works the same on a window and on an offscreen
// software target, so a headless run can take screenshots.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace zl {

class World;
class SpriteRenderer;
class SpriteLibrary;
class Terrain;
class Camera;
class Image;
class Text;
namespace text {
class TextRenderer;
struct RenderedText;
}  // namespace text

class Renderer {
  public:
    struct Stats {
        int sprites = 0;       // world sprites drawn
        int culled = 0;        // outside the camera's view
        int placeholders = 0;  // sprites missing from the atlases, drawn magenta
        int ui_elements = 0;   // images and texts drawn
        int texts = 0;
        int terrain_triangles = 0;
        int band_fills = 0;   // terrain bands the software renderer filled itself
        int band_pieces = 0;  // kept pieces of them copied (the band not filled again)
        int band_pieces_made = 0;
    };

    // Draws into `sdl` (not owned). Text goes through `text` when given (its cache is then
    // shared), else through a renderer of its own; sprites come from `sprites` or the global
    // library.
    explicit Renderer(SDL_Renderer* sdl, text::TextRenderer* text = nullptr,
                      SpriteLibrary* sprites = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the main camera's background (black without a camera), then the world and the
    // UI. Does not present.
    void draw(World& w);

    // A hash of everything draw() would show: poses, sprites, colours, fills, texts, cameras and
    // the output size. Equal signatures draw equal frames, so an idle window need not redraw.
    uint64_t frame_signature(World& w) const;

    // Output size in pixels.
    Vec2 output_size() const;
    const Stats& stats() const { return stats_; }
    // Bytes of scaled and turned sprite copies kept (software drawing).
    size_t kept_copy_bytes() const { return scaled_bytes_; }
    // Atlas pages this renderer holds as textures.
    std::vector<int> pages_held() const;
    text::TextRenderer& text() { return *text_; }
    SDL_Renderer* sdl() const { return sdl_; }

    // The world's sprites in the order they are drawn (active and enabled, before culling).
    static std::vector<SpriteRenderer*> draw_order(World& w);
    // Index of a sorting layer in the project's list; unknown names sort as the first layer
    // (with one content warning).
    static int sorting_layer_index(World& w, const std::string& name);
    // A rectangle with each edge moved to its nearest whole pixel: rectangles that share an
    // edge before keep sharing it after. Unrotated world sprites are drawn on it.
    static SDL_FRect snap_edges(const SDL_FRect& r);
    // Software drawing turns rotated sprites itself (into copies kept per whole degree, or a
    // scratch box for the frame); off, it leaves them to SDL's own rotation, the reference the
    // tests hold the turned sprites to.
    void set_own_turns(bool on) { own_turns_ = on; }
    // Software drawing fills a terrain's soil and grass itself, column by column; off, SDL's
    // triangle filler draws them as on the GPU.
    void set_own_soil(bool on) { own_soil_ = on; }
    // Software drawing reuses from frame to frame what a scroll or a zoom would otherwise make
    // again: the terrain band's kept pieces, sprite copies of nearly the wanted size, the opaque
    // rows of a copy copied without blending. Off, every frame fills and scales as it did before
    // (benches compare the two).
    void set_frame_reuse(bool on) { frame_reuse_ = on; }

  private:
    struct TextTexture {
        std::shared_ptr<const text::RenderedText> text;
        SDL_Texture* texture = nullptr;
        uint64_t last_used = 0;
    };
    struct Quad;

    void draw_world(World& w, Vec2 screen);
    void draw_sprite(SpriteRenderer& sr, float px_per_unit, Vec2 screen_pivot, float rotation_deg);
    // An accelerated draw of an unrotated sprite, its texture coordinates pulled in so that
    // filtering never reaches past the sprite's own texels.
    void draw_inset(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, int flip,
                    SDL_Color col);
    // The columns of a terrain band inside the drawn view, as textured triangles.
    void draw_terrain(Terrain& t, const Rect& view, Vec2 screen);
    void draw_ui(World& w, Vec2 screen);
    void draw_ui_node(GameObject& o, const Affine& to_screen, float ui_scale, bool is_root);
    void draw_image(Image& img, const Rect& r, const Affine& m);
    void draw_text(Text& t, const Rect& r, const Affine& m, float ui_scale);
    // A textured rectangle `r` (canvas space) mapped through m (canvas -> screen pixels).
    // src in texture pixels.
    void draw_rect(SDL_Texture* tex, SDL_FRect src, const Rect& r, const Affine& m, Color c,
                   bool snap = false);
    void draw_radial(SDL_Texture* tex, SDL_FRect src, int tex_w, int tex_h, const Rect& r,
                     const Affine& m, Color c, float amount);
    SDL_Texture* page_texture(int page);
    // Its scaled copies go with it; the library hears of it unless every page went already.
    void drop_page_texture(int page, bool tell_library);
    void drop_page_textures(bool tell_library);
    // Software drawing: a sprite already scaled (and mirrored) to its size on screen, so a copy
    // is a plain blit. nullptr when not cached (yet): the caller scales as usual.
    struct Scaled;
    struct ScaledKey {
        int page, x, y, sw, sh, w, h, flip;
        int turn = 0;  // rotated copies: 1 + whole degrees counter-clockwise (0 to 359)
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    // `at_once`: made on the first frame that wants it rather than the second.
    Scaled* scaled_sprite(int page, const SDL_Rect& src, int w, int h, int flip,
                          bool at_once = false, int uses = 2);
    // `near_ok` (world sprites): while the camera zooms, a sprite's size changes on every frame
    // and no copy is ever the size it wants; it is then drawn from a kept copy of nearly its size,
    // stretched the little that is left, rather than scaled from its page by SDL (which makes a
    // sprite-sized scratch surface for every such draw).
    bool draw_scaled(int page, const SDL_Rect& src, const SDL_FRect& dst, int flip, SDL_Color col,
                     bool near_ok = false);
    // A kept copy of this sprite (unturned) whose size is within a few hundredths of w x h.
    Scaled* nearby_copy(int page, const SDL_Rect& src, int w, int h, int flip);
    // Copies a kept copy's rows [y0, y1) to `to`'s rows at the same share, blended or not.
    void copy_rows(const Scaled& e, const SDL_Rect& to, int y0, int y1, bool blend);
    // The same for a rotated sprite, by its angle rounded to a whole degree: the copy holds the
    // sprite scaled, mirrored and turned, in a box of its own.
    Scaled* rotated_sprite(int page, const SDL_Rect& src, int w, int h, int flip, int degrees);
    // The box a sprite turned by `degrees` needs, with a pixel to spare on each side for the
    // smoothed edge, and where the sprite's middle sits in it.
    struct TurnBox {
        int w, h;
        float mid_x, mid_y;
    };
    static TurnBox turn_box(int w, int h, int degrees);
    // The sprite turned into a box of pixels (the page's layout, given back in `format`); false
    // when the page cannot be read.
    bool turn_into(int page, const SDL_Rect& src, int w, int h, int flip, int degrees,
                   const TurnBox& box, Uint32* out, int pitch, Uint32& format);
    // Keeps the part of a w x h copy that shows as the entry's texture (or marks it empty).
    bool keep_trimmed(Scaled& e, const Uint32* px, int pitch, int w, int h, Uint32 format);
    // A streaming texture at least w x h, reused from frame to frame (one for the turns that
    // keep no copy, one for the soil).
    struct Scratch {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        Uint32 format = 0;
    };
    SDL_Texture* scratch_texture(Scratch& s, int w, int h, Uint32 format);
    // Software drawing: a terrain's band filled by the renderer, each screen column the tile's
    // column under it shifted with the surface, into the band scratch; false when it cannot (the
    // caller draws the triangles). The soil repeats from the surface down to `bottom`; the grass
    // is one tile from `above` over the surface to `below` under it.
    struct BandFill {
        const std::string& sprite;
        Color tint;
        float tile_x;  // world length of a tile along x
        float above;   // the band's top over the surface
        float tile_y;  // world height of a tile
        bool repeat;   // tiles repeat downwards (soil)
        float below;   // one tile: the band's bottom under the surface
        float bottom;  // repeating: the band's bottom, world y
    };
    bool fill_band(const Terrain& t, const Rect& view, Vec2 screen, const BandFill& band);
    bool draw_rotated(int page, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre,
                      double angle_deg, int flip, SDL_Color col);
    // Counts a frame's use of a cache entry; true when it has been wanted on `uses` frames.
    bool wanted_again(Scaled& e, int uses = 2);
    void sweep_scaled();
    // Frees a kept copy's texture and takes its bytes off the totals (the entry stays).
    void forget_copy(const ScaledKey& key, Scaled& copy);
    SDL_Texture* text_texture(const std::shared_ptr<const text::RenderedText>& t);
    void sweep_text_textures();

    SDL_Renderer* sdl_;
    std::unique_ptr<text::TextRenderer> own_text_;
    text::TextRenderer* text_;
    SpriteLibrary* sprites_;
    SDL_Texture* white_ = nullptr;
    Affine ui_to_screen_;  // canvas units to screen pixels, while the UI is drawn
    Rect ui_screen_;       // the whole screen in canvas units, while the UI is drawn
    std::vector<SDL_Texture*> pages_;
    std::vector<uint32_t> page_versions_;
    uint64_t library_epoch_ = 0;
    uint64_t library_residency_ = 0;
    std::unordered_map<const text::RenderedText*, TextTexture> text_textures_;
    bool software_ = false;
    std::unordered_map<ScaledKey, std::unique_ptr<Scaled>, ScaledKeyHash> scaled_;
    // Each sprite's last kept unturned copy (its key, size and all), by the sprite alone.
    std::unordered_map<ScaledKey, ScaledKey, ScaledKeyHash> latest_copy_;
    size_t scaled_bytes_ = 0;
    size_t turned_bytes_ = 0;  // the turned part of scaled_bytes_
    Scratch turn_scratch_, band_scratch_;
    bool own_turns_ = true;
    bool own_soil_ = true;
    bool frame_reuse_ = true;
    // The soil's and the grass's tile pixels, tinted, read from their page once.
    struct BandTile {
        int page = -1;
        SDL_Rect rect{0, 0, 0, 0};
        Uint32 tint = 0, format = 0, page_version = 0;
        std::vector<Uint32> px;  // rect.w x rect.h
        bool opaque = false;
    };
    BandTile band_tiles_[2];
    struct BandColumn {
        int start = 0, stop = -1;        // the column's rows in the band
        const Uint32* texels = nullptr;  // the tile's column
        uint32_t at = 0;                 // texel row, 16.16
    };
    std::vector<BandColumn> band_columns_;
    // The soil's and the grass's band cut into pieces on a grid fixed to the world, made once
    // per scale and kept while on screen: a frame copies them instead of filling the band.
    struct BandPieces {
        static constexpr int kWidth = 256, kHeight = 64;
        struct Key {
            uint64_t surface = 0;  // Terrain::surface_version()
            float ppx = 0, ppy = 0;
            const Uint32* tile = nullptr;
            float tile_x = 0, above = 0, tile_y = 0, below = 0, bottom = 0;
            bool operator==(const Key&) const = default;
        };
        struct Piece {
            SDL_Texture* texture = nullptr;  // none: nothing of the band in it
            bool made = false, opaque = false;
            uint64_t last_used = 0;
        };
        static int64_t at(long cx, long cy) { return int64_t(cx) * 4294967296LL + int64_t(cy); }
        Key key;
        float last_ppx = 0, last_ppy = 0;  // the scale of the frame before
        std::unordered_map<int64_t, Piece> pieces;
    };
    // Per terrain drawn lately: soil, grass.
    struct TerrainPieces {
        BandPieces bands[2];
        uint64_t last_used = 0;
    };
    std::unordered_map<const Terrain*, TerrainPieces> band_pieces_;
    void drop_band_pieces(BandPieces& cache);
    // Copies src of tex stretched onto `to`, only the part inside the screen.
    void copy_stretched(SDL_Texture* tex, const SDL_Rect& src, const SDL_Rect& to, Vec2 screen);
    void sweep_band_pieces();
    std::vector<Uint32> band_piece_pixels_;
    bool draw_band_pieces(const Terrain& t, const Rect& view, Vec2 screen, const BandFill& band,
                          const BandTile& tile, float ppx, float ppy);
    std::vector<SDL_Vertex> geometry_;  // terrain vertices, reused between frames
    uint64_t frame_ = 0;
    Stats stats_;
};

// Writes what the renderer's target holds as a PNG; false (logged) on failure.
bool save_png(SDL_Renderer* sdl, const std::filesystem::path& file);

}  // namespace zl
