#pragma once
// Page-snap scroller on a scroll view whose content holds one child per page. The pages are laid
// edge to edge one view-size apart and the content always comes to rest on a whole page: a slow
// drag glides to the nearest page, a quick flick moves exactly one page, the optional step
// buttons move one page, and an optional row of icons marks the page on show.
//
// The garage's form (ScrollSnapRect) opens on the saved ride, shows and hides the step buttons
// at the garage's ends and plays the garage click on each step.
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class sliderPanels : public zl::Behaviour {
  public:
    // --- scene values ---
    int startingPage = 0;                  // page shown first, and page whose icon is marked first
    float fastSwipeThresholdTime = 0.3f;   // a flick is a drag shorter than this, seconds
    int fastSwipeThresholdDistance = 100;  // a flick moves the content farther than this
    float decelerationRate = 10;           // speed of the glide toward the target page
    zl::Ref<zl::GameObject> prevButton, nextButton;  // step buttons, optional
    std::string unselectedPage, selectedPage;        // icon sprites, optional
    zl::Ref<zl::GameObject> pageSelectionIcons;      // parent of one icon per page, optional

    // --- working state ---
    int _fastSwipeThresholdMaxLimit = 0;  // one page size: a flick moves less than this
    zl::Ref<zl::ScrollView> _scrollRectComponent;
    zl::Rect _scrollRectRect;
    zl::Ref<zl::RectTransform> _container;  // the content, parent of the pages
    bool _horizontal = true;
    int _pageCount = 0;
    int _currentPage = 0;  // page at rest or being glided to
    bool _lerp = false;    // a glide is under way
    zl::Vec2 _lerpTo;
    std::vector<zl::Vec2> _pagePositions;  // content position at which each page fills the view
    bool _dragging = false;
    double _timeStamp = 0;  // unscaled time of the drag's first movement
    zl::Vec2 _startPosition;
    bool _showPageSelection = false;
    int _previousPageSelectionIndex = -1;
    std::vector<zl::Ref<zl::Image>> _pageSelectionImages;

    void start() override;
    void update() override;

    // Drag events of the scroll view.
    void OnBeginDrag();
    void OnDrag();
    void OnEndDrag();

    // One page on, one page back.
    virtual void NextScreen();
    virtual void PreviousScreen();

    // The page whose position is nearest the content's (ties to the lower page).
    int GetNearestPage() const;
    zl::Vec2 content_position() const;

    static void describe(zl::Describe<sliderPanels>& d);

  protected:
    // The page the scroller opens on.
    virtual int first_page();
    // A flick toward the next page (true) or the previous one.
    virtual void flick(bool next);

    void SetPagePositions();
    void SetPage(int page);
    void LerpToPage(int page);
    void InitPageSelection();
    void SetPageSelection(int page);
    void set_content_position(zl::Vec2 p);

    template <class T>
    static void describe_fields(zl::Describe<T>& d);
};

template <class T>
void sliderPanels::describe_fields(zl::Describe<T>& d) {
    d.field("startingPage", &sliderPanels::startingPage)
        .field("fastSwipeThresholdTime", &sliderPanels::fastSwipeThresholdTime)
        .field("fastSwipeThresholdDistance", &sliderPanels::fastSwipeThresholdDistance)
        .field("decelerationRate", &sliderPanels::decelerationRate)
        .field("prevButton", &sliderPanels::prevButton)
        .field("nextButton", &sliderPanels::nextButton)
        .field("unselectedPage", &sliderPanels::unselectedPage)
        .field("selectedPage", &sliderPanels::selectedPage)
        .field("pageSelectionIcons", &sliderPanels::pageSelectionIcons)
        .handler("NextScreen", &T::NextScreen)
        .handler("PreviousScreen", &T::PreviousScreen);
}

}  // namespace zulan
