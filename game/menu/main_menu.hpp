#pragma once
// The menu's hero and its two quick jumps: the hero figure comes in 10 s after the menu opens
// (unless it is already there), the daily-reward panel opens (to claim, or to say that today's is
// taken), and startgame / openshop fade out and load a build index at once.
#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

namespace zulan {

class main_menu : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> zulan;       // the hero figure
    zl::Ref<zl::GameObject> fade_scean;  // full-screen fade (animation trigger "close")
    zl::Ref<zl::GameObject> panel_louk;  // the daily-reward panel
    zl::Ref<zl::AudioSource> sound_;     // click; taken from this object when it starts
    int number_lvl = 0;                  // build index the next delayed jump loads

    void start() override;
    void start_zulan();
    void startgame();
    void openshop();
    void open_louk();
    void next_lvl_dealy();
    static void describe(zl::Describe<main_menu>& d);

  private:
    void click();
};

}  // namespace zulan
