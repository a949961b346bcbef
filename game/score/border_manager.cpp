/*
 * Switches the pages of a tabbed screen and animates its tab buttons, opens and closes a name
 * panel over them, and leaves for other scenes. start shows the first page; after that btn_Select
 * keeps pages, tabs and panel in step for the index it is given. The name panel is closed by its
 * own button, by registering, by choosing a tab or by the back key.
 */
#include "game/score/border_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/tween/tween.hpp"
#include "game/menu/Load_level.hpp"
#include "game/score/score_leaderboards.hpp"

namespace zulan {

void border_manager::start() {
    if (auto* a = object().get<zl::AudioSource>()) sound = a->ref<zl::AudioSource>();
    // Page 0 is shown and the others hidden, whatever state the scene left them in.
    for (size_t i = 0; i < panels.size(); ++i)
        if (auto* p = panels[i].get()) p->set_active(i == 0);
    if (!buttons.empty())
        if (zl::GameObject* b = buttons[0].get()) {
            zl::tween::anchored_y(*b, kTabUp, 0.25f).ease(zl::Ease::InBack);
            zl::tween::anchored_y(*b, kTabDown, 0.25f).ease(zl::Ease::OutBack);
        }
}

// Pages and tabs are matched by position. An index outside the lists hides every page and sends no
// tab down.
void border_manager::btn_Select(int index) {
    if (auto* a = sound.get()) a->play();
    // The name panel belongs to the ranks tab: it never stays over another tab's page.
    if (auto* p = panel_display.get()) p->set_active(false);
    if (auto* s = startLoding.get()) s->set_active(index == 1);
    for (size_t i = 0; i < panels.size(); ++i)
        if (auto* p = panels[i].get()) p->set_active(int(i) == index);
    // Every tab is sent up first, the chosen one included; its move down is asked for last.
    for (auto& r : buttons)
        if (zl::GameObject* b = r.get())
            zl::tween::anchored_y(*b, kTabUp, 0.25f).ease(zl::Ease::InBack);
    if (index >= 0 && index < int(buttons.size()))
        if (zl::GameObject* b = buttons[size_t(index)].get())
            zl::tween::anchored_y(*b, kTabDown, 0.25f).ease(zl::Ease::OutBack);
}

void border_manager::Rigester_user() {
    if (auto* a = sound.get()) a->play();
    // gamemanager2::submit_run sends a run only if this key exists. It is stored before the
    // refresh below, so the refresh already finds it set.
    world().store().set_int("User", 1);
    // The scene's single leaderboard manager, when the online client put one there.
    score_leaderboards* boards = nullptr;
    // The callback returns true only while no leaderboard has been found, and the inner test keeps
    // the first one if an object carries several.
    world().walk([&](zl::GameObject& o) {
        for (auto& c : o.components())
            if (!boards) boards = dynamic_cast<score_leaderboards*>(c.get());
        return !boards;
    });
    if (boards) boards->RefreshLeaderboards();
    if (auto* p = panel_display.get()) p->set_active(false);
}

void border_manager::Open_register() {
    if (auto* a = sound.get()) a->play();
    if (auto* p = panel_display.get()) p->set_active(true);
}

void border_manager::Close_register() {
    if (auto* a = sound.get()) a->play();
    if (auto* p = panel_display.get()) p->set_active(false);
}

// The test is on the hierarchy: a panel switched on under a hidden parent is not on view, so the
// key leaves at once.
void border_manager::back() {
    // The name panel closes first; with nothing open the back key leaves for the menu.
    if (auto* p = panel_display.get(); p && p->active_in_hierarchy())
        Close_register();
    else
        Menu();
}

void border_manager::Menu() {
    Load_level("menu");
}

void border_manager::shop() {
    Load_level("shop");
}

// Menu and shop both come through here, so each scene change is given the same loading panel.
void border_manager::Load_level(const std::string& scene) {
    start_Load_level(*this, Panel_loading, scene);
}

// Handlers are registered under these exact strings, odd spellings included, so a renamed method
// must keep its string. back is not registered.
void border_manager::describe(zl::Describe<border_manager>& d) {
    d.field("buttons", &border_manager::buttons)
        .field("panels", &border_manager::panels)
        .field("startLoding", &border_manager::startLoding)
        .field("panel_display", &border_manager::panel_display)
        .field("Panel_loading", &border_manager::Panel_loading)
        .handler("btn_Select", &border_manager::btn_Select)
        .handler("Rigester_user", &border_manager::Rigester_user)
        .handler("Open_register", &border_manager::Open_register)
        .handler("Close_register", &border_manager::Close_register)
        .handler("Menu", &border_manager::Menu)
        .handler("shop", &border_manager::shop)
        .handler("Load_level", &border_manager::Load_level);
}

}  // namespace zulan
