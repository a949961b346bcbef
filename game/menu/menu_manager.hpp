#pragma once
// The main menu on "menu": its panels (mode choice, level map, settings, lucky wheel, about us,
// the question before quitting), the story level map, the store-rating button, the links, exit,
// and the device back key.
//
// Level map: `levels[n]` is the entry of the story scene at build index n + 2; its first child is
// the marker shown only on the newest entry reached (the saved "level"). Show_map reveals entries
// 0..level, puts the marker on the newest and slides the content "continer" to where the newest
// can be seen. An entry whose scene is not made yet shows its child "lock" and only logs a line
// when tapped.
//
// Back key: closes the panel on top (map, mode choice, settings, wheel, about us, daily reward,
// the quit question); with nothing open it asks whether to quit; while loading it does nothing.
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

namespace zulan {

class menu_manager : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> Panel_Prize;          // prize panel of the lucky wheel
    zl::Ref<zl::GameObject> wheel_luky;           // the lucky-wheel panel
    zl::Ref<zl::GameObject> panel_buttns;         // the column of main menu buttons
    zl::Ref<zl::GameObject> panel_setting;        // music and voice toggles
    zl::Ref<zl::GameObject> Panel_loading;        // loading panel of Load_level
    zl::Ref<zl::AudioSource> sounds;              // click; taken from this object when it starts
    zl::Ref<zl::GameObject> Panel_map;            // the story level map
    zl::Ref<zl::GameObject> zulan;                // the hero figure (carries zulan_menu)
    zl::Ref<zl::GameObject> panel_choose;         // mode choice: story or score
    zl::Ref<zl::GameObject> trasition;            // backdrop shown with the mode choice
    zl::Ref<zl::GameObject> us;                   // about us
    std::vector<zl::Ref<zl::GameObject>> levels;  // map entries; n stands for build index n + 2
    zl::Ref<zl::GameObject> panel_exit;           // "quit the game?" asked by the back key
    zl::Ref<zl::GameObject> panel_louk;           // the daily-reward panel (closed by back)
    // Link targets.
    std::string url_telegram = "https://t.me/zulan_game";
    std::string url_instagram = "https://instagram.com/zulan_game";
    std::string url_PR = "https://cafebazaar.ir/developer/zulan";
    std::string url_CS = "https://myket.ir/developer/zulan";

    void start() override;
    void update() override;  // the back key

    void open_wheel_Luky();
    void close_winPanel();
    void open_Panel_setting();
    void close_Panel_setting();
    void Panel_chooseMode();
    void close_Panel_chooseMode();
    void Show_map();
    void Exit_map();
    void Btn_start_game(int sceanIndex);
    void scoreMode();
    void shop(int sceanIndex);
    void Btn_Star();
    void btn_telegram();
    void btn_instagram();
    void btn_PR();
    void btn_CS();
    void open_us();
    void close_us();
    void Exit();
    void open_exit();   // the quit question
    void close_exit();  // stay
    void Load_level(int sceanIndex);
    void Load_level_byname(const std::string& sceanIndex);

    // What the back key did last (for the log and tests): "" when nothing yet.
    const std::string& last_back() const { return last_back_; }
    // The map's target x of the content for the newest entry L; false: no scroll.
    static bool map_target_x(int L, float& x);

    static void describe(zl::Describe<menu_manager>& d);

  private:
    void click();
    bool loading() const;
    void back();
    std::string last_back_;
    bool told_short_map_ = false;
};

}  // namespace zulan
