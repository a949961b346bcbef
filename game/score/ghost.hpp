#pragma once
// An earlier run of a score level drawn see-through over the ride: the player's best run, or
// anyone's recording (a leaderboard's, with the rider's name as its label). The recording plays
// in a world of its own, kept at the ride's clock (the level manager's run time), and only its
// bike's sprites are copied into this world, each frame, as objects tagged "drawn_only": they
// stay out of World::state_hash, take no touches and collide with nothing, so a run hashes
// alike with or without a ghost.
//
//     auto* g = ghost::add(world, std::move(recording), "نام");   // nullptr: cannot be played
//
// The ghost stops where its recording ends (a best run ends at its finish line), or when its
// own ride is over (finished, fallen without a continue, a scene change).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/platform/input_recording.hpp"

namespace zl {
class ProgressStore;
class SpriteRenderer;
class Text;
}  // namespace zl

namespace zulan {

class gamemanager2;

class ghost : public zl::Behaviour {
  public:
    // How see-through the bike is drawn, 0..1 (1: the watched replay).
    float alpha = 0.45f;
    // Drawn this many places behind the ride's own sprites in their sorting layer.
    int order_offset = -20;
    // The bike's object copied into this world: what a camera follows while the replay is
    // watched (tagged "Player" then).
    zl::Ref<zl::GameObject> bike;

    static constexpr const char* kTag = "drawn_only";
    // A recording's world plays at most this many frames per frame of the ride to catch up
    // with it (a paused recording), so a long pause costs a little lag rather than a stall.
    static constexpr int kMostFramesPerFrame = 30;

    ghost();
    ~ghost() override;

    // A new object carrying a ghost racing `recording` in this world, labelled `label` ("": no
    // label); nullptr (logged) when the recording cannot be played here (its scene does not
    // load).
    static ghost* add(zl::World& w, zl::InputReplay recording, std::string label);
    // Plays the recording on until its ride has run `seconds` (the ride's run time), then
    // copies its bike's pose. Every frame calls it with the live ride's run time itself.
    void ride_to(float seconds);
    // Its ride's clock, s, and whether its ride is over (nothing more will move).
    float ride_time() const;
    bool over() const { return over_; }
    // Its ride finished across the line.
    bool finished() const;
    // The ride manager of its own world (nullptr when there is none).
    gamemanager2* its_manager() const;
    const std::string& label() const { return label_; }
    // Shown or hidden (the pause panel's switch); the ride goes on either way.
    void set_shown(bool on);

    void update() override;
    void late_update() override;
    static void describe(zl::Describe<ghost>& d);

  private:
    struct Copy {
        zl::Ref<zl::SpriteRenderer> from;  // in the recording's world
        zl::Ref<zl::SpriteRenderer> to;    // in this one
    };
    bool begin(zl::InputReplay recording, std::string label);
    void copy_bike();
    void place_label();

    // The store before the world: the world goes first.
    std::unique_ptr<zl::ProgressStore> store_;
    std::unique_ptr<zl::World> world_;
    std::optional<zl::InputReplay> replay_;
    std::string label_;
    zl::Ref<zl::GameObject> label_object_;
    std::vector<Copy> copies_;
    uint64_t copied_bike_ = 0;  // the recording's bike the copies were made for (its id)
    uint64_t switches_ = 0;     // scene switches of its world when its ride began
    bool over_ = false;
    bool shown_ = true;
};

}  // namespace zulan
