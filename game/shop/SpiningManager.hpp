#pragma once
// The lucky wheel: a disc of equal sectors in the menu's lucky-wheel panel. A press spins it in
// half-sector steps that come ever more slowly; it comes to rest exactly on a sector, and one
// second later the prize panel shows and the sector's coins are added to the saved "coin".
//
// Sector i covers the disc angle i x totalAngle (counter-clockwise, 0 to under 360): the disc's
// art puts sector i under the pointer at the top when the disc stands at that angle, so sector i
// sits i sectors clockwise from the top of the art.
//
// One free spin a day: the wheel uses the daily-reward calendar of the menu (the phone's local
// date; see game/menu/daily_reward.hpp). A spin starts only while today's spin is unused, and
// the day is claimed when the prize is paid. With the day's spin used, the wheel stays hidden
// and the "come back tomorrow" panel shows instead.
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class SpiningManager : public zl::Behaviour {
  public:
    // --- scene values ---
    int section = 8;                     // number of equal sectors
    std::vector<std::string> PrizeName;  // prize text by sector index
    zl::Ref<zl::Text> winText;           // where the prize text is shown
    zl::Ref<zl::GameObject> panel_win;   // the prize panel
    // The button whose press spins the wheel; without one, a press anywhere on the screen does.
    zl::Ref<zl::GameObject> spinButton;
    zl::Ref<zl::GameObject> panel_locked;     // shown while today's spin is used
    std::string calendar_key = "wheel_luky";  // daily calendar in the saved progress; "" = no gate
    zl::Ref<zl::AudioSource> tick;            // plays on every half-sector step
    zl::Ref<zl::AudioSource> win;             // plays when the prize is paid

    // --- working state ---
    float totalAngle = 0;  // degrees of one sector: 360 / section, whole degrees
    int randVal = 0;       // half-sector steps of the current spin
    float timeInterval = 0;
    bool isIdle = true;
    int finalAngle = 0;
    bool iswin = false;
    float countdown = 1;
    int counttxt = 0;  // sector won by the last spin

    // Coins by sector index; sectors past the table pay nothing.
    static int prize_coins(int sector);

    void start() override;
    void update() override;
    void on_disable() override;

    // Whether today's spin is still free.
    bool spin_available() const;
    // The disc's angle, 0 to under 360 degrees.
    float disc_angle() const;

    zl::Routine Spin();
    static void describe(zl::Describe<SpiningManager>& d);

  private:
    void pay();
    void show_locked();
};

}  // namespace zulan
