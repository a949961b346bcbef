#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.hpp"
#include "engine/text/text_renderer.hpp"
#include "tests/render/render_fixture.hpp"

using namespace zl;
using namespace zl::render_test;

namespace {

// Screen rows in these tests count from the top, as in the image: canvas y 360 is row 359/360.
class RenderDraw : public RenderFixture {};

TEST_F(RenderDraw, CameraBackgroundAndARedImageRectOnACanvas) {
    add_camera();
    auto& canvas = add_canvas();
    auto& img = add_element(canvas, "panel", {200, 100}).add<Image>();
    img.color = {1, 0, 0, 1};
    renderer->draw(world());
    EXPECT_TRUE(same(target.pixel(640, 360), kRed)) << str(target.pixel(640, 360));
    EXPECT_TRUE(same(target.pixel(545, 315), kRed));    // just inside the top-left corner
    EXPECT_TRUE(same(target.pixel(535, 360), kGreen));  // just left of it
    EXPECT_TRUE(same(target.pixel(640, 305), kGreen));  // just above it
    EXPECT_TRUE(same(target.pixel(5, 5), kGreen));
}

TEST_F(RenderDraw, NoCameraClearsBlackAndUiStillDraws) {
    auto& canvas = add_canvas();
    add_element(canvas, "panel", {200, 100}).add<Image>().color = {0, 0, 1, 1};
    renderer->draw(world());
    EXPECT_TRUE(same(target.pixel(5, 5), kBlack));
    EXPECT_TRUE(same(target.pixel(640, 360), kBlue));
}

TEST_F(RenderDraw, InactiveAndDisabledUiIsNotDrawnAndChildrenDrawOverParents) {
    add_camera();
    auto& canvas = add_canvas();
    auto& parent = add_element(canvas, "parent", {400, 400});
    parent.add<Image>().color = {1, 0, 0, 1};
    add_element(parent, "child", {100, 100}).add<Image>().color = {0, 0, 1, 1};
    auto& hidden = add_element(canvas, "hidden", {100, 100}, {-500, 0});
    hidden.add<Image>().color = {0, 0, 0, 1};
    hidden.set_active(false);
    auto& off = add_element(canvas, "off", {100, 100}, {500, 0});
    auto& off_img = off.add<Image>();
    off_img.color = {0, 0, 0, 1};
    off_img.set_enabled(false);
    renderer->draw(world());
    EXPECT_TRUE(same(target.pixel(640, 360), kBlue));
    EXPECT_TRUE(same(target.pixel(640 - 150, 360), kRed));
    EXPECT_TRUE(same(target.pixel(140, 360), kGreen));
    EXPECT_TRUE(same(target.pixel(1140, 360), kGreen));
}

TEST_F(RenderDraw, FillAmountCropsHorizontalVerticalAndRadialFills) {
    add_camera();
    auto& canvas = add_canvas();
    // A 400 x 200 bar centred on screen: x 440..840, rows 260..460.
    auto& img = add_element(canvas, "bar", {400, 200}).add<Image>();
    img.color = {1, 0, 0, 1};
    img.filled = true;
    struct Probe {
        int x, y;
        bool red;
    };
    struct Case {
        FillMethod method;
        float amount;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {FillMethod::Horizontal,
         0.5f,
         {{445, 360, true}, {635, 360, true}, {645, 360, false}, {835, 360, false}}},
        {FillMethod::Vertical,
         0.5f,
         {{640, 455, true}, {640, 365, true}, {640, 355, false}, {640, 265, false}}},
        // A quarter, clockwise from the bottom centre: the lower-left quarter.
        {FillMethod::Radial360,
         0.25f,
         {{460, 440, true},
          {630, 450, true},
          {820, 280, false},
          {820, 440, false},
          {460, 280, false}}},
        {FillMethod::Radial360,
         0.75f,
         {{460, 440, true}, {460, 280, true}, {820, 280, true}, {820, 440, false}}},
        {FillMethod::Horizontal, 0.0f, {{445, 360, false}}},
        {FillMethod::Horizontal, 7.0f, {{835, 360, true}}},  // held within 0..1
    };
    for (auto& c : cases) {
        img.fill_method = c.method;
        img.fill_amount = c.amount;
        renderer->draw(world());
        for (auto& p : c.probes) {
            SDL_Color got = target.pixel(p.x, p.y);
            EXPECT_TRUE(same(got, p.red ? kRed : kGreen))
                << "method " << int(c.method) << " amount " << c.amount << " at " << p.x << ","
                << p.y << " got " << str(got);
        }
    }
}

TEST_F(RenderDraw, PressedButtonTintsItsImageAndAlphaBlends) {
    add_camera();
    auto& canvas = add_canvas();
    auto& btn_obj = add_element(canvas, "button", {200, 100});
    btn_obj.add<Image>().color = {1, 1, 1, 1};
    auto& btn = btn_obj.add<Button>();
    btn.pressed_color = {0.5f, 0.5f, 0.5f, 1};
    EXPECT_TRUE(same(draw_and_read(640, 360), {255, 255, 255, 255}));
    btn.pressed = true;
    EXPECT_TRUE(same(draw_and_read(640, 360), {128, 128, 128, 255})) << str(target.pixel(640, 360));
    btn.interactable = false;
    EXPECT_TRUE(same(draw_and_read(640, 360), {255, 255, 255, 255}));
    // Half-transparent red over the green background.
    btn_obj.get<Image>()->color = {1, 0, 0, 0.5f};
    EXPECT_TRUE(same(draw_and_read(640, 360), {128, 127, 0, 255}, 3))
        << str(target.pixel(640, 360));
}

TEST_F(RenderDraw, ElementScaleAndRotationApplyAboutThePivotAndCarryToChildren) {
    add_camera();
    auto& canvas = add_canvas();
    auto& panel = add_element(canvas, "panel", {100, 100});
    panel.set_local_scale({2, 2});
    auto& child = add_element(panel, "child", {20, 20}, {40, 0});
    child.add<Image>().color = {0, 0, 1, 1};
    renderer->draw(world());
    // The child sits 40 px right of the panel's centre, doubled to 80, and 40 px wide.
    EXPECT_TRUE(same(target.pixel(720, 360), kBlue)) << str(target.pixel(720, 360));
    EXPECT_TRUE(same(target.pixel(738, 378), kBlue));
    EXPECT_TRUE(same(target.pixel(680, 360), kGreen));
    // Turned a quarter counter-clockwise: the child now sits above the centre.
    panel.set_local_rotation(90);
    renderer->draw(world());
    EXPECT_TRUE(same(target.pixel(640, 280), kBlue)) << str(target.pixel(640, 280));
    EXPECT_TRUE(same(target.pixel(720, 360), kGreen));
}

TEST_F(RenderDraw, SpritesFollowPivotPixelsPerUnitAndMirrorAboutThePivot) {
    add_camera();
    // 100 x 50 px, pivot at the left edge: 1 x 0.5 units reaching right of the object.
    sprites.add_sprite("flag", solid(100, 50, kBlue), {0, 0.5f}, 100);
    auto& sr = add_sprite("flag", "flag", {0, 0});
    // 72 px per unit: the flag covers x 640..712, rows 342..378.
    EXPECT_TRUE(same(draw_and_read(700, 360), kBlue));
    EXPECT_TRUE(same(target.pixel(600, 360), kGreen));
    EXPECT_TRUE(same(target.pixel(700, 335), kGreen));
    // Mirroring by a negative scale or by flip_x swings it to the left of the pivot.
    sr.object().set_local_scale({-1, 1});
    EXPECT_TRUE(same(draw_and_read(600, 360), kBlue));
    EXPECT_TRUE(same(target.pixel(700, 360), kGreen));
    sr.object().set_local_scale({1, 1});
    sr.flip_x = true;
    EXPECT_TRUE(same(draw_and_read(600, 360), kBlue));
    EXPECT_TRUE(same(target.pixel(700, 360), kGreen));
    // Both at once cancel out.
    sr.object().set_local_scale({-1, 1});
    EXPECT_TRUE(same(draw_and_read(700, 360), kBlue));
    // A quarter turn counter-clockwise points it up.
    sr.flip_x = false;
    sr.object().set_local_scale({1, 1});
    sr.object().set_local_rotation(90);
    EXPECT_TRUE(same(draw_and_read(640, 300), kBlue)) << str(target.pixel(640, 300));
    EXPECT_TRUE(same(target.pixel(700, 360), kGreen));
    // Colour tints the sprite.
    sr.object().set_local_rotation(0);
    sr.color = {0, 0, 0.5f, 1};
    EXPECT_TRUE(same(draw_and_read(700, 360), {0, 0, 128, 255}));
}

TEST_F(RenderDraw, LaterSortingLayerDrawsOnTop) {
    add_camera();
    sprites.add_sprite("red", solid(100, 100, kRed));
    sprites.add_sprite("blue", solid(100, 100, kBlue));
    add_sprite("front", "red", {0, 0}, "front");
    add_sprite("back", "blue", {0, 0}, "back", 100);
    EXPECT_TRUE(same(draw_and_read(640, 360), kRed));
}

TEST_F(RenderDraw, MissingSpriteIsMagentaWithOneWarning) {
    log::set_quiet(true);
    log::reset_counts();
    add_camera();
    add_sprite("ghost", "no_such_sprite_anywhere", {0, 0});
    auto& canvas = add_canvas();
    add_element(canvas, "icon", {50, 50}, {300, 0}).add<Image>().sprite = "no_such_ui_sprite";
    renderer->draw(world());
    renderer->draw(world());
    log::set_quiet(false);
    EXPECT_TRUE(same(target.pixel(640, 360), kMagenta)) << str(target.pixel(640, 360));
    EXPECT_TRUE(same(target.pixel(940, 360), kMagenta));
    EXPECT_EQ(renderer->stats().placeholders, 2);
#ifdef ZULAN_CONTENT_WARNINGS
    EXPECT_EQ(log::count(log::Level::Warn), 2);
#endif
}

// Two separate renderers and targets drawing the same world give the same bytes.
TEST_F(RenderDraw, RenderingTwiceGivesIdenticalPixelsAndPngBytes) {
    add_camera({1.5f, -0.25f});
    sprites.add_sprite("a", solid(64, 32, {200, 100, 50, 255}), {0.3f, 0.1f}, 37);
    for (int i = 0; i < 30; ++i) {
        auto& sr = add_sprite("s" + std::to_string(i), "a", {i * 0.61f - 9, (i % 7) - 3.3f});
        sr.object().set_local_rotation(i * 13.0f);
        sr.object().set_local_scale({1 + 0.1f * (i % 3), 1});
        sr.color = {1, 1, 1, 0.3f + 0.02f * i};
    }
    auto& canvas = add_canvas();
    auto& bar = add_element(canvas, "bar", {300, 40}, {-200, 200});
    auto& img = bar.add<Image>();
    img.filled = true;
    img.fill_method = FillMethod::Radial360;
    img.fill_amount = 0.37f;
    img.color = {0.2f, 0.3f, 0.9f, 0.8f};
    bar.set_local_rotation(17);
    auto& label = add_element(canvas, "label", {400, 80}, {0, -200}).add<Text>();
    label.text = "سلام zulan";

    OffscreenTarget other(1280, 720);
    Renderer second(other.renderer(), nullptr, &sprites);
    renderer->draw(world());
    second.draw(world());
    SDL_Surface* a = target.surface();
    SDL_Surface* b = other.surface();
    ASSERT_EQ(a->pitch, b->pitch);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, size_t(a->pitch) * a->h), 0);

    auto dir = std::filesystem::temp_directory_path() /
               ("zulan_render_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(save_png(target.renderer(), dir / "a.png"));
    ASSERT_TRUE(save_png(other.renderer(), dir / "b.png"));
    auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string pa = bytes(dir / "a.png"), pb = bytes(dir / "b.png");
    EXPECT_GT(pa.size(), 100u);
    EXPECT_EQ(pa, pb);
    SDL_Surface* back = IMG_Load((dir / "a.png").string().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 1280);
    EXPECT_EQ(back->h, 720);
    SDL_FreeSurface(back);
    std::filesystem::remove_all(dir);
}

TEST_F(RenderDraw, TextIsDrawnInsideItsBoxAndAnUnchangedFrameShapesNothing) {
    text::TextRenderer text;
    Renderer r(target.renderer(), &text, &sprites);
    add_camera();
    auto& canvas = add_canvas();
    auto& t = add_element(canvas, "label", {600, 100}).add<Text>();
    t.text = "بازی zulan";
    t.color = {1, 0, 0, 1};
    t.font_size = 48;
    r.draw(world());
    if (r.stats().texts == 0) GTEST_SKIP() << "no font on this machine";
    uint64_t shaped = text.shape_count();
    EXPECT_GT(shaped, 0u);
    r.draw(world());
    EXPECT_EQ(text.shape_count(), shaped);
    int red = 0;
    for (int y = 310; y < 410; ++y)
        for (int x = 340; x < 940; ++x) red += target.pixel(x, y).r > 200 ? 1 : 0;
    EXPECT_GT(red, 50);
    // Nothing outside the box's rows.
    for (int x = 340; x < 940; x += 3) EXPECT_TRUE(same(target.pixel(x, 300), kGreen));
    // Right-aligned text ends at the box's right edge; left-aligned starts at the left edge.
    auto ink_columns = [&] {
        int lo = 1280, hi = -1;
        for (int y = 310; y < 410; ++y)
            for (int x = 0; x < 1280; ++x)
                if (target.pixel(x, y).r > 200) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return std::pair{lo, hi};
    };
    t.align = TextAlign::Right;
    r.draw(world());
    auto [rlo, rhi] = ink_columns();
    EXPECT_GT(rhi, 900);
    EXPECT_LE(rhi, 940);
    t.align = TextAlign::Left;
    r.draw(world());
    auto [llo, lhi] = ink_columns();
    EXPECT_GE(llo, 340);
    EXPECT_LT(llo, 380);
    (void)rlo;
    (void)lhi;
}

// A text fading out ("+5 coins" after a pick-up) is shaped once and faded as it is drawn: the
// fade neither reshapes it every frame nor fills the text cache with one copy per step.
TEST_F(RenderDraw, AFadingTextIsShapedOnceAndBlendsByItsAlpha) {
    text::TextRenderer text;
    Renderer r(target.renderer(), &text, &sprites);
    add_camera();
    auto& canvas = add_canvas();
    auto& t = add_element(canvas, "label", {600, 100}).add<Text>();
    t.text = "ایول! +۵ سکه";
    t.color = {1, 0, 0, 1};
    t.font_size = 48;
    r.draw(world());
    if (r.stats().texts == 0) GTEST_SKIP() << "no font on this machine";
    const uint64_t shaped = text.shape_count();
    // The reddest pixel, fully drawn.
    int bx = 0, by = 0;
    for (int y = 310; y < 410; ++y)
        for (int x = 340; x < 940; ++x)
            if (target.pixel(x, y).r == 255 && target.pixel(x, y).g == 0) bx = x, by = y;
    ASSERT_GT(bx, 0);
    for (int step = 1; step <= 30; ++step) {
        t.color.a = 1.0f - float(step) / 40.0f;
        r.draw(world());
    }
    EXPECT_EQ(text.shape_count(), shaped) << "reshaped as it faded";
    EXPECT_EQ(text.cache_size(), 1u);
    // A quarter opaque over the green background.
    t.color.a = 0.25f;
    r.draw(world());
    SDL_Color c = target.pixel(bx, by);
    EXPECT_NEAR(c.r, 64, 2);
    EXPECT_NEAR(c.g, 191, 2);
}

}  // namespace

// A backdrop that covers its element keeps its shape and loses the overflow on the side it is
// told to; stretched, it is squeezed to the element.
TEST_F(RenderDraw, CoverKeepsThePicturesShapeAndCutsAboutTheKeptPoint) {
    auto halves = [](int w, int h, bool side_by_side) {
        SDL_Surface* s = solid(w, h, kRed);  // left or top half red, the other blue
        SDL_Rect other = side_by_side ? SDL_Rect{w / 2, 0, w / 2, h} : SDL_Rect{0, h / 2, w, h / 2};
        SDL_FillRect(s, &other, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        return s;
    };
    sprites.add_sprite("wide", halves(200, 100, true));
    sprites.add_sprite("tall", halves(100, 200, false));
    add_camera();
    auto& canvas = add_canvas();
    // A square element in the middle of the screen: x 540..740, rows 260..460.
    auto& img = add_element(canvas, "backdrop", {200, 200}).add<Image>();
    img.color = {1, 1, 1, 1};
    struct Case {
        const char* sprite;
        ImageFit fit;
        Vec2 keep;
        SDL_Color left_or_top, right_or_bottom;
    };
    const Case cases[] = {
        {"wide", ImageFit::Stretch, {0.5f, 0.5f}, kRed, kBlue},
        {"wide", ImageFit::Cover, {0, 0.5f}, kRed, kRed},      // keeps the left side
        {"wide", ImageFit::Cover, {1, 0.5f}, kBlue, kBlue},    // keeps the right side
        {"wide", ImageFit::Cover, {0.5f, 0.5f}, kRed, kBlue},  // the middle, both halves
        {"tall", ImageFit::Cover, {0.5f, 0}, kBlue, kBlue},    // keeps the bottom
        {"tall", ImageFit::Cover, {0.5f, 1}, kRed, kRed},      // keeps the top
        {"tall", ImageFit::Cover, {0.5f, 0.5f}, kRed, kBlue},
    };
    for (const auto& c : cases) {
        img.sprite = c.sprite;
        img.fit = c.fit;
        img.cover_keep = c.keep;
        renderer->draw(world());
        const bool wide = std::string(c.sprite) == "wide";
        SDL_Color a = wide ? target.pixel(560, 360) : target.pixel(640, 280);
        SDL_Color b = wide ? target.pixel(720, 360) : target.pixel(640, 440);
        EXPECT_TRUE(same(a, c.left_or_top) && same(b, c.right_or_bottom))
            << c.sprite << " fit " << int(c.fit) << " keep " << c.keep.x << "," << c.keep.y
            << ": got " << str(a) << " and " << str(b);
        // Whatever the fit, nothing is drawn outside the element.
        EXPECT_TRUE(same(target.pixel(530, 360), kGreen)) << c.sprite;
        EXPECT_TRUE(same(target.pixel(640, 250), kGreen)) << c.sprite;
    }
}
