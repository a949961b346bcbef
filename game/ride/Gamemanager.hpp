#pragma once
// Runs a story ride level on "GameManager": display, fuel and its 200-coin continue, target bar,
// victory or boss-race failure, game over, and the on-screen buttons.
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class player;
class sound_manager;

class Gamemanager : public zl::Behaviour {
  public:
    bool Fait_boss = false;  // boss race: at the target the rider must be ahead of the "Enemy"
    // After a victory (the level file's "gift", "rating", "extra"): the one-time gift this level
    // pays ("gift", "gift1", "gift2"; "" none), the rating panel, the extra panel.
    std::string gift;
    bool rating_panel = false;
    bool extra_panel = false;
    zl::TemplateRef effect_moee;  // effect spawned on the rider at a near miss
    float mount_target =
        0;  // level length: the target bar fills by normal_speed / mount_target per s
    zl::Ref<zl::GameObject> panel_move;      // riding controls, hidden when the level ends
    zl::Ref<zl::GameObject> Panel_bar;       // display bars, hidden when the level ends
    zl::Ref<zl::GameObject> Level_up;        // shown when the skill bar fills
    zl::Ref<zl::GameObject> victory_panel;   // victory panel; chasers don't catch while it is shown
    zl::Ref<zl::GameObject> panel_gameOver;  // game-over panel
    zl::Ref<zl::GameObject> panel_Failure;   // panel of a lost boss race
    zl::TemplateRef turbo_trile;             // turbo trail, shown on the rider for 3 s
    zl::TemplateRef effectfall;              // crash effect, shown for 0.7 s
    zl::Ref<zl::GameObject> Panel_ADS;       // out-of-fuel panel with the continue offer
    std::vector<zl::Vec2>
        waypoints;  // lane waypoints, nearest lane first; its length is the lane count
    std::vector<zl::Vec2> waypoints_800;  // lane waypoints of the ride "800"
    std::vector<zl::Vec2> waypoints_kav;  // lane waypoints of kavasoki and the goat
    std::vector<zl::Ref<zl::Text>>
        txt_victory;  // victory texts: [0] skill level, [1] chasers escaped, [2] wheelie distance
    zl::Ref<zl::GameObject> moeetxt;        // near-miss floating text, shown at each near miss
    zl::Ref<zl::GameObject> panel_Gift;     // one-time gift panel
    zl::Ref<zl::GameObject> panel_star;     // rating panel
    zl::Ref<zl::GameObject> Panel_tapsell;  // extra panel offered after certain levels
    zl::TemplateRef CoinV;                  // one flying victory coin
    zl::Ref<zulan::player> player;          // the rider, found by the tag "Player"
    zl::Ref<zl::Image> bar_target;          // target bar "bar_target", fill 0..1
    zl::Ref<zl::Text> txt_coin;             // coin counter "txt_coin"
    zl::Ref<zl::Image> bar_petrol;          // fuel bar "bar_petrol", fill 0..1
    bool empty_fule = false;                // fuel has run out
    bool isvictory = false;                 // the level has ended (a victory or a lost boss race)
    zl::Ref<zl::Image> bar_Skill;  // skill bar "bar_skill", found when the victory panel opens
    float value_bar = 0;           // skill bar value, 0..1
    float time_bar = 3;            // seconds left in the skill phase
    bool bar_Skiil_manag = false;  // the skill phase is over
    std::vector<zl::Ref<zl::AudioSource>> allAudioSources;  // sources found by the last allsounds
    zl::Ref<sound_manager> sounds;                          // the scene's sound manager
    zl::Ref<zl::GameObject> enemy;   // the rival tagged "Enemy", found at the target in a boss race
    float starttak = 0;              // absolute rider x when wheelie 1 was last pressed, units
    float endtak = 0;                // absolute rider x when wheelie 1 was last released, units
    float txttak = 0;                // wheelie distance so far, units (a whole number)
    int run = 0;                     // chasers escaped in this level
    int horns = 0;                   // horn presses heard in this level (the first ride's lessons)
    bool istak = false;              // wheelie 1 is held
    zl::Ref<zl::Image> flash_meter;  // speed needle "flashmeter"
    zl::Ref<zl::Image>
        petrol_warning;  // fuel warning "petrol_warning (1)"; its animator has the bool "idle"
    // The pause panel's template, spawned into the HUD canvas the first time the ride pauses
    // (default "Panel_pause").
    std::string pause_template = "Panel_pause";
    bool paused = false;  // the back key (or a pause button) stopped the ride

    void awake() override;       // object created
    void start() override;       // before the first frame
    void update() override;      // every frame
    void on_destroy() override;  // the level is left: victory coins still due are paid
    // wheelie 1 pressed; starts measuring its distance
    void btn_click_tak1();
    // wheelie 1 released; adds the distance ridden
    void btn_relise_tak1();
    // forwards to the rider
    void btn_click_tak2();
    // forwards to the rider
    void btn_relise_tak2();
    // forwards to the rider
    void btn_click_tak3();
    // forwards to the rider
    void btn_relise_tak3();
    // brake
    void btn_Break();
    // horn, by the ride's name
    void btn_beeb();
    // out-of-fuel continue for 200 coins
    void btn_Ads();
    // time scale back to 1, reload the level
    void btn_exit_petrol();
    // reload the level
    void btn_againe();
    // load "menu"
    void btn_menu();
    // load the next build index
    void btn_garage();  // the extra panel's offer: to the garage
    void btn_contineo_();
    // hide the gift panel
    void closee_gift();
    // open the store rating page and remember it
    void btn_yesstar();
    // hide the rating panel
    void closestar();
    // show Panel_tapsell
    void Tapsell_show_ads();
    // hide Panel_tapsell
    void Close_Tapsell_ads();
    // pause while riding, resume while paused (the device back key does the same)
    void btn_pause();
    // resume a paused ride
    void btn_resume();
    // near miss at the given world position: effect, floating text, +5 coins
    void Moee(zl::Vec2 position);
    // a road coin: "coin" + 1, shown in txt_coin
    void manager_coin();
    // fill the fuel bar
    void Increacer_Petrol();
    // turbo trail on the rider for 3 s
    void turbo();
    // crash effect at the given world position for 0.7 s
    void effect_fallPlayer(zl::Vec2 position);
    // show the game-over panel
    void game_over();
    // find and stop every audio source in the scene
    void allsounds();
    // turn the needle toward the rider's speed
    void SpeedMeter_take();
    // turn the needle back to zero
    void SpeedMeter_off();
    // wheelie-distance coins: one per 27 units
    void Coin_manager_victory();
    // How many coins the wheelie distance so far pays on the victory panel.
    int wheelie_coins() const;
    // A victory coin reached the panel's counter: it is paid and the counter counts up.
    // False when no coin was due (a coin this level manager did not make).
    bool victory_coin_landed();
    // Pays at once the victory coins made but not landed yet (the panel is left early).
    void pay_victory_coins();
    int victory_coins_due() const { return victory_coins_due_; }
    // The level has ended: won, a boss race lost, or the game-over panel shown. Nothing new
    // is placed on the road after that.
    bool level_over() const { return isvictory || game_over_; }
    // The one-time gifts a ride level may pay, each by one level of the story.
    static constexpr const char* kGifts[] = {"gift", "gift1", "gift2"};
    static void describe(zl::Describe<Gamemanager>& d);

  private:
    void out_of_fuel_step();
    void target_bar_step();
    void fuel_step();
    void close_ride();          // victory and failure: controls off, camera stays, no contacts
    void fill_victory_texts();  // [0] "lvl", [1] run, [2] txttak
    void finish_victory();      // the skill phase is over: coins, gifts, panels
    void turn_needle(float to_deg);
    void show_victory_coin();  // the saved "coin" into the victory panel's "txt_coinV"
    // The out-of-fuel continue looks pressable only with its price in hand.
    void offer_continue(bool affordable);
    void close_fuel_offer();           // a fall while the offer is open: no continue for a crash
    int victory_coins_due_ = 0;        // victory coins made and not yet paid
    bool victory_coins_made_ = false;  // the wheelie distance has been turned into coins
    int take_unpaid_victory_coins();   // what is still owed, now counted as paid
    // The level is left during the skill phase: the skill it would still have added, its
    // level-up and the level's one-time gift are paid now.
    void settle_skill_phase();
    bool pay_gift();          // the one-time gift of this level, if not had yet; true when paid
    bool game_over_ = false;  // the game-over panel has been shown
    bool reported_no_rival_ = false;       // a boss race without its "Enemy" has been logged
    zl::Ref<zl::Button> continue_button_;  // the button bound to btn_Ads on Panel_ADS
    zl::Color continue_color_;             // its image's own colour
    bool continue_searched_ = false;
    void show_coin();  // the saved "coin" into txt_coin
    void set_paused(bool on);
    bool riding() const;  // the ride goes on: no end panel, fuel left, rider up
    // Panels after a victory show one at a time: gift, rating, extra; then the victory panel
    // comes back.
    void queue_after_victory(zl::Ref<zl::GameObject> panel);
    // The back key on an ended ride: the panel on top.
    void back_after_end();
    static bool shown(const zl::Ref<zl::GameObject>& o);
    void next_after_victory();
    std::vector<zl::Ref<zl::GameObject>> after_victory_;
    zl::Ref<zl::GameObject> pause_panel_;
    bool shown_victory_again_ = false;
    bool reported_length_ = false;  // a bad mount_target has been logged
    bool reported_fuel_ = false;    // a bad Petrol_use has been logged
};

}  // namespace zulan
