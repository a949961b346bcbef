#pragma once
// Runs one score-mode level: spawns the chosen bike, wires the four ride controls, the pause and
// the panel buttons, burns fuel, fills the target bar, zooms the camera with the bike's speed,
// offers the 200-coin continue when the tank runs dry or the rider falls, and celebrates the win.
// Every run is recorded as it goes (best_run); a finished one is kept in the profile, the fastest
// as the level's best run, which rides along as a ghost on the next try, and the last one for the
// finish panel's replay (the level loaded again with that run as the only bike, watched).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class physicPlayer;
class sound_manager;
class best_run;
class ghost;

class gamemanager2 : public zl::Behaviour {
  public:
    int level_ = 1;                  // the level's number, shown in txt_level
    zl::Ref<physicPlayer> player;    // the current bike, looked up every frame
    zl::Ref<zl::Slider> bar_target;  // progress: its value is the bike's x
    zl::Ref<zl::Text> txt_coin;
    zl::Ref<zl::Image> bar_petrol;  // fuel gauge, fill 0..1
    bool empty_fule = false;        // the tank is empty: presses do nothing
    zl::Ref<sound_manager> sounds;
    zl::Ref<zl::GameObject> target;     // the finish marker; |x| is the bar's length
    zl::Ref<zl::GameObject> txt_level;  // shows level_
    zl::Ref<zl::GameObject> ADS;        // the continue panel
    zl::Ref<zl::GameObject> panel_pouse;
    zl::Ref<zl::GameObject> Panel_loading;
    zl::Ref<zl::GameObject> effect_win;
    bool ispused = false;  // paused or won: no fuel, zoom, countdown or crash sounds
    zl::Ref<zl::Camera> cam;
    bool isads = false;  // the continue panel is open and its countdown runs
    zl::Ref<zl::Button> btnpouse;
    zl::Ref<zl::Button> btnmoves0;   // "btn_tak1", forward gas
    zl::Ref<zl::Button> btnmoves1;   // "btn_tak2", reverse gas
    zl::Ref<zl::Button> btnrotate0;  // "btn_rotationfront"
    zl::Ref<zl::Button> btnrotate1;  // "btn_rotationback"
    // Time targets of the level, s: at most the first earns 3 stars, at most the second 2;
    // a slower finish earns 1.
    std::vector<float> star_times;
    float run_time = 0;  // seconds ridden this run, up to the finish or the fall
    int stars = 0;       // earned at the finish (0 before it)
    bool rider_down = false;
    bool won = false;
    zl::Ref<ghost> best_ghost;  // the best run riding along, or the watched replay

    // Saved 1 while the player has switched the ghost off (the pause panel).
    static constexpr const char* kGhostOffKey = "ghost_off";

    static constexpr int kContinueCost = 200;
    static constexpr float kContinueSeconds = 5;
    static constexpr float kZoomFast = 7, kZoomNormal = 5.5f;
    static constexpr float kZoomSpeedAt = 1800;  // bike Speed above which the camera zooms out
    // A fall is seen this long before the continue panel opens, s.
    static constexpr double kFallPanelDelay = 0.7;

    // Stars for a finish in `seconds` against the targets (1 when the targets are missing).
    static int stars_for(float seconds, const std::vector<float>& targets);
    // The saved best time of level n, s, or a negative number when it was never finished.
    static float best_time(zl::World& w, int level);
    static std::string best_key(int level);
    // The most stars level n has earned (saved beside its best time), 0 when never finished.
    static int best_stars(zl::World& w, int level);
    static std::string stars_key(int level);
    // The rider fell (the fall detector): the continue panel follows kFallPanelDelay later.
    void Rider_fell();
    // How the level's run stands: "result: finish|crash|out_of_fuel  time: T  xp: N", or
    // "result: riding" while it goes on; empty in a scene without a score level manager.
    static std::string result_line(zl::World& w);
    // Finish panel: ride the level again at once (the automatic load is dropped).
    void Retry();
    // Finish panel: the level again with the last finished run as its only bike (the automatic
    // load is dropped); its end shows the finish panel once more.
    void Watch_replay();
    // Pause panel: the ghost on or off (saved).
    void Toggle_ghost();
    // This level plays the last finished run for watching, not a ride.
    bool watching() const { return watching_; }

    gamemanager2();
    ~gamemanager2() override;

    void awake() override;
    void start() override;
    void update() override;

    void Target_bar();
    void Increacer_Petrol();
    void Win();
    void Manager_coin();
    void Open_panel_ADS();
    void Time_Ads();
    void ADS_Click();
    void Open_panel_Pouse();
    // The device back key: closes the pause panel, declines the continue, or pauses.
    void back();
    void Close_panel_Pouse();
    void reset();
    void Menu();
    void Shop();
    void Load_level(const std::string& scene);
    void Btndown_gaz_front();
    void Btndown_gaz_back();
    void Btndown_rotation_front();
    void Btndown_rotation_back();
    void Btnrelise_gaz();
    void Btnrelise_rotation();
    // Every object carrying the tag, inactive ones too, in scene order.
    std::vector<zl::GameObject*> FindInActiveObjectsByTag(const std::string& tag);
    void allsounds();
    static void describe(zl::Describe<gamemanager2>& d);

  private:
    void Manage_petrol();
    void Zoomin();
    void show_coin();
    void spawn_bike();
    zl::Routine Poused(uint64_t generation);
    uint64_t pause_generation_ = 0;  // a resume before the freeze cancels it
    bool reported_fuel_ = false;
    zl::Routine fall_panel();
    // The finish panel's results for a run of `seconds`; with `judge`, the run is judged
    // against the saved best and kept (the new best time, the recording). `of`: the manager of
    // the watched run, whose XP and coins it shows.
    void show_results(float seconds, bool judge, gamemanager2* of = nullptr);
    // The finished run just kept goes to the boards with its recording (submitRun, verified
    // where the backend replays runs).
    void submit_run();
    void start_ghost();
    void show_ghost_switch();
    void end_watch();
    std::unique_ptr<best_run> run_record_;
    bool watching_ = false;
    bool watch_over_ = false;
    void press_held_controls();
    bool took_held_keys_ = false;
    int coins_this_run_ = 0;
    int xp_at_start_ = 0;
};

}  // namespace zulan
