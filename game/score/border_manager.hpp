#pragma once
// The score hub's tab bar: one page shown at a time, the chosen tab sits lower; the menu and
// garage buttons; the display-name registration.
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

namespace zulan {

class border_manager : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::GameObject>> buttons;  // tab buttons, in tab order
    std::vector<zl::Ref<zl::GameObject>> panels;   // tab pages, same order
    zl::Ref<zl::GameObject> startLoding;           // shown exactly while tab 1 is chosen
    zl::Ref<zl::GameObject> panel_display;         // the display-name registration panel
    zl::Ref<zl::GameObject> Panel_loading;
    zl::Ref<zl::AudioSource> sound;  // click sound, on this object

    // Anchored heights of a tab hung from the top edge: the chosen one hangs lower. Both keep the
    // whole tab on the screen.
    static constexpr float kTabUp = -10, kTabDown = -36;

    void start() override;
    void btn_Select(int index);
    void Rigester_user();
    // The leaderboard tab's register button: shows the registration panel.
    void Open_register();
    // The name panel's close button.
    void Close_register();
    // The back key: closes the name panel if it is open, else leaves for the menu.
    void back();
    void Menu();
    void shop();
    void Load_level(const std::string& scene);
    static void describe(zl::Describe<border_manager>& d);
};

}  // namespace zulan
