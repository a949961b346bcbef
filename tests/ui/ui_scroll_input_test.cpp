#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/utf8.hpp"
#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zl::ui_test::UiFixture;

namespace {

// A 400 x 200 view at the canvas centre (x 440..840) over a 1200-wide strip that starts at the
// view's left edge, so it can travel 800 units to the left and none to the right.
struct UiScroll : UiFixture {
    ScrollView* sv = nullptr;
    RectTransform* content = nullptr;
    int begins = 0, drags = 0, ends = 0;
    Vec2 end_speed;

    void SetUp() override {
        UiFixture::SetUp();
        GameObject& c = canvas();
        GameObject& view = element(c, "list", {0, 0}, {400, 200});
        view.add<Image>();
        sv = &view.add<ScrollView>();
        GameObject& strip = element(view, "content", {0, 0}, {1200, 200}, {0, 0.5f}, {0, 0.5f});
        content = strip.get<RectTransform>();
        sv->content = strip.ref();
        sv->drag_begin_listeners.push_back([this](Vec2) { ++begins; });
        sv->drag_listeners.push_back([this](Vec2) { ++drags; });
        sv->drag_end_listeners.push_back([this](Vec2 v) {
            ++ends;
            end_speed = v;
        });
        h.step();
    }

    // Drags by `step_px` screen pixels a frame for `frames` frames, then lifts.
    void drag(Vec2 from, Vec2 step_px, int frames) {
        h.touch_begin(7, from);
        h.step();
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p = p + step_px;
            h.touch_move(7, p);
            h.step();
        }
        h.touch_end(7);
        h.step();
    }
    float x() const { return content->anchored_position.x; }
};

TEST_F(UiScroll, DragMovesTheContentAlongItsAxisOnly) {
    sv->inertia = false;
    drag(px({640, 360}), {-20, 7}, 5);  // diagonal finger; the view scrolls horizontally
    EXPECT_FLOAT_EQ(x(), -100);
    EXPECT_FLOAT_EQ(content->anchored_position.y, 0);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(drags, 5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(end_speed, Vec2{});  // no inertia: it stops where the finger left it
    h.step(10);
    EXPECT_FLOAT_EQ(x(), -100);
}

TEST_F(UiScroll, DragIsMeasuredInCanvasUnits) {
    // At 2400 x 1080 a canvas unit is 1.5 pixels; 30 pixels of finger move 20 units.
    h.world().input().screen_size = {2400, 1080};
    sv->inertia = false;
    drag(px({640, 360}), {-30, 0}, 3);
    EXPECT_FLOAT_EQ(x(), -60);
}

TEST_F(UiScroll, FlingCoastsAndSlowsByTheDecelerationRate) {
    drag(px({640, 360}), {-10, 0}, 20);
    float v0 = sv->velocity.x;
    ASSERT_LT(v0, -100);  // leaves moving left
    EXPECT_FLOAT_EQ(end_speed.x, v0);
    // Each frame moves less than the one before, in the same direction.
    float last_step = -1e9f, prev = x();
    for (int i = 0; i < 10; ++i) {
        h.step();
        float step = prev - x();
        EXPECT_GT(step, 0);
        if (i > 0) {
            EXPECT_LT(step, last_step);
        }
        last_step = step;
        prev = x();
    }
    // After a second in all, the speed is the kept share of the release speed.
    h.step(50);
    EXPECT_NEAR(sv->velocity.x, v0 * sv->deceleration_rate, std::abs(v0) * 0.01f);
    // It comes to rest and stays.
    h.step(600);
    EXPECT_EQ(sv->velocity, Vec2{});
    float rest = x();
    h.step(5);
    EXPECT_FLOAT_EQ(x(), rest);
}

TEST_F(UiScroll, ContentStaysOverTheView) {
    drag(px({640, 360}), {40, 0}, 5);  // nothing to the left of the strip's start
    EXPECT_FLOAT_EQ(x(), 0);
    // A hard fling to the left stops at the strip's far end.
    drag(px({800, 360}), {-300, 0}, 2);
    h.step(300);
    EXPECT_FLOAT_EQ(x(), -800);
    EXPECT_EQ(sv->velocity, Vec2{});

    // Unclamped, the content may go past the ends.
    sv->clamped = false;
    sv->inertia = false;
    drag(px({640, 360}), {-50, 0}, 2);
    EXPECT_FLOAT_EQ(x(), -900);
}

TEST_F(UiScroll, ATouchStopsACoastingList) {
    drag(px({640, 360}), {-15, 0}, 10);
    h.step(3);
    h.touch_begin(8, px({640, 360}));
    h.step();
    float held = x();
    EXPECT_EQ(sv->velocity, Vec2{});
    h.step(5);
    EXPECT_FLOAT_EQ(x(), held);
    h.touch_end(8);
    h.step();
}

TEST_F(UiScroll, ButtonsInTheListTapButDoNotClickWhenDragged) {
    // A button centred 200 units into the strip: canvas x 540..740.
    GameObject& strip = content->object();
    Button& b = button(strip, "item", {200, 0}, {200, 100});
    b.object().get<RectTransform>()->anchor_min = {0, 0.5f};
    b.object().get<RectTransform>()->anchor_max = {0, 0.5f};
    int clicks = 0;
    b.click_listeners.push_back([&] { ++clicks; });
    sv->inertia = false;

    h.tap(b.object());
    EXPECT_EQ(clicks, 1);

    drag(px({590, 360}), {-10, 0}, 6);  // past the drag threshold on the button
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.pressed);
    EXPECT_LT(x(), -30);  // the list moved instead

    // Scrolled far, the button is outside the view: a touch there is not the button's.
    sv->content->get<RectTransform>()->anchored_position = {-700, 0};
    auto& w = watcher();
    h.touch_begin(9, h.screen_point_of(b.object()));
    h.step();
    EXPECT_FALSE(b.pressed);
    EXPECT_EQ(w.last(), std::vector<int64_t>{9});
    h.touch_end(9);
    h.step();
    EXPECT_EQ(clicks, 1);
}

struct UiInput : UiFixture {
    InputField* field = nullptr;
    Text* label = nullptr;
    GameObject* elsewhere = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        GameObject& c = canvas();
        GameObject& box = element(c, "name_box", {0, 100}, {500, 80});
        box.add<Image>();
        field = &box.add<InputField>();
        field->character_limit = 10;
        GameObject& shown = element(box, "name_text", {0, 0}, {480, 70});
        label = &shown.add<Text>();
        field->text_component = shown.ref();
        elsewhere = &element(c, "backdrop", {0, -200}, {500, 100});
        elsewhere->add<Image>();
        h.step();
    }
};

TEST_F(UiInput, LimitCountsPersianLettersNotBytes) {
    h.tap(field->object());
    ASSERT_TRUE(field->focused);
    const std::string typed = "سلامدوستعزیزمن";  // 14 letters, 2 bytes each
    ASSERT_EQ(text::utf8_length(typed), 14u);
    h.type_text(typed);
    h.step();
    EXPECT_EQ(field->text, "سلامدوستعز");
    EXPECT_EQ(text::utf8_length(field->text), 10u);
    EXPECT_EQ(label->text, field->text);
    ASSERT_FALSE(h.world().recorder().texts.empty());
    EXPECT_EQ(h.world().recorder().texts.back().text, field->text);
    EXPECT_EQ(h.world().recorder().texts.back().object, "name_text");

    // Erasing takes one whole letter, making room for exactly one more.
    h.backspace();
    h.step();
    EXPECT_EQ(field->text, "سلامدوستع");
    h.type_text("xyz");
    h.step();
    EXPECT_EQ(field->text, "سلامدوستعx");
    h.backspace(20);
    h.step();
    EXPECT_EQ(field->text, "");
}

TEST_F(UiInput, OnlyTheFocusedFieldTakesTyping) {
    h.type_text("a");
    h.step();
    EXPECT_EQ(field->text, "");  // never tapped

    h.tap(field->object());
    h.type_text("ab");
    h.step();
    EXPECT_EQ(field->text, "ab");

    h.tap(*elsewhere);
    EXPECT_FALSE(field->focused);
    h.type_text("c");
    h.step();
    EXPECT_EQ(field->text, "ab");
}

TEST_F(UiInput, MalformedBytesBecomeWholeCharacters) {
    field->character_limit = 3;
    field->insert(
        "\xff\xfe"
        "ab");
    EXPECT_TRUE(text::utf8_valid(field->text));
    EXPECT_EQ(text::utf8_length(field->text), 3u);
    field->character_limit = 0;  // no limit
    field->insert("\xc3");
    EXPECT_TRUE(text::utf8_valid(field->text));
    EXPECT_EQ(text::utf8_length(field->text), 4u);
}

}  // namespace
