// How the score bike feels under the plain controls, on the feel track (the steepest climbs and
// drops and the biggest humps any score level has, tests/game/score/feel_track.json) and on
// every score level: the brake stops the bike without throwing the rider over the bars, held gas
// never loops the bike over backwards on the ground, and leaning back lifts the front wheel at
// once, standing and at speed. Every bike of the garage rides the track; the first one every
// level, up to its first step, gap or jump. ZULAN_FEEL_PRINT=1 prints what each ride measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/terrain.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/score/Losgame.hpp"
#include "game/score/physicPlayer.hpp"

namespace {

constexpr const char* kTrack = "score_feel_track";
constexpr int kFps = 60;

std::string track_file() {
    return (std::filesystem::path(__FILE__).parent_path() / "feel_track.json").string();
}

float wrap_deg(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

bool printing() {
    const char* p = std::getenv("ZULAN_FEEL_PRINT");
    return p && *p && *p != '0';
}

struct Ride {
    std::string scene;
    int motor = 0;
};

std::string name_of(const Ride& r) {
    return r.scene + "/motor_" + std::to_string(r.motor);
}

void PrintTo(const Ride& r, std::ostream* os) {
    *os << name_of(r);
}

// One score level (or the feel track) with the chosen bike, and what the tests measure on it.
class FeelRun {
  public:
    explicit FeelRun(const Ride& r) : h_(ZULAN_CONTENT_DIR, 1) {
        zulan::register_game_types(zl::Registry::global());
        if (r.scene == kTrack) {
            std::ifstream in(track_file());
            h_.content().add_scene(kTrack, nlohmann::json::parse(in));
        }
        h_.store().set_int("motor", r.motor);
        ok_ = h_.load(r.scene);
        if (!ok_) return;
        h_.step(90);  // settles on its wheels
        terrains_ = h_.world().find_all<zl::Terrain>();
        // A level's steps, gaps and jumps ask for more than held gas: its rides end short of the
        // first wall (a face steeper than about 50 degrees), braking room before it.
        if (r.scene != kTrack)
            for (float x = 0; x < 5000 && stop_x_ > 1e8f; x += 0.1f)
                if (std::abs(ground(x + 0.1f) - ground(x)) > 0.12f) stop_x_ = x - 8;
    }

    bool ok() { return ok_ && bike() && body(); }
    zl::testkit::Harness& h() { return h_; }
    zl::GameObject* bike() { return h_.world().find_with_tag("Player", false); }
    zl::Rigidbody* body() { return bike() ? bike()->get<zl::Rigidbody>() : nullptr; }
    zulan::physicPlayer* player() { return bike() ? bike()->get<zulan::physicPlayer>() : nullptr; }

    float ground(float x) {
        float best = -1e9f;
        for (zl::Terrain* t : terrains_) {
            float y = 0;
            if (t->height_at(x, y)) best = std::max(best, y);
        }
        return best;
    }
    float slope_under(float x) {
        return zl::atan2_stable(ground(x + 0.7f) - ground(x - 0.7f), 1.4f) * 57.2957795f;
    }
    // Frame angle against the ground between the wheels: negative is nose down.
    float pitch() {
        zl::GameObject* b = bike();
        zl::GameObject* back = b->find_child("wheel_back");
        zl::GameObject* front = b->find_child("wheel_front");
        if (!back || !front) return wrap_deg(b->rotation() - slope_under(b->position().x));
        float x0 = back->position().x, x1 = front->position().x;
        if (std::abs(x1 - x0) < 0.2f) return wrap_deg(b->rotation() - slope_under(x0));
        float ground_deg = zl::atan2_stable(ground(x1) - ground(x0), x1 - x0) * 57.2957795f;
        if (x1 < x0) ground_deg = wrap_deg(ground_deg + 180);  // the bike faces back
        return wrap_deg(b->rotation() - ground_deg);
    }
    // Gap between a wheel's rim and the ground straight under its centre.
    float clearance(const char* wheel) {
        zl::GameObject* b = bike();
        zl::GameObject* w = b ? b->find_child(wheel) : nullptr;
        if (!w) return 0;
        auto* c = w->get<zl::CircleCollider>();
        float r = c ? c->radius : 0.3f;
        zl::Vec2 p = w->position();
        // The ground's normal, not the vertical, on a slope.
        float s = slope_under(p.x) / 57.2957795f;
        return (p.y - ground(p.x)) * std::cos(s) - r;
    }
    bool on_ground() { return clearance("wheel_back") < 0.08f || clearance("wheel_front") < 0.08f; }
    bool fell() {
        for (auto* l : h_.world().find_all<zulan::Losgame>())
            if (l->isLosed) return true;
        return false;
    }
    bool finished() {
        zulan::physicPlayer* p = player();
        return !p || h_.world().find("Panel_move") == nullptr ||
               !h_.world().find("Panel_move")->active_in_hierarchy() ||
               bike()->position().x >= stop_x_;
    }

  private:
    zl::testkit::Harness h_;
    bool ok_ = false;
    std::vector<zl::Terrain*> terrains_;
    float stop_x_ = 1e9f;  // where a ride on a level ends
};

std::vector<Ride> rides() {
    std::vector<Ride> out;
    for (int m = 0; m <= 6; ++m) out.push_back({kTrack, m});
    for (int n = 1; n <= 20; ++n) out.push_back({"score_" + std::to_string(n), 0});
    return out;
}

class BikeFeel : public ::testing::TestWithParam<Ride> {
  protected:
    void SetUp() override { zl::log::set_quiet(true); }
    void TearDown() override { zl::log::set_quiet(false); }
};

TEST_P(BikeFeel, BrakingAfterFiveSecondsOfGasStopsTheBikeNoseAbove30Down) {
    FeelRun r(GetParam());
    ASSERT_TRUE(r.ok());
    r.h().key_down("Right");
    for (int f = 0; f < 5 * kFps && !r.finished(); ++f) r.h().step(1);
    r.h().key_up("Right");
    const float speed = r.body()->velocity().x;
    ASSERT_GT(speed, 4) << "five seconds of gas get the bike going";
    r.h().key_down("Left");
    float worst = 0;
    int stop_frame = -1;
    for (int f = 0; f < 4 * kFps && !r.fell(); ++f) {
        r.h().step(1);
        if (r.on_ground()) worst = std::min(worst, r.pitch());
        if (r.body()->velocity().x < 0.3f) {
            stop_frame = f;
            break;
        }
    }
    if (printing())
        std::printf("brake %-28s from %5.2f u/s: stop %5.2f s, nose %6.1f deg%s\n",
                    name_of(GetParam()).c_str(), speed, stop_frame / float(kFps), worst,
                    r.fell() ? "  FELL" : "");
    EXPECT_FALSE(r.fell()) << "braking threw the rider";
    EXPECT_GE(stop_frame, 0) << "held Left did not stop the bike from " << speed << " u/s in 4 s";
    EXPECT_GT(worst, -30) << "the frame pitched past 30 degrees nose down under the brake";
}

TEST_P(BikeFeel, ThirtySecondsOfHeldGasNeverFlipTheBikeOnTheGround) {
    FeelRun r(GetParam());
    ASSERT_TRUE(r.ok());
    r.h().key_down("Right");
    // Over on its back (or its nose) with a wheel on the ground, or the rider's head down: a
    // flip. A steep landing that rides on is not (the pitch against the ground is printed).
    float high = 0, low = 0, upside = 0;
    int f = 0;
    for (; f < 30 * kFps && !r.finished(); ++f) {
        r.h().step(1);
        if (r.fell()) break;
        if (std::getenv("ZULAN_FEEL_TRACE") && f % 3 == 0)
            std::printf(
                "  t %5.2f x %6.1f y %5.1f ang %6.1f spin %6.0f back %5.2f front %5.2f pitch "
                "%6.1f\n",
                f / 60.0, r.bike()->position().x, r.bike()->position().y,
                wrap_deg(r.bike()->rotation()), r.body()->angular_velocity(),
                r.clearance("wheel_back"), r.clearance("wheel_front"), r.pitch());
        if (r.on_ground()) {
            high = std::max(high, r.pitch());
            low = std::min(low, r.pitch());
            upside = std::max(upside, std::abs(wrap_deg(r.bike()->rotation())));
        }
    }
    if (printing())
        std::printf(
            "gas   %-28s %5.1f s to x %6.1f: pitch %6.1f..%6.1f, angle %5.1f, speed cmd %5.0f%s\n",
            name_of(GetParam()).c_str(), f / float(kFps), r.bike()->position().x, low, high, upside,
            r.player() ? r.player()->Speed : 0.0f, r.fell() ? "  FELL" : "");
    EXPECT_FALSE(r.fell()) << "the rider fell after " << f / float(kFps) << " s of held gas";
    EXPECT_LT(upside, 90) << "the bike went over on the ground (pitch against the ground " << low
                          << ".." << high << ")";
}

TEST_P(BikeFeel, LeaningBackLiftsTheFrontWheelWithinHalfASecond) {
    struct Case {
        const char* what;
        int gas_frames;  // gas held this long first, and on through the lean
    };
    for (Case c : {Case{"at rest", 0}, Case{"at cruising speed", 3 * kFps}}) {
        SCOPED_TRACE(c.what);
        FeelRun r(GetParam());
        ASSERT_TRUE(r.ok());
        if (c.gas_frames) {
            r.h().key_down("Right");
            r.h().step(c.gas_frames);
        }
        // Ground a wheel over a hump could leave anyway: start from both wheels down.
        r.h().step_until([&] { return r.clearance("wheel_front") < 0.05f; }, kFps);
        const float speed = r.body()->velocity().x;
        r.h().key_down("Up");
        int lifted = -1;
        for (int f = 1; f <= kFps / 2; ++f) {
            r.h().step(1);
            if (r.clearance("wheel_front") > 0.1f) {
                lifted = f;
                break;
            }
        }
        if (printing())
            std::printf("lean  %-28s %-18s at %5.2f u/s: lifted after %d frames\n",
                        name_of(GetParam()).c_str(), c.what, speed, lifted);
        EXPECT_GT(lifted, 0) << "the front wheel stayed down for half a second of back lean";
    }
}

INSTANTIATE_TEST_SUITE_P(Rides, BikeFeel, ::testing::ValuesIn(rides()),
                         [](const ::testing::TestParamInfo<Ride>& i) {
                             std::string s = name_of(i.param);
                             std::replace(s.begin(), s.end(), '/', '_');
                             return s;
                         });

}  // namespace
