#include "game/story/speech_bubbles.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include <set>

#include "engine/core/fields.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/text/text_renderer.hpp"
#include "game/story/dialogue_scene.hpp"

namespace zulan {

namespace {

// Size of the plain bubble drawn when the art is missing (a build without art).
constexpr int kPlainW = 1400, kPlainH = 400;
constexpr int kTopPad = 28;  // px above the speaker's name

zl::text::TextRenderer& renderer() {
    // Built on first use and kept from then on, so all bubbles share one renderer.
    static zl::text::TextRenderer r;
    return r;
}

SDL_Color sdl(zl::Color c) {
    // Clamping comes first because a value outside 0 to 1 would not fit a Uint8; 0.2 becomes 51.
    auto u = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

// The size of a bubble picture: the bubble art's, or the plain card's without it.
void bubble_size(const std::string& name, int& w, int& h) {
    if (const zl::SpriteInfo* info = zl::SpriteLibrary::global().find(name)) {
        w = info->rect.w, h = info->rect.h;
        return;
    }
    w = kPlainW, h = kPlainH;
}

// A copy of the bubble art, or a plain chalk card of the same size when its page cannot be read.
SDL_Surface* blank_bubble(const std::string& name) {
    zl::SpriteLibrary& lib = zl::SpriteLibrary::global();
    int w = 0, h = 0;
    bubble_size(name, w, h);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    if (const zl::SpriteInfo* info = lib.find(name)) {
        if (SDL_Surface* page = lib.page_surface(info->page)) {
            SDL_Rect src = info->rect;
            SDL_SetSurfaceBlendMode(page, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(page, &src, out, nullptr);
            SDL_SetSurfaceBlendMode(page, SDL_BLENDMODE_BLEND);
            return out;
        }
    }
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0xFF, 0xF8, 0xEC, 0xFF));
    return out;
}

// Draws a shaped text with its right edge at `right` (Persian reads from there) or centred when
// it runs left to right, its top at `top`.
void put(SDL_Surface* dst, const zl::text::RenderedText& t, int right, int left, int top) {
    if (!t.surface) return;
    SDL_SetSurfaceBlendMode(t.surface, SDL_BLENDMODE_BLEND);
    // With left 70, right 1330 and a text 400 px wide, x is 930 for right-to-left text and 70 +
    // 430 = 500 otherwise.
    int x = t.rtl ? right - t.surface->w : left + ((right - left) - t.surface->w) / 2;
    SDL_Rect at{x, top, t.surface->w, t.surface->h};
    SDL_BlitSurface(t.surface, nullptr, dst, &at);
}

// What a picture is drawn with: the behaviour's fields, kept by a picture drawn later.
struct look {
    std::string bubble;
    int font_size, name_size, margin, body_height;
    zl::Color text_color, name_color;
};

SDL_Surface* draw_with(const look& l, const bubble_line& line) {
    SDL_Surface* out = blank_bubble(l.bubble);
    if (!out) return nullptr;
    int left = l.margin, right = out->w - l.margin;
    int body = std::min(l.body_height, out->h);

    zl::text::TextStyle name_style;
    name_style.size_px = l.name_size;
    name_style.bold = true;
    name_style.color = sdl(l.name_color);
    name_style.align = zl::text::Align::Right;

    zl::text::TextStyle style;
    style.size_px = l.font_size;
    style.color = sdl(l.text_color);
    style.wrap_width = std::max(1, right - left);
    style.align = zl::text::Align::Auto;

    int top = kTopPad;
    if (!line.speaker.empty()) {
        auto name = renderer().render(name_style, line.speaker);
        put(out, *name, right, left, top);
        top += name->height * std::max(1, name->line_count) + 4;
    }
    auto said = renderer().render(style, line.text);
    int block = said->height * std::max(1, said->line_count);
    if (said->surface) block = said->surface->h;
    // The line sits in the middle of what is left of the body.
    int y = top + std::max(0, (body - top - block) / 2);
    if (y + block > body)
        zl::log::warn("speech bubble \"{}\": the line is taller than the bubble", line.sprite);
    put(out, *said, right, left, y);
    return out;
}

look look_of(const speech_bubbles& b) {
    return {b.bubble,      b.font_size,  b.name_size, b.margin,
            b.body_height, b.text_color, b.name_color};
}

}  // namespace

SDL_Surface* speech_bubbles::draw(const bubble_line& line) const {
    return draw_with(look_of(*this), line);
}

void speech_bubbles::awake() {
    zl::SpriteLibrary& lib = zl::SpriteLibrary::global();
    for (const bubble_line& line : lines) {
        if (line.sprite.empty()) {
            zl::log::error("speech_bubbles on \"{}\": a line without a picture name",
                           object().path());
            continue;
        }
        if (lib.find(line.sprite)) continue;
        // Drawn when first shown: a run that shows no picture (headless) never draws one. The
        // picture is made from a copy of this look, whatever becomes of this object.
        int w = 0, h = 0;
        bubble_size(bubble, w, h);
        lib.add_sprite_drawn_on_use(line.sprite, w, h,
                                    [l = look_of(*this), line] { return draw_with(l, line); },
                                    {0.5f, 0.5f});
    }
}

void speech_bubbles::validate(const zl::ReadContext& ctx, const std::string& json_path) const {
    std::set<std::string> made;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string at = json_path + "/lines/" + std::to_string(i);
        // Empty names never enter the set, so two unnamed lines are each reported as unnamed and
        // not as duplicates.
        if (lines[i].sprite.empty())
            ctx.error(at + "/sprite", "a line needs the name of its picture");
        else if (!made.insert(lines[i].sprite).second)
            ctx.error(at + "/sprite", "the picture \"" + lines[i].sprite + "\" is made twice");
        if (lines[i].text.empty()) ctx.error(at + "/text", "a line without text");
    }
    // Runs after the loop because the set must hold every line's name before the dialogue's list
    // is compared with it.
    if (auto* d = object().get<dialogue_scene>()) {
        for (const std::string& name : d->dialogs)
            if (!made.count(name))
                ctx.error(json_path + "/lines",
                          "the dialogue beside it shows \"" + name + "\", which no line makes");
    }
}

void speech_bubbles::describe(zl::Describe<speech_bubbles>& d) {
    d.field("bubble", &speech_bubbles::bubble)
        .field("lines", &speech_bubbles::lines)
        .field("font_size", &speech_bubbles::font_size)
        .field("name_size", &speech_bubbles::name_size)
        .field("margin", &speech_bubbles::margin)
        .field("body_height", &speech_bubbles::body_height)
        .field("text_color", &speech_bubbles::text_color)
        .field("name_color", &speech_bubbles::name_color);
}

}  // namespace zulan
