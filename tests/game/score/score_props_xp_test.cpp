// Airtime XP, the fall detector and the props the bike meets.
#include <utility>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/render/terrain.hpp"
#include "engine/store/progress_store.hpp"
#include "game/score/Losgame.hpp"
#include "game/score/XPScore.hpp"
#include "tests/game/score/score_fixture.hpp"

using namespace score_test;

namespace {

// These tests check what a ride pays for time off the ground, what a fall changes, and what the
// bike's props do when it meets them. Airtime fakes a jump by hanging the bike in the air with
// lift() and returning it with put_back(), so the number of stepped frames decides the XP earned.
// Props spawns templates at or near the bike, then watches the objects, sounds and effects that
// result. Each test calls settle() before it touches the bike, and expected results are read after
// stepping the world, from the store, the labels and the sound recorder.
struct Airtime : ScoreLevel {
    // Each body with the position it had before the lift. The frame is the last entry, and
    // put_back() relies on that order.
    std::vector<std::pair<zl::Rigidbody*, zl::Vec2>> parts;
    zulan::XPScore& xp() { return *h.world().find_first<zulan::XPScore>(); }
    zl::Button& pause() { return *h.find("btn_pouse")->get<zl::Button>(); }
    // Lifts the whole bike `dy` and holds it there (no gravity, no motion): the ray finds no
    // ground under it until it is put back.
    void lift(float dy) {
        // Without this a second lift would keep the first one's positions in the list.
        parts.clear();
        for (auto* rb : bike_object()->get_all_in_children<zl::Rigidbody>())
            parts.push_back({rb, rb->object().position()});
        // The frame goes in last with the bike object's own position, because put_back() takes
        // parts.back() as the place to return the bike to.
        parts.push_back({&frame_body(), bike_object()->position()});
        for (auto& [rb, at] : parts) {
            rb->set_gravity_scale(0);
            rb->set_velocity({});
            rb->set_angular_velocity(0);
        }
        // The root moves first. The parts are then set from their recorded positions, so each ends
        // exactly `dy` higher whether or not the root had already carried it along.
        bike_object()->set_position(bike_object()->position() + zl::Vec2{0, dy});
        for (auto& [rb, at] : parts)
            if (rb != &frame_body()) rb->object().set_position(at + zl::Vec2{0, dy});
    }
    // Needs a lift() before it, since it reads the last entry of `parts`. Gravity goes back to a
    // scale of 1, and speeds are zeroed so the bike lands without a kick.
    void put_back() {
        for (auto& [rb, at] : parts) {
            rb->set_gravity_scale(1);
            rb->set_velocity({});
        }
        bike_object()->set_position(parts.back().second);
        for (auto& [rb, at] : parts)
            if (rb != &frame_body()) rb->object().set_position(at);
    }
};

TEST_F(Airtime, OneSecondInTheAirPaysFiveXpFromTakeOffAndSavesThem) {
    settle();
    // The saved XP and `scoree` start at the same 40, so five points make 45 in both the store and
    // the label.
    h.store().set_int("XP", 40);
    xp().scoree = 40;
    // With nothing left to wait for, the first point falls at take-off. At about 0.2 s apart the
    // points come near 0, 0.2, 0.4, 0.6 and 0.8 s, which makes five within the second.
    xp().countdown = 0;
    // Shows that the button works on the ground, so its being off later is due to the lift.
    ASSERT_TRUE(pause().interactable);
    lift(20);
    h.step(60);  // one second at 60 frames per second
    EXPECT_EQ(xp().xp, 5);
    EXPECT_EQ(h.store().get_int("XP"), 45);
    EXPECT_EQ(h.find("XP_txt")->get<zl::Text>()->text, "+۵");
    EXPECT_EQ(h.find("txt_score")->get<zl::Text>()->text, "۴۵");
    EXPECT_FALSE(pause().interactable) << "no pausing in the air";
    put_back();
    // Three frames let the landing be noticed but are much shorter than the gap between two
    // points.
    h.step(3);
    EXPECT_EQ(h.store().get_int("XP"), 45) << "landed: no more XP";
    EXPECT_TRUE(pause().interactable);
    // The jump's count is cleared when its exit fade is done.
    h.step(60);
    EXPECT_EQ(xp().xp, 0);
}

TEST_F(Airtime, AfterAFallAirtimePaysNothingAndThePauseButtonWorks) {
    settle();
    auto* fall = h.world().find_first<zulan::Losgame>();
    ASSERT_NE(fall, nullptr);
    // Earlier sounds are dropped so that the count of "akh" belongs to this fall alone.
    h.world().recorder().sounds.clear();
    // The trigger handler is called directly, so the test needs no real crash.
    fall->on_trigger_enter(*h.find("ground")->get<zl::Terrain>());
    EXPECT_TRUE(fall->isLosed);
    EXPECT_EQ(played("akh"), 1);
    EXPECT_FALSE(gm().isads) << "the fall is seen before the continue offer";
    // The delay is in seconds, hence the 60 frames for each. The two extra frames cover the
    // fraction lost by int().
    h.step(int(zulan::gamemanager2::kFallPanelDelay * 60) + 2);
    EXPECT_TRUE(gm().isads) << "the continue offer opens";
    const int before = h.store().get_int("XP");
    lift(20);
    // Two thirds of a second would be long enough for several points if the rider had not fallen.
    h.step(40);
    EXPECT_EQ(h.store().get_int("XP"), before);
    EXPECT_TRUE(pause().interactable);
}

TEST_F(Airtime, LandingAfterAPayingJumpFloatsTheJumpsXp) {
    settle();
    // The label starts switched off, so the lookup has to include inactive objects.
    zl::GameObject* land = h.world().find_including_inactive("XP_land");
    ASSERT_NE(land, nullptr);
    EXPECT_FALSE(land->active_self()) << "riding on the ground shows nothing";
    xp().countdown = 0;
    lift(20);
    h.step(30);  // three ticks: at take-off, then about every 0.2 s
    EXPECT_FALSE(land->active_self()) << "not while in the air";
    put_back();
    h.step(2);
    EXPECT_TRUE(land->active_self());
    // The label gives the whole jump's sum, three points here, not the last single point.
    EXPECT_EQ(land->get<zl::Text>()->text, "+۳ امتیاز");
}

struct Props : ScoreLevel {
    // Spawns a prop template just ahead of the bike, on the ground it stands on, and rides into
    // it with the gas held.
    zl::Ref<zl::GameObject> ahead(const char* tpl, float dx, float dy) {
        // The offset is from the bike's position at the moment of the call, so settle() has to
        // come first.
        zl::Vec2 at = bike_object()->position() + zl::Vec2{dx, dy};
        zl::GameObject* o = h.world().spawn(tpl, at);
        EXPECT_NE(o, nullptr) << tpl;
        // The ref turns false once the object is destroyed, which is how a test sees that a prop
        // was hit. A failed spawn is reported above and gives an empty ref.
        return o ? o->ref() : zl::Ref<zl::GameObject>{};
    }
    // Counts exact name matches across the world. Each comparison adds 0 or 1, and returning true
    // lets the walk go on.
    int count_named(const char* name) {
        int n = 0;
        h.world().walk([&](zl::GameObject& o) {
            n += o.name == name;
            return true;
        });
        return n;
    }
};

TEST_F(Props, BoxBreaksWithABangAndChickenVanishesSilently) {
    settle();
    struct Case {
        const char* tpl;
        const char* sound;  // nullptr: silent
        const char* effect;
    };
    for (Case c : {Case{"score_box", "explotion", "fx_crash"},
                   Case{"score_chicken", nullptr, "score_fx_feathers"}}) {
        SCOPED_TRACE(c.tpl);
        // Cleared for each case, or the box's bang would still be on record when the chicken is
        // checked for silence.
        h.world().recorder().sounds.clear();
        auto prop = ahead(c.tpl, 1.6f, 0.6f);
        h.key_down("Right");
        // Waits up to four seconds for the prop to be destroyed.
        EXPECT_TRUE(h.step_until([&] { return !prop; }, 240)) << "the bike hits it";
        h.key_up("Right");
        EXPECT_EQ(count_named(c.effect), 1) << "its effect shows";
        if (c.sound) {
            EXPECT_EQ(played(c.sound), 1);
        } else {
            EXPECT_EQ(played("explotion"), 0);
        }
        h.step(40);
        EXPECT_EQ(count_named(c.effect), 0) << "and is gone half a second later";
    }
}

TEST_F(Props, CowMoosWaterSplashesAndWheelsRaiseDust) {
    settle();
    // With no offset the cow appears right on the bike, so they touch without any riding.
    auto cow = ahead("score_cow", 0, 0);
    h.step(2);
    EXPECT_TRUE(cow->get<zl::AudioSource>()->is_playing());

    auto pool = ahead("score_water", 0, 0);
    h.step(2);
    EXPECT_GE(count_named("score_fx_splash"), 1);

    // Dust where a wheel lands: drop the bike from a little height.
    for (auto* rb : bike_object()->get_all_in_children<zl::Rigidbody>()) rb->set_velocity({});
    h.step(60);
    // The later check is relative to this count, so dust already on show is not mistaken for the
    // new landing's.
    const int before = count_named("score_fx_dust");
    auto* wheel = bike().backWheel->connected_body.get();
    // Just the back wheel's body is raised, by half a unit; the rest of the bike is left where it
    // is.
    wheel->object().set_position(wheel->object().position() + zl::Vec2{0, 0.5f});
    h.step(30);
    EXPECT_GT(count_named("score_fx_dust"), before);
}

}  // namespace
