/*
 * Starts a timer when the scene opens, and after the hold loads the menu through the same
 * Load_level method that is registered as a handler, so both ways use the loading panel.
 */
#include "game/story/end_level.hpp"

#include "engine/core/routine.hpp"
#include "game/menu/Load_level.hpp"

namespace zulan {

namespace {
constexpr double kHold = 3.0;  // seconds the final scene stays before the menu
}  // namespace

void end_level::start() {
    start_routine(timer(), "timer");
}

zl::Routine end_level::timer() {
    co_await zl::wait(kHold);
    Load_level("menu");
}

void end_level::Load_level(const std::string& scene) {
    start_Load_level(*this, Panel_loading, scene);
}

void end_level::describe(zl::Describe<end_level>& d) {
    d.field("Panel_loading", &end_level::Panel_loading)
        .handler("Load_level", &end_level::Load_level);
}

}  // namespace zulan
