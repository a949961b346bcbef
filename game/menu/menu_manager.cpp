/*
 * Drives the menu by switching panels on and off and by starting scene loads. No separate state is
 * kept for the open panel: update polls the back key, and back reads which panels are visible to
 * choose what to close. Show_map sets the map up anew from the saved "level" at each opening, and
 * a tap on an entry goes through Btn_start_game to Load_level.
 */
#include "game/menu/menu_manager.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/device.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/menu/Load_level.hpp"

namespace zulan {

namespace {

void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}

// False for an empty reference, and also for a panel that is switched on while one of its parents
// is off, so back passes over it.
bool shown(const zl::Ref<zl::GameObject>& o) {
    auto* g = o.get();
    return g && g->active_in_hierarchy();
}

// The map's content slides this long to the newest entry, s.
constexpr float kMapSlide = 0.25f;
// A locked map entry's medallion is drawn through this grey.
constexpr zl::Color kLockedTint{0.62f, 0.64f, 0.68f, 1};

}  // namespace

void menu_manager::start() {
    world().time().target_frame_rate = 60;
    if (auto* s = object().get<zl::AudioSource>()) sounds = s->ref<zl::AudioSource>();
}

void menu_manager::click() {
    if (auto* s = sounds.get()) s->play();
}

bool menu_manager::loading() const {
    return shown(Panel_loading);
}

void menu_manager::update() {
    if (world().input().back_pressed) back();
}

void menu_manager::back() {
    // The panel on top closes first; the order is the order they can stack in.
    if (loading()) {
        // The press is swallowed, so no panel is closed and no quit question opens while the
        // loading panel shows.
        last_back_ = "loading";
    } else if (shown(panel_exit)) {
        close_exit();
        last_back_ = "close_exit";
    } else if (shown(panel_louk)) {
        click();
        show(panel_louk, false);
        last_back_ = "close_louk";
    } else if (shown(us)) {
        close_us();
        last_back_ = "close_us";
    } else if (shown(Panel_map)) {
        Exit_map();
        last_back_ = "Exit_map";
    } else if (shown(panel_choose)) {
        close_Panel_chooseMode();
        last_back_ = "close_Panel_chooseMode";
    } else if (shown(panel_setting)) {
        close_Panel_setting();
        last_back_ = "close_Panel_setting";
    } else if (shown(wheel_luky)) {
        close_winPanel();
        last_back_ = "close_winPanel";
    } else {
        open_exit();
        last_back_ = "open_exit";
    }
}

void menu_manager::open_wheel_Luky() {
    click();
    show(wheel_luky, true);
    show(panel_buttns, false);
    show(zulan, false);
}

// Undoes open_wheel_Luky and hides the prize panel too, so a prize left showing is gone the next
// time the wheel opens.
void menu_manager::close_winPanel() {
    click();
    show(wheel_luky, false);
    show(panel_buttns, true);
    show(zulan, true);
    show(Panel_Prize, false);
}

void menu_manager::open_Panel_setting() {
    click();
    show(panel_buttns, false);
    show(panel_setting, true);
}

void menu_manager::close_Panel_setting() {
    click();
    show(panel_buttns, true);
    show(panel_setting, false);
}

void menu_manager::Panel_chooseMode() {
    click();
    show(trasition, true);
    show(panel_choose, true);
    show(zulan, false);
}

void menu_manager::close_Panel_chooseMode() {
    click();
    show(trasition, false);
    show(panel_choose, false);
    show(zulan, true);
}

// Picks the slide target by steps of L; x falls from 195 to -182, moving the content left as the
// story advances. L = 4 gives 195, L = 5 gives 133 and L = 29 gives -182. From 30 on it returns
// false and leaves x untouched.
bool menu_manager::map_target_x(int L, float& x) {
    if (L >= 30) return false;
    x = L <= 4    ? 195
        : L <= 8  ? 133
        : L <= 12 ? 69
        : L <= 17 ? -0.25f
        : L <= 21 ? -92
        : L <= 26 ? -154
                  : -182;
    return true;
}

// Works in two stages: reveal sets up each entry, then the content slides towards the newest one.
// The early returns come after the entries are set up and skip only the slide.
void menu_manager::Show_map() {
    zl::World& w = world();
    show(panel_choose, false);
    show(Panel_map, true);
    zl::GameObject* content = w.find("continer");

    // Every entry shows, so the story's length is seen: those reached open, the rest locked
    // (grey, a padlock where the number was, not tappable), and an entry of a scene not made
    // yet locked too. Only the newest reached carries the marker.
    auto reveal = [&](size_t i, bool marker, bool reached) {
        zl::GameObject* entry = i < levels.size() ? levels[i].get() : nullptr;
        if (!entry) return;
        entry->set_active(true);
        if (auto* m = entry->child(0)) m->set_active(marker);
        // Entry i stands for build index i + 2, so entry 0 asks about scene 2 and entry 5 about
        // scene 7.
        const zl::SceneInfo* s = w.content().scene_by_index(int(i) + 2);
        const bool open = reached && s && s->exists;
        if (auto* lock = entry->find_child("lock")) lock->set_active(!open);
        if (auto* num = entry->find_child("num")) num->set_active(open);
        if (auto* img = entry->get<zl::Image>())
            img->color = open ? zl::Color{1, 1, 1, 1} : kLockedTint;
        // A reached entry whose scene is missing stays tappable: its tap says so in the log.
        if (auto* b = entry->get<zl::Button>()) b->interactable = reached;
    };

    zl::ProgressStore& store = w.store();
    // First visit: progress is written as 0 so that later openings find the key, entry 0 alone is
    // reached and marked, and the content does not slide.
    if (!store.has("level")) {
        store.set_int("level", 0);
        for (size_t i = 0; i < levels.size(); ++i) reveal(i, i == 0, i == 0);
        return;
    }
    int L = store.get_int("level");
    // A negative value would become a huge number in the size_t casts below, and the whole map
    // would count as reached.
    if (L < 0) L = 0;
    // L is an index, so L = 12 needs 13 entries. The flag keeps the message to one per component,
    // however often the map is opened.
    if (size_t(L) + 1 > levels.size() && !told_short_map_) {
        told_short_map_ = true;
        zl::log::error(
            "menu_manager on \"{}\": the map has {} entries, \"level\" {} needs {}; "
            "the last entry carries the marker",
            object().path(), levels.size(), L, L + 1);
    }
    // The marker goes on the newest entry the map has.
    const size_t newest = levels.empty() ? 0 : std::min(size_t(L), levels.size() - 1);
    // With 10 entries and L = 12, newest is min(12, 9) = 9: all ten count as reached and the last
    // is marked. With L = 3, entries 0 to 3 are reached and entry 3 is marked. An empty list takes
    // 0 for newest, since size() - 1 would wrap around.
    for (size_t i = 0; i < levels.size(); ++i) reveal(i, i == newest, i <= size_t(L));

    float x = 0;
    if (!map_target_x(L, x) || !content) return;
    // The steps are laid out for a 16:9 screen; a wider one has less room to slide, and the
    // map's art never leaves a stretch of the screen bare.
    zl::Rect view;
    const auto* crt = content->get<zl::RectTransform>();
    if (crt && content->parent() && zl::element_rect(*content->parent(), view)) {
        // Half the width by which the content exceeds the view is as far as it can slide either
        // way before an edge shows. Content 2320 wide in a view of 2200 gives a reach of 60, so a
        // target of 195 becomes 60; a view of 1920 gives 200 and 195 stands. Content narrower than
        // the view gets 0.
        const float reach = std::max(0.0f, (crt->size_delta.x - view.w) / 2);
        x = std::clamp(x, -reach, reach);
    }
    // The content slides from where it is to the newest entry.
    zl::tween::anchored_x(*content, x, kMapSlide).ease(zl::Ease::OutSine);
}

// Show_map hides panel_choose but leaves the backdrop on and the hero off from Panel_chooseMode,
// so leaving the map has to undo those as well.
void menu_manager::Exit_map() {
    click();
    show(Panel_map, false);
    show(trasition, false);  // back to the main buttons, not to the mode choice's backdrop
    show(zulan, true);
}

// While the store has no "story" key the opening story is loaded, whichever entry was tapped; the
// key's presence counts, not its value. After that the scene must exist before Load_level is
// called.
void menu_manager::Btn_start_game(int sceanIndex) {
    zl::World& w = world();
    if (!w.store().has("story")) {
        // The opening story comes first; it continues to the first story scene itself.
        w.scenes().load("story");
        return;
    }
    const zl::SceneInfo* s = w.content().scene_by_index(sceanIndex);
    if (!s || !s->exists) {
        zl::log::info("map entry of build index {}: that scene is not made yet", sceanIndex);
        return;
    }
    click();
    Load_level(sceanIndex);
}

void menu_manager::scoreMode() {
    click();
    Load_level_byname("menu_scores");
}

void menu_manager::shop(int sceanIndex) {
    click();
    show(zulan, false);
    Load_level(sceanIndex);
}

void menu_manager::Btn_Star() {
    zl::start_intent(
        world(), {"android.intent.action.EDIT", zl::store_rating_intent_uri(), zl::kStorePackage});
    // Set as soon as the store page has been requested, so it records the tap, not a rating given.
    world().store().set_int("star", 1);
}

void menu_manager::btn_telegram() {
    zl::open_link(world(), url_telegram);
}

void menu_manager::btn_instagram() {
    zl::open_link(world(), url_instagram);
}

void menu_manager::btn_PR() {
    zl::open_link(world(), url_PR);
}

void menu_manager::btn_CS() {
    zl::open_link(world(), url_CS);
}

void menu_manager::open_us() {
    show(us, true);
}

void menu_manager::close_us() {
    show(us, false);
}

void menu_manager::Exit() {
    click();
    zl::quit_app(world());
}

void menu_manager::open_exit() {
    click();
    show(panel_exit, true);
}

void menu_manager::close_exit() {
    click();
    show(panel_exit, false);
}

// Panel_loading is handed over as the loading panel and is also what loading() watches, so back
// ignores the key while it shows.
void menu_manager::Load_level(int sceanIndex) {
    start_Load_level(*this, Panel_loading, sceanIndex);
}

void menu_manager::Load_level_byname(const std::string& sceanIndex) {
    start_Load_level(*this, Panel_loading, sceanIndex);
}

// sounds is not listed because start takes it from this object. Btn_start_game, shop and
// Load_level take a build index and Load_level_byname a scene name, so whoever calls them must
// supply that argument.
void menu_manager::describe(zl::Describe<menu_manager>& d) {
    d.field("Panel_Prize", &menu_manager::Panel_Prize)
        .field("wheel_luky", &menu_manager::wheel_luky)
        .field("panel_buttns", &menu_manager::panel_buttns)
        .field("panel_setting", &menu_manager::panel_setting)
        .field("Panel_loading", &menu_manager::Panel_loading)
        .field("Panel_map", &menu_manager::Panel_map)
        .field("zulan", &menu_manager::zulan)
        .field("panel_choose", &menu_manager::panel_choose)
        .field("trasition", &menu_manager::trasition)
        .field("us", &menu_manager::us)
        .field("levels", &menu_manager::levels)
        .field("panel_exit", &menu_manager::panel_exit)
        .field("panel_louk", &menu_manager::panel_louk)
        .field("url_telegram", &menu_manager::url_telegram)
        .field("url_instagram", &menu_manager::url_instagram)
        .field("url_PR", &menu_manager::url_PR)
        .field("url_CS", &menu_manager::url_CS)
        .handler("open_wheel_Luky", &menu_manager::open_wheel_Luky)
        .handler("close_winPanel", &menu_manager::close_winPanel)
        .handler("open_Panel_setting", &menu_manager::open_Panel_setting)
        .handler("close_Panel_setting", &menu_manager::close_Panel_setting)
        .handler("Panel_chooseMode", &menu_manager::Panel_chooseMode)
        .handler("close_Panel_chooseMode", &menu_manager::close_Panel_chooseMode)
        .handler("Show_map", &menu_manager::Show_map)
        .handler("Exit_map", &menu_manager::Exit_map)
        .handler("Btn_start_game", &menu_manager::Btn_start_game)
        .handler("scoreMode", &menu_manager::scoreMode)
        .handler("shop", &menu_manager::shop)
        .handler("Btn_Star", &menu_manager::Btn_Star)
        .handler("btn_telegram", &menu_manager::btn_telegram)
        .handler("btn_instagram", &menu_manager::btn_instagram)
        .handler("btn_PR", &menu_manager::btn_PR)
        .handler("btn_CS", &menu_manager::btn_CS)
        .handler("open_us", &menu_manager::open_us)
        .handler("close_us", &menu_manager::close_us)
        .handler("Exit", &menu_manager::Exit)
        .handler("open_exit", &menu_manager::open_exit)
        .handler("close_exit", &menu_manager::close_exit)
        .handler("Load_level", &menu_manager::Load_level)
        .handler("Load_level_byname", &menu_manager::Load_level_byname);
}

}  // namespace zulan
