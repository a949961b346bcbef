#include "game/autopilot/StoryRun.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/story/cinematic_cues.hpp"
#include "game/story/dialogue_scene.hpp"
#include "game/story/end_level.hpp"
#include "game/story/nextscean_cinamtic.hpp"
#include "game/story/story.hpp"

namespace zulan {

namespace {

enum class Kind { Story, Dialogue, Cinematic, End, Ride, Unknown };

// The panels a won ride may show over its victory panel, closed first, then the next level.
constexpr std::initializer_list<const char*> kAfterVictory = {"closee_gift", "closestar",
                                                              "Close_Tapsell_ads", "btn_contineo_"};

class Player {
  public:
    Player(zl::World& w, const StoryRun::Limits& l, StoryRun& run) : w_(w), l_(l), run_(run) {}

    void frame() {
        w_.frame(l_.frame_dt_sec);
        w_.input().begin_frame();
        ++run_.frames;
    }
    void wait(double sec, const zl::Ref<zl::GameObject>& alive) {
        double until = w_.time().time + sec;
        while (alive && !w_.quit_requested() && w_.time().time < until) frame();
    }

    // The first button, in the order of the handlers given, bound to one of them, shown, and the
    // topmost thing under its centre: what a finger there would press.
    zl::Button* tappable(std::initializer_list<const char*> handlers) {
        auto buttons = w_.find_all<zl::Button>(false);
        for (const char* h : handlers) {
            for (zl::Button* b : buttons) {
                if (!b->interactable || !b->enabled()) continue;
                bool bound = false;
                for (const zl::Binding& bind : b->on_click) bound = bound || bind.handler == h;
                if (!bound) continue;
                zl::Vec2 p = centre(*b);
                for (zl::GameObject* hit = zl::ui_hit_test(w_, p); hit; hit = hit->parent()) {
                    if (hit == &b->object()) return b;
                }
            }
        }
        return nullptr;
    }

    // Finger down on the button for one frame, up the next.
    void tap(zl::Button& b) {
        int64_t id = next_touch_++;
        w_.input().touch_begin(id, centre(b));
        frame();
        w_.input().touch_end(id);
        frame();
    }
    bool tap_any(std::initializer_list<const char*> handlers) {
        if (zl::Button* b = tappable(handlers)) {
            tap(*b);
            return true;
        }
        return false;
    }

  private:
    zl::Vec2 centre(zl::Button& b) {
        zl::Rect r;
        if (!zl::element_rect(b.object(), r)) return {};
        return zl::canvas_to_screen(w_, {r.x + r.w / 2, r.y + r.h / 2});
    }

    zl::World& w_;
    const StoryRun::Limits& l_;
    StoryRun& run_;
    int64_t next_touch_ = 9000;
};

// What kind of scene is open, and the object whose end marks the scene's end.
Kind classify(zl::World& w, zl::GameObject*& key) {
    if (auto* c = w.find_first<story>(true)) return key = &c->object(), Kind::Story;
    if (auto* c = w.find_first<dialogue_scene>(true)) return key = &c->object(), Kind::Dialogue;
    if (auto* c = w.find_first<Gamemanager>(true)) return key = &c->object(), Kind::Ride;
    if (auto* c = w.find_first<end_level>(true)) return key = &c->object(), Kind::End;
    if (auto* c = w.find_first<cinematic_cues>(true)) return key = &c->object(), Kind::Cinematic;
    if (auto* c = w.find_first<nextscean_cinamtic>(true))
        return key = &c->object(), Kind::Cinematic;
    key = nullptr;
    return Kind::Unknown;
}

}  // namespace

std::string StoryRun::Scene::line() const {
    return fmt::format("scene: {} result: {} time: {:.2f}", index, result, time_sec);
}

std::string StoryRun::line() const {
    return complete ? std::string("story: complete")
                    : fmt::format("story: stopped at {}", stopped_at);
}

StoryRun StoryRun::play(zl::World& w, const Limits& limits,
                        const std::function<void(const Scene&)>& on_scene) {
    StoryRun run;
    Player p(w, limits, run);
    const double run_start = w.time().time;
    std::map<int, int> attempts;
    bool from_end = false;
    int expected = w.scenes().active_index();

    for (;;) {
        int index = w.scenes().active_index();
        if (w.quit_requested()) {
            // Asked to quit (SIGTERM on a headless run): stopped where it is.
            run.stopped_at = index;
            break;
        }
        if (index == 0) {
            // Back at the menu: the story is done only when the end scene sent us here; a load
            // of an unmade scene lands here too.
            run.complete = from_end;
            if (!run.complete) run.stopped_at = expected;
            break;
        }
        zl::GameObject* key = nullptr;
        Kind kind = classify(w, key);
        if (kind == Kind::Unknown) {
            run.stopped_at = index;
            break;
        }
        zl::Ref<zl::GameObject> alive = key->ref();
        const double start = w.time().time;
        auto overdue = [&] {
            return w.quit_requested() || w.time().time - start > limits.max_scene_sec;
        };
        Scene s;
        s.index = index;
        bool won = true;

        switch (kind) {
            case Kind::Story:
                s.result = "read";
                while (alive && !overdue()) {
                    p.wait(limits.read_sec, alive);
                    if (alive) p.tap_any({"nextPanel"});
                }
                break;
            case Kind::Dialogue: {
                s.result = "read";
                zl::Ref<dialogue_scene> dlg = key->get<dialogue_scene>()->ref<dialogue_scene>();
                while (alive && !overdue()) {
                    dialogue_scene* d = dlg.get();
                    if (d && d->bubble_shown()) {
                        p.wait(limits.read_sec, alive);
                        if (alive && !p.tap_any({"next_dialogs"})) p.frame();
                    } else {
                        p.frame();  // the gap before a line, the load, or the cinematic after it
                    }
                }
                break;
            }
            case Kind::Cinematic:
            case Kind::End:
                s.result = kind == Kind::End ? "end" : "watched";
                while (alive && !overdue()) p.frame();
                break;
            case Kind::Ride: {
                Autopilot pilot;
                while (alive && !overdue()) {
                    pilot.step(w);
                    if (pilot.result() != Autopilot::Running) break;
                    p.frame();
                }
                s.result = Autopilot::result_name(pilot.result());
                won = pilot.result() == Autopilot::Victory;
                ++attempts[index];
                if (!won && attempts[index] >= limits.max_ride_attempts) break;
                // The panels come up over a few seconds; a finger waits for each button.
                if (won) p.wait(limits.victory_watch_sec, alive);
                while (alive && !overdue()) {
                    // After a lost ride: its retry button, or the refusal of an out-of-fuel
                    // offer that is still open.
                    bool tapped = won ? p.tap_any(kAfterVictory)
                                      : p.tap_any({"btn_againe", "btn_exit_petrol"});
                    p.wait(tapped ? limits.tap_gap_sec : limits.frame_dt_sec, alive);
                }
                break;
            }
            case Kind::Unknown:
                break;
        }
        if (s.result.empty() || (alive && overdue()))
            s.result = s.result.empty() ? "timeout" : s.result;
        s.time_sec = w.time().time - start;
        run.scenes.push_back(s);
        if (on_scene) on_scene(s);
        if (alive) {
            // The scene did not end: a ride lost too often, or a scene that never moves on.
            run.stopped_at = index;
            break;
        }
        from_end = kind == Kind::End;
        expected = won ? index + 1 : index;
    }
    run.time_sec = w.time().time - run_start;
    return run;
}

}  // namespace zulan
