/*
 * Loads small sprite atlases written to disk and checks them down to the drawn pixels, then feeds
 * hand-made SDL events to SdlInput and checks the Input they leave. The atlas tests share a
 * fixture with a folder of its own: each writes JSON and perhaps a page, loads the folder, adds a
 * camera and a sprite, and reads pixels back. The input tests use a bare Input and SdlInput, with
 * the sizes set first where positions matter and begin_frame() marking the step from one frame to
 * the next.
 */
#include <cstring>
#include <filesystem>
#include <fstream>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.hpp"
#include "engine/platform/sdl_input.hpp"
#include "tests/render/render_fixture.hpp"

using namespace zl;
using namespace zl::render_test;

namespace {

class RenderAtlas : public RenderFixture {
  protected:
    RenderAtlas() {
        // ctest runs each test in its own process, several at once: one folder per process.
        dir = std::filesystem::temp_directory_path() /
              ("zulan_atlas_test_" + std::to_string(::getpid()));
        // Process ids are reused, and load_dir() takes in the whole folder, so files left by an
        // earlier run would be loaded too.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~RenderAtlas() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before load_dir() looks for it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // A 64 x 32 page: left half red, right half blue.
    void write_page(const std::string& name) {
        SDL_Surface* s = solid(64, 32, kRed);
        SDL_Rect right{32, 0, 32, 32};
        SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        ASSERT_EQ(IMG_SavePNG(s, (dir / name).string().c_str()), 0);
        SDL_FreeSurface(s);
    }

    std::filesystem::path dir;
};

TEST_F(RenderAtlas, ReadsThePackersLayoutAndDrawsTheSpritesPartOfThePage) {
    write_page("ride.png");
    write("ride.json", R"({"atlas": "ride", "format": 1,
        "pages": [{"file": "ride.png", "w": 64, "h": 32}],
        "sprites": {"blue_half": {"page": 0, "x": 32, "y": 0, "w": 32, "h": 32,
                                  "pivot": [0.5, 0.0], "pixels_per_unit": 32.0}}})");
    EXPECT_EQ(sprites.load_dir(dir), 1);
    const SpriteInfo* info = sprites.find("blue_half");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->rect.x, 32);
    EXPECT_EQ(info->pivot, (Vec2{0.5f, 0}));
    // 32 px at 32 pixels per unit is one unit each way.
    EXPECT_EQ(info->world_size(), (Vec2{1, 1}));

    add_camera();
    auto& sr = add_sprite("thing", "blue_half", {0, 0});
    EXPECT_EQ(sr.bounds(sprites), (Rect{-0.5f, 0, 1, 1}));
    // Pivot at the bottom centre: the sprite rises from the screen centre, 72 px tall.
    EXPECT_TRUE(same(draw_and_read(640, 330), kBlue)) << str(target.pixel(640, 330));
    // Ten rows below the centre is still background: with its pivot at the bottom the sprite
    // doesn't reach under its object.
    EXPECT_TRUE(same(target.pixel(640, 370), kGreen));
    // No placeholder was drawn, so the blue came from the page.
    EXPECT_EQ(renderer->stats().placeholders, 0);
}

TEST_F(RenderAtlas, ToleratesTheShortLayoutAndSkipsBrokenEntries) {
    log::set_quiet(true);
    write_page("old.png");
    write("old.json", R"({"image": "old.png", "sprites": {
        "red_half": {"x": 0, "y": 0, "w": 32, "h": 32, "ppu": 64},
        "no_size": {"x": 0, "y": 0},
        "bad_page": {"page": 3, "x": 0, "y": 0, "w": 4, "h": 4},
        "not_object": 7}})");
    // Unusable files lie beside the good one to show that they don't stop it from loading.
    write("broken.json", "{ not json");
    write("no_sprites.json", R"({"pages": []})");
    write("notes.txt", "ignored");
    EXPECT_EQ(sprites.load_dir(dir), 1);
    // Logging is turned back on before the ASSERT below, which would leave the test early and keep
    // it quiet.
    log::set_quiet(false);
    ASSERT_NE(sprites.find("red_half"), nullptr);
    // "ppu" is the short layout's name for pixels_per_unit; the pivot isn't given and falls to the
    // centre.
    EXPECT_FLOAT_EQ(sprites.find("red_half")->pixels_per_unit, 64);
    EXPECT_EQ(sprites.find("red_half")->pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprites.find("no_size"), nullptr);
    EXPECT_EQ(sprites.find("bad_page"), nullptr);
    add_camera();
    add_sprite("thing", "red_half", {0, 0});
    // 32 px at 64 per unit is half a unit, 36 px on screen, so the sprite covers the centre pixel.
    EXPECT_TRUE(same(draw_and_read(640, 360), kRed));
}

TEST_F(RenderAtlas, MissingFolderOrPageImageFallsBackWithoutCrashing) {
    log::set_quiet(true);
    log::reset_counts();
    EXPECT_EQ(sprites.load_dir(dir / "nowhere"), 0);
    write("lost.json", R"({"pages": [{"file": "lost.png"}],
        "sprites": {"lost": {"page": 0, "x": 0, "y": 0, "w": 10, "h": 10}}})");
    // The sprite is accepted although its page image is missing; the loss shows when it is drawn.
    EXPECT_EQ(sprites.load_dir(dir), 1);
    add_camera();
    add_sprite("thing", "lost", {0, 0});
    SDL_Color c = draw_and_read(640, 360);
    // A second draw, so that an error repeated every frame would raise the count below to 2.
    renderer->draw(world());
    log::set_quiet(false);
    EXPECT_TRUE(same(c, kMagenta)) << str(c);
    EXPECT_EQ(log::count(log::Level::Error), 1);  // the page, once
}

// --- SDL events into Input ---

SDL_Event mouse_button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(RenderPlatformInput, MouseIsTheFirstTouchWithTheOriginAtTheBottomLeft) {
    Input in;
    SdlInput sdl;
    sdl.set_sizes({1280, 720}, {1280, 720});
    sdl.handle(mouse_motion(10, 10), in);  // hovering is no touch
    EXPECT_TRUE(in.touches.empty());
    sdl.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 20), in);
    ASSERT_EQ(in.touches.size(), 1u);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Began);
    // The y axis is turned over: 720 - 20 = 700.
    EXPECT_EQ(in.touches[0].position, (Vec2{100, 700}));
    EXPECT_TRUE(in.pointer_down && in.pointer_held);

    in.begin_frame();
    sdl.handle(mouse_motion(110, 40), in);
    sdl.handle(mouse_motion(130, 60), in);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Moved);
    // Both moves of the frame add up, from (100, 20) to (130, 60) in the window; y comes out as
    // -40 because it is turned over.
    EXPECT_EQ(in.touches[0].delta, (Vec2{30, -40}));
    EXPECT_EQ(in.pointer_position, (Vec2{130, 660}));

    in.begin_frame();
    sdl.handle(mouse_button(SDL_MOUSEBUTTONUP, 130, 60), in);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(in.pointer_up);
    EXPECT_FALSE(in.pointer_held);
    // An ended touch stays for the rest of its frame, so that the frame can see it, and goes here.
    in.begin_frame();
    EXPECT_TRUE(in.touches.empty());
}

TEST(RenderPlatformInput, HighDensityWindowScalesMouseToDrawablePixels) {
    Input in;
    SdlInput sdl;
    sdl.set_sizes({640, 360}, {1280, 720});
    sdl.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 60), in);
    // The drawable is twice the window's size, so (100, 60) becomes (200, 120), and y is then 720
    // - 120 = 600.
    EXPECT_EQ(in.touches.at(0).position, (Vec2{200, 600}));
}

TEST(RenderPlatformInput, FingersAreFurtherTouches) {
    Input in;
    SdlInput sdl;
    sdl.set_sizes({1280, 720}, {1280, 720});
    sdl.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 0, 0), in);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 1;
    f.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: 0.25 x 1280 = 320, and 720 - 0.25 x
    // 720 = 540.
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.25f;
    sdl.handle(f, in);
    ASSERT_EQ(in.touches.size(), 2u);
    // The id is the fingerId, not the touchId of the device.
    EXPECT_EQ(in.touches[1].id, 7);
    EXPECT_EQ(in.touches[1].position, (Vec2{320, 540}));
    EXPECT_EQ(in.pointer_position, (Vec2{0, 720}));  // the primary pointer stays the mouse
    f.type = SDL_FINGERUP;
    sdl.handle(f, in);
    // Lifted in the frame it came down: this frame still sees it begin, the next sees it end.
    EXPECT_EQ(in.touches[1].phase, TouchPhase::Began);
    in.begin_frame();
    EXPECT_EQ(in.touches[1].phase, TouchPhase::Ended);
    // The mouse button is still held, so a finger lifting doesn't release the primary pointer.
    EXPECT_FALSE(in.pointer_up);
}

TEST(RenderPlatformInput, KeysBackTextWheelAndQuit) {
    Input in;
    SdlInput sdl;
    sdl.handle(key(SDL_KEYDOWN, SDLK_UP), in);
    sdl.handle(key(SDL_KEYDOWN, SDLK_UP, true), in);
    EXPECT_TRUE(in.key_down("Up") && in.key("Up"));
    sdl.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), in);
    EXPECT_TRUE(in.back_pressed);
    sdl.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE), in);
    // Key repeats count for backspace, so holding it goes on erasing, unlike escape below.
    sdl.handle(key(SDL_KEYDOWN, SDLK_BACKSPACE, true), in);
    EXPECT_EQ(in.backspaces, 2);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "سل");
    sdl.handle(t, in);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.preciseY = -1.5f;
    sdl.handle(w, in);
    EXPECT_EQ(in.text_input, "سل");
    EXPECT_FLOAT_EQ(in.scroll, -1.5f);

    in.begin_frame();
    EXPECT_FALSE(in.back_pressed);
    sdl.handle(key(SDL_KEYDOWN, SDLK_ESCAPE, true), in);  // a held key does not go back again
    EXPECT_FALSE(in.back_pressed);
    sdl.handle(key(SDL_KEYUP, SDLK_UP), in);
    EXPECT_TRUE(in.key_up("Up"));
    EXPECT_FALSE(in.key("Up"));

    SDL_Event q{};
    q.type = SDL_QUIT;
    // handle() returns true on a quit event, which is how its caller learns of it.
    EXPECT_TRUE(sdl.handle(q, in));
}

}  // namespace
