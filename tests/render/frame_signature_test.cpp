// An idle window skips drawing when the frame signature repeats; every visible change must move it.
#include "tests/render/render_fixture.hpp"

namespace zl::render_test {
namespace {

using FrameSignature = RenderFixture;

TEST_F(FrameSignature, RepeatsForAnUnchangedWorldAndMovesWithEveryVisibleChange) {
    add_camera();
    auto& car = world().create("car");
    auto& sr = car.add<SpriteRenderer>();
    sr.sprite = "car_1";
    auto& canvas = world().create("Canvas");
    canvas.add<Canvas>();
    canvas.add<RectTransform>();
    auto& label = world().create("label", &canvas);
    label.add<RectTransform>();
    auto& txt = label.add<Text>();
    txt.text = "سکه 5";
    h.step();

    // Taken after one step, so the new objects have been through a frame before their signature
    // becomes the reference.
    uint64_t base = renderer->frame_signature(world());
    h.step(3);
    EXPECT_EQ(renderer->frame_signature(world()), base);

    // Each undo must put back the exact starting value, because the loop compares every entry with
    // the same base.
    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    std::vector<Change> changes = {
        {"sprite moved",
         [&] {
             // With the camera showing 10 units over 720 px, 0.01 units is 0.72 px, so even a
             // shift below one pixel has to count.
             car.translate({0.01f, 0});
         },
         [&] {
             car.translate({-0.01f, 0});
         }},
        {"parent moved",
         [&] {
             // Changes no field of the label, only the canvas it hangs under.
             canvas.set_local_scale({2, 2});
         },
         [&] {
             canvas.set_local_scale({1, 1});
         }},
        {"text changed", [&] { txt.text = "سکه 6"; }, [&] { txt.text = "سکه 5"; }},
        {"alpha changed", [&] { sr.color.a = 0.5f; }, [&] { sr.color.a = 1; }},
        {"sprite swapped", [&] { sr.sprite = "car_2"; }, [&] { sr.sprite = "car_1"; }},
        {"object hidden", [&] { label.set_active(false); }, [&] { label.set_active(true); }},
        {"camera zoomed", [&] { Camera::main(world())->orthographic_size = 6; },
         [&] { Camera::main(world())->orthographic_size = 5; }},
    };
    for (auto& c : changes) {
        c.apply();
        EXPECT_NE(renderer->frame_signature(world()), base) << c.what;
        // Undoing before the next entry keeps changes from piling up, and the equality below rules
        // out a signature that merely counts edits.
        c.undo();
        EXPECT_EQ(renderer->frame_signature(world()), base) << c.what;
    }
}

}  // namespace
}  // namespace zl::render_test
