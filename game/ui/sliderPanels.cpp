/*
 * Pages through a scroll view's content, one view-sized page at a time. start() lays the pages
 * out, jumps to the opening one and hooks the view's drags and the two buttons. Those inputs all
 * end in LerpToPage(), which only stores a target; update() then glides the content there while
 * _lerp is set. _pagePositions ties it together: entry i is the content position that puts page i
 * in view, and both jumping and finding the nearest page read it.
 */
#include "game/ui/sliderPanels.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_library.hpp"

namespace zulan {

namespace {
// A glide ends once the content is nearer its target than 0.5 canvas units.
constexpr float kSnapSquared = 0.25f;
}  // namespace

void sliderPanels::start() {
    auto* sv = object().get<zl::ScrollView>();
    if (!sv) {
        zl::log::error("sliderPanels on \"{}\": no scroll view on the object; no paging",
                       object().path());
        return;
    }
    _scrollRectComponent = sv->ref<zl::ScrollView>();
    // The view's size becomes the page size. It is read once, so the layout keeps the size the
    // view had at this moment.
    if (auto* rt = object().get<zl::RectTransform>()) _scrollRectRect = rt->canvas_rect();
    zl::GameObject* content = sv->content.get();
    auto* crt = content ? content->get<zl::RectTransform>() : nullptr;
    if (!crt) {
        zl::log::error("sliderPanels on \"{}\": the scroll view has no content; no paging",
                       object().path());
        return;
    }
    _container = crt->ref<zl::RectTransform>();
    _pageCount = int(content->child_count());

    if (sv->horizontal && !sv->vertical) {
        _horizontal = true;
    } else if (!sv->horizontal && sv->vertical) {
        _horizontal = false;
    } else {
        zl::log::warn(
            "Confusing setting of horizontal/vertical direction. Default set to "
            "horizontal.");
        _horizontal = true;
    }
    _lerp = false;

    // The order matters: SetPage() reads the positions built just before it, and the icon list
    // must exist before one can be marked.
    SetPagePositions();
    SetPage(first_page());
    InitPageSelection();
    // The icon marked is the page on show (the garage opens on the saved ride, not on page 0).
    if (_showPageSelection) SetPageSelection(_currentPage);

    // The scroll view's own drags drive the paging; its coasting never competes with a glide.
    auto self = ref<sliderPanels>();
    sv->drag_begin_listeners.push_back([self](zl::Vec2) {
        if (auto* s = self.get()) s->OnBeginDrag();
    });
    sv->drag_listeners.push_back([self](zl::Vec2 moved) {
        auto* s = self.get();
        if (!s) return;
        // Read before OnDrag(), which sets the flag. If content at 400 makes a first move of 10,
        // OnDrag() records 410 and taking off the 10 restores 400.
        bool first = !s->_dragging;
        s->OnDrag();
        // The view has already made the first move: the drag started where it was before.
        if (first) s->_startPosition -= moved;
    });
    sv->drag_end_listeners.push_back([self](zl::Vec2) {
        auto* s = self.get();
        if (!s) return;
        s->OnEndDrag();
        if (auto* v = s->_scrollRectComponent.get()) v->velocity = {};
    });
    if (auto* b = zl::find_component_on<zl::Button>(nextButton.get()))
        b->click_listeners.push_back([self] {
            if (auto* s = self.get()) s->NextScreen();
        });
    if (auto* b = zl::find_component_on<zl::Button>(prevButton.get()))
        b->click_listeners.push_back([self] {
            if (auto* s = self.get()) s->PreviousScreen();
        });
}

int sliderPanels::first_page() {
    // SetPage() clamps this, so a number past the last page opens the last page.
    return startingPage;
}

void sliderPanels::update() {
    if (!_lerp) return;
    auto* c = _container.get();
    if (!c) {
        _lerp = false;
        return;
    }
    // Each frame covers a share of the remaining gap, so the glide slows as it nears the target
    // and needs the snap below to finish. The clamp makes a long frame land on the target rather
    // than pass it.
    float t = std::clamp(decelerationRate * world().time().delta(), 0.0f, 1.0f);
    zl::Vec2 p = c->anchored_position + (_lerpTo - c->anchored_position) * t;
    c->anchored_position = p;
    zl::Vec2 d = p - _lerpTo;
    if (d.x * d.x + d.y * d.y < kSnapSquared) {
        c->anchored_position = _lerpTo;
        _lerp = false;
        if (auto* sv = _scrollRectComponent.get()) sv->velocity = {};
    }
    // Also runs on the frame that snaps, so the last icon marked belongs to the page reached.
    if (_showPageSelection) SetPageSelection(GetNearestPage());
}

void sliderPanels::SetPagePositions() {
    auto* c = _container.get();
    zl::GameObject* content = c ? &c->object() : nullptr;
    // Fractions of a canvas unit are dropped, and all the layout below is in whole units.
    int s = int(_horizontal ? _scrollRectRect.w : _scrollRectRect.h);
    int n = _pageCount;
    _fastSwipeThresholdMaxLimit = s;
    if (c) {
        if (_horizontal) {
            c->size_delta = {float(n * s), 0};
            c->anchored_position = {float(n * s / 2), 0};
        } else {
            c->size_delta = {0, float(n * s)};
            c->anchored_position = {0, float(n * s / 2)};
        }
    }
    _pagePositions.clear();
    for (int i = 0; i < n; ++i) {
        // Centres the row on the content's middle. Three pages of 800 sit at -800, 0 and 800, and
        // the content positions stored for them are 800, 0 and -800. A vertical list flips the
        // sign, which puts page 0 at the top.
        float at = float(i * s - n * s / 2 + s / 2);
        zl::Vec2 placed = _horizontal ? zl::Vec2{at, 0} : zl::Vec2{0, -at};
        if (content && size_t(i) < content->child_count())
            if (auto* page = content->children()[size_t(i)]->get<zl::RectTransform>())
                page->anchored_position = placed;
        // Stored even when the child has no RectTransform, so the index always matches the page
        // number.
        _pagePositions.push_back(-placed);
    }
}

// Jumps without a glide. With no pages it returns before the clamp, whose upper bound would be -1.
void sliderPanels::SetPage(int page) {
    if (_pageCount <= 0) return;
    page = std::clamp(page, 0, _pageCount - 1);
    set_content_position(_pagePositions[size_t(page)]);
    _currentPage = page;
}

void sliderPanels::LerpToPage(int page) {
    if (_pageCount <= 0) return;
    page = std::clamp(page, 0, _pageCount - 1);
    _lerpTo = _pagePositions[size_t(page)];
    _lerp = true;
    // Changes at once, not on arrival, so a second press of next during a glide goes one page
    // beyond the current target.
    _currentPage = page;
}

void sliderPanels::InitPageSelection() {
    _showPageSelection = !unselectedPage.empty() && !selectedPage.empty();
    _pageSelectionImages.clear();
    if (!_showPageSelection) return;
    zl::GameObject* icons = pageSelectionIcons.get();
    if (!icons || int(icons->child_count()) != _pageCount) {
        zl::log::warn(
            "Different count of pages and selection icons - will not show page "
            "selection");
        _showPageSelection = false;
        return;
    }
    // -1 means no icon is marked yet, so the first marking has none to put back.
    _previousPageSelectionIndex = -1;
    for (size_t i = 0; i < icons->child_count(); ++i) {
        auto* img = icons->children()[i]->get<zl::Image>();
        if (!img) zl::log::warn("Page selection icon at position {} is missing Image component", i);
        // An icon without an Image still takes a slot, which keeps icon and page numbers in step.
        _pageSelectionImages.push_back(img ? img->ref<zl::Image>() : zl::Ref<zl::Image>());
    }
}

void sliderPanels::SetPageSelection(int page) {
    // Gliding and dragging call this repeatedly; the sprites change only when the page does.
    if (!_showPageSelection || _previousPageSelectionIndex == page) return;
    auto image_at = [&](int i) -> zl::Image* {
        return i >= 0 && i < int(_pageSelectionImages.size())
                   ? _pageSelectionImages[size_t(i)].get()
                   : nullptr;
    };
    auto set = [](zl::Image* img, const std::string& sprite) {
        if (!img) return;
        img->sprite = sprite;
        // The icon takes its picture's own size.
        if (const zl::SpriteInfo* info = zl::SpriteLibrary::global().find(sprite))
            if (auto* rt = img->object().get<zl::RectTransform>())
                rt->size_delta = {float(info->rect.w), float(info->rect.h)};
    };
    set(image_at(_previousPageSelectionIndex), unselectedPage);
    set(image_at(page), selectedPage);
    _previousPageSelectionIndex = page;
}

// Compares squared distances, which order the same as real ones. With pages at 800, 0 and -800,
// content at -500 is 300 from the last and 500 from the middle, so page 2 wins. A tie goes to the
// lower page.
int sliderPanels::GetNearestPage() const {
    if (_pagePositions.empty()) return _currentPage;
    zl::Vec2 at = content_position();
    int nearest = _currentPage;
    float best = 0;
    for (size_t i = 0; i < _pagePositions.size(); ++i) {
        zl::Vec2 d = _pagePositions[i] - at;
        float sq = d.x * d.x + d.y * d.y;
        if (i == 0 || sq < best) {
            best = sq;
            nearest = int(i);
        }
    }
    return nearest;
}

zl::Vec2 sliderPanels::content_position() const {
    const auto* c = _container.get();
    return c ? c->anchored_position : zl::Vec2{};
}

void sliderPanels::set_content_position(zl::Vec2 p) {
    if (auto* c = _container.get()) c->anchored_position = p;
}

// Stops a running glide so it doesn't pull against the finger. The start time and place are taken
// at the first move, not here.
void sliderPanels::OnBeginDrag() {
    _lerp = false;
    _dragging = false;
}

void sliderPanels::OnDrag() {
    if (!_dragging) {
        _dragging = true;
        _timeStamp = world().time().unscaled_time;
        _startPosition = content_position();
    } else if (_showPageSelection) {
        SetPageSelection(GetNearestPage());
    }
}

void sliderPanels::OnEndDrag() {
    zl::Vec2 at = content_position();
    // Positive means towards the next page on both axes: content moves left in a row and up in a
    // column. A row dragged from 800 to 650 gives 150.
    float d = _horizontal ? _startPosition.x - at.x : at.y - _startPosition.y;
    float ad = std::abs(d);
    // Unscaled time keeps the flick test independent of the game's time scale.
    bool quick = world().time().unscaled_time - _timeStamp < double(fastSwipeThresholdTime);
    // A flick must be quick, longer than the threshold and shorter than one page. Other drags
    // settle on whichever page is nearest.
    if (quick && ad > float(fastSwipeThresholdDistance) && ad < float(_fastSwipeThresholdMaxLimit))
        flick(d > 0);
    else
        LerpToPage(GetNearestPage());
    _dragging = false;
}

// Counts from _currentPage, not from the nearest page, so a short flick still turns one page. Past
// either end the clamp in LerpToPage() glides back to the end page.
void sliderPanels::flick(bool next) {
    LerpToPage(_currentPage + (next ? 1 : -1));
}

void sliderPanels::NextScreen() {
    LerpToPage(_currentPage + 1);
}

void sliderPanels::PreviousScreen() {
    LerpToPage(_currentPage - 1);
}

void sliderPanels::describe(zl::Describe<sliderPanels>& d) {
    describe_fields(d);
}

}  // namespace zulan
