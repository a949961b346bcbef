/*
 * Loads the scene whose build index is one above the active one, from start() or from either of
 * two handler names that share one body: index 4 leads to 5.
 */
#include "game/story/nextscean_cinamtic.hpp"

#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"

namespace zulan {

void nextscean_cinamtic::start() {
    next_scean();
}

void nextscean_cinamtic::next_scean() {
    zl::SceneManager& s = world().scenes();
    s.load(s.active_index() + 1);
}

void nextscean_cinamtic::nextscean() {
    next_scean();
}

void nextscean_cinamtic::describe(zl::Describe<nextscean_cinamtic>& d) {
    d.handler("next_scean", &nextscean_cinamtic::next_scean)
        .handler("nextscean", &nextscean_cinamtic::nextscean);
}

}  // namespace zulan
