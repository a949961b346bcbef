/*
 * Adds end-of-list button handling and a click sound to the paging of sliderPanels. Flicks and
 * steps share NextScreen and PreviousScreen, so both keep the buttons in line with _currentPage.
 */
#include "game/shop/ScrollSnapRect.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/shop/shop_manager.hpp"

namespace zulan {

// The base start runs first because the button states below depend on _currentPage.
void ScrollSnapRect::start() {
    sliderPanels::start();
    // The step buttons lead only where there is a page, from the first page shown on.
    if (auto* b = prevButton.get()) b->set_active(_currentPage > 0);
    if (auto* b = nextButton.get()) b->set_active(_currentPage < kLastPage);
}

// Without a store the scroller opens on page 0.
int ScrollSnapRect::first_page() {
    return world().has_store() ? world().store().get_int("motor") : 0;
}

void ScrollSnapRect::flick(bool next) {
    if (next)
        NextScreen();
    else
        PreviousScreen();
}

void ScrollSnapRect::NextScreen() {
    LerpToPage(_currentPage + 1);
    // A step forward leaves a page behind, so the back button returns before the last-page check.
    if (auto* b = prevButton.get()) b->set_active(true);
    if (_currentPage >= kLastPage)
        if (auto* b = nextButton.get()) b->set_active(false);
    play_click();
}

void ScrollSnapRect::PreviousScreen() {
    LerpToPage(_currentPage - 1);
    if (auto* b = nextButton.get()) b->set_active(true);
    if (_currentPage <= 0)
        if (auto* b = prevButton.get()) b->set_active(false);
    play_click();
}

// Stays silent when no shop_manager is found or its sound is unset.
void ScrollSnapRect::play_click() {
    if (auto* shop = world().find_first<shop_manager>(true))
        if (auto* s = shop->sounds.get()) s->play();
}

void ScrollSnapRect::describe(zl::Describe<ScrollSnapRect>& d) {
    describe_fields(d);
}

}  // namespace zulan
