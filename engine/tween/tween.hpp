#pragma once
// Tweens: a property of an object driven from its value at the start to a target over a time,
// along an easing curve. Each tween belongs to its target object and ends with it.
//
//     zl::tween::scale(obj, {1, 1}, 1).delay(0.2f).ease(zl::Ease::OutElastic);
//
// Rules, checked once per frame by the TweenSystem (after the routines):
//   - A tween's clock starts at the first update after it is made; that update takes no time, so
//     a duration of 0 applies at the next update and a 1 s tween made in frame N ends in frame
//     N + 60 at 60 frames per second.
//   - A delayed tween does nothing until its delay has passed, and only then takes its start
//     value from the property (so it starts from where other tweens left it). Time left over
//     from the delay in that frame counts towards the tween.
//   - When a tween begins to drive a property of an object, any other tween already driving the
//     same property of the same object is killed: the one started later decides. Tweens that
//     begin in the same update decide in the order they were made (the later one wins).
//   - A repeating tween restarts from its first start value at the end of each cycle. Repeating
//     tweens stop when their object is inactive in the hierarchy; one-shot tweens keep running
//     on hidden objects (a hide animation plays on the hidden element).
//   - A tween whose object (or driven component) is destroyed ends silently: no completion call.
//     A killed tween never calls its completion either.
//   - Game time by default (stops at time_scale 0); unscaled() follows real time.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/easing.hpp"

namespace zl {

class GameObject;
class Component;
class Image;
class Text;
class TweenSystem;

namespace tween {

enum class Property {
    Position,       // world position
    LocalPosition,  // position in the parent
    AnchoredX,      // RectTransform anchored_position.x, canvas pixels
    AnchoredY,      // RectTransform anchored_position.y, canvas pixels
    Scale,          // local scale
    RotationZ,      // local rotation, degrees (driven as a plain number: 350 to 10 turns back)
    Alpha,          // colour alpha of an Image or a Text
    Value,          // a number handed to a setter; never overlaps with another tween
};

struct TweenState;

// A handle to a tween; harmless once the tween has ended (every call then does nothing).
// Options take effect when set before the tween's first update, i.e. in the statement that
// makes it.
class Handle {
  public:
    Handle() = default;
    Handle& delay(float sec);
    Handle& ease(Ease e);
    // Never completes; restarts from its first start value after every cycle.
    Handle& repeat_forever();
    // Plays `cycles` times (each from the first start value), then completes. 1 is the default.
    Handle& loops(int cycles);
    Handle& on_complete(std::function<void()> f);
    // Real time: keeps running while the game is paused (time_scale 0).
    Handle& unscaled(bool on = true);

    // Waiting for its delay or running.
    bool alive() const;
    explicit operator bool() const { return alive(); }
    // Ends it where it is, without its completion call.
    void kill();

  private:
    friend class zl::TweenSystem;
    explicit Handle(std::weak_ptr<TweenState> s) : s_(std::move(s)) {}
    std::weak_ptr<TweenState> s_;
};

Handle move(GameObject& o, Vec2 to, float duration_sec);
Handle move_local(GameObject& o, Vec2 to, float duration_sec);
// The object needs a RectTransform; without one the error is logged and nothing moves.
Handle anchored_x(GameObject& o, float to, float duration_sec);
Handle anchored_y(GameObject& o, float to, float duration_sec);
Handle scale(GameObject& o, Vec2 to, float duration_sec);
Handle rotate_z(GameObject& o, float to_deg, float duration_sec);
// The Image on the object, or else its Text.
Handle alpha(GameObject& o, float to, float duration_sec);
Handle alpha(Image& image, float to, float duration_sec);
Handle alpha(Text& text, float to, float duration_sec);
// A number from `from` to `to`, handed to `set` every update; owned by `owner`.
Handle value(GameObject& owner, float from, float to, float duration_sec,
             std::function<void(float)> set);

// Ends every tween of the object (waiting or running), without completion calls.
void kill_tweens(GameObject& o);
void kill_tweens(GameObject& o, Property p);
// Any tween of the object waiting or running.
bool is_tweening(const GameObject& o);
bool is_tweening(const GameObject& o, Property p);

// The tweens a behaviour started, so it can end its own without touching other behaviours'.
class Group {
  public:
    Handle& add(Handle h);
    void kill_all();
    bool any_alive() const;

  private:
    std::vector<Handle> handles_;
};

}  // namespace tween

class TweenSystem : public System {
  public:
    void frame_step(World& w) override;
    // Tweens waiting or running.
    size_t count() const;

    // The system of a world, or nullptr (and a logged error, once) if it was never installed.
    static TweenSystem* of(World& w);

    tween::Handle start(std::shared_ptr<tween::TweenState> s);
    void kill_where(const std::function<bool(const tween::TweenState&)>& pred);
    bool any_where(const std::function<bool(const tween::TweenState&)>& pred) const;

  private:
    void step(tween::TweenState& s, World& w);
    void begin(tween::TweenState& s);
    std::vector<std::shared_ptr<tween::TweenState>> tweens_;
    uint64_t started_ = 0;
};

// Adds the tween system to a world (once; a second call does nothing).
void install_tween_system(World& w);

}  // namespace zl
