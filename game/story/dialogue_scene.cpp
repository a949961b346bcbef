/*
 * A press flips the framed speaker, hides the bubble and starts a delayed routine that shows the
 * next picture or calls lines_done. Meanwhile update eases the camera towards the framed speaker,
 * so the pan begins before the new line appears.
 */
#include "game/story/dialogue_scene.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

namespace {
constexpr float kPanRate = 3;     // of the remaining distance per second
constexpr double kLineGap = 1.0;  // seconds between a press and the next bubble
}  // namespace

zl::GameObject* dialogue_scene::framed() const {
    size_t i = isRight ? 0 : 1;
    return i < target.size() ? target[i].get() : nullptr;
}

bool dialogue_scene::bubble_shown() const {
    zl::Image* bubble = img.get();
    return bubble && bubble->object().active_in_hierarchy();
}

void dialogue_scene::update() {
    zl::GameObject* camera = cam.get();
    zl::GameObject* speaker = framed();
    if (!camera || !speaker) return;
    // A 0.02 s frame covers 0.06 of the gap. The clamp makes a frame longer than a third of a
    // second land on the speaker instead of overshooting.
    float f = std::clamp(kPanRate * world().time().frame_delta, 0.0f, 1.0f);
    zl::Vec2 p = camera->position();
    zl::Vec2 to = speaker->position();
    p.x += (to.x - p.x) * f;
    if (follow_y()) p.y += (to.y - p.y) * f;
    camera->set_position(p, 0);
}

void dialogue_scene::next_dialogs() {
    isRight = !isRight;
    set_bubble(false);
    start_routine(line(), "line");
}

void dialogue_scene::set_bubble(bool shown) {
    if (zl::Image* bubble = img.get()) bubble->object().set_active(shown);
}

zl::Routine dialogue_scene::line() {
    co_await zl::wait(kLineGap);
    ++index;
    // Once past the end, index keeps growing, so each later press reaches lines_done again.
    if (index >= 0 && index < int(dialogs.size())) {
        if (zl::Image* bubble = img.get()) {
            bubble->sprite = dialogs[index];
            bubble->object().set_active(true);
        }
    } else {
        set_bubble(false);
        lines_done();
    }
}

}  // namespace zulan
