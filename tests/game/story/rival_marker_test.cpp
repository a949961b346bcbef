// The race HUD's rival chip: in every race, from the start light on, it names the rival and
// says how far ahead or behind it rides, with the arrow toward it; gone once the race is over.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/player.hpp"
#include "game/story/rival_marker.hpp"

using namespace zl;
using zulan::rival_marker;

namespace {

TEST(RivalMarker, TextSaysHowFarAndWhichWayInPersianDigits) {
    struct Case {
        float gap;
        const char* text;
    } cases[] = {
        {160, "غلام ۱۶۰ متر جلوتر"}, {-39.4f, "غلام ۳۹ متر عقب‌تر"},
        {2.0f, "غلام ۲ متر جلوتر"},  {1.5f, "غلام کنار توست"},
        {-1.99f, "غلام کنار توست"},  {-2.6f, "غلام ۳ متر عقب‌تر"},
    };
    for (auto& c : cases) EXPECT_EQ(rival_marker::text_for("غلام", c.gap, 2), c.text) << c.gap;
}

struct RaceChip : ::testing::Test {
    void SetUp() override {
        register_engine_types(Registry::global());
        zulan::register_game_types(Registry::global());
    }
    testkit::Harness h;

    // A missing label and one hidden by itself or a parent both read as "", so a test for ""
    // proves that nothing is on screen, not that the object exists.
    std::string label() {
        GameObject* o = h.find_path("Canvas/rival_marker/label");
        return o && o->active_in_hierarchy() ? o->get<Text>()->text : "";
    }
    bool shown(const char* path) {
        GameObject* o = h.find_path(std::string("Canvas/") + path);
        return o && o->active_in_hierarchy();
    }
};

// Every ride with a rival ("Enemy") has the chip, naming it at the start light already.
TEST_F(RaceChip, EveryRaceNamesItsRivalFromTheStart) {
    int races = 0;
    for (int n = 1; n <= 19; ++n) {
        const std::string scene = "ride_" + std::to_string(n);
        SCOPED_TRACE(scene);
        ASSERT_TRUE(h.load(scene));
        h.step(3);
        GameObject* rival = h.world().find_with_tag("Enemy", false);
        auto* chip = h.world().find_first<rival_marker>();
        // A ride without a rival must have no chip either, and it is left out of the count below.
        if (!rival) {
            EXPECT_EQ(chip, nullptr);
            continue;
        }
        ++races;
        ASSERT_NE(chip, nullptr);
        // The compared word is just Persian for "rival", so a chip that shows it has not been
        // given a name.
        EXPECT_NE(chip->title, "رقیب") << "each race names its rival";
        // rfind with start 0 matches only at the front, so this is a "begins with" test.
        EXPECT_EQ(label().rfind(chip->title, 0), 0u) << label();
        EXPECT_GT(label().size(), chip->title.size()) << "and where it is";
    }
    // Keeps the loop from passing without having checked a chip, should the rides lose their
    // rivals.
    EXPECT_GE(races, 5);
}

TEST_F(RaceChip, FollowsTheGapAndGoesWhenTheRiderFalls) {
    ASSERT_TRUE(h.load("ride_3"));
    h.step(3);
    GameObject* rival = h.world().find_with_tag("Enemy", false);
    GameObject* rider = h.world().find_with_tag("Player", false);
    ASSERT_TRUE(rival && rider);
    EXPECT_NE(label().find("جلوتر"), std::string::npos) << label();
    EXPECT_TRUE(shown("rival_marker/ahead"));
    EXPECT_FALSE(shown("rival_marker/behind"));

    // Twelve units past the rival makes the gap about -12, well outside the alongside band, so one
    // step must turn both the text and the arrow.
    rider->set_position({rival->position().x + 12, rider->position().y});
    h.step();
    EXPECT_NE(label().find("عقب‌تر"), std::string::npos) << label();
    EXPECT_FALSE(shown("rival_marker/ahead"));
    EXPECT_TRUE(shown("rival_marker/behind"));

    // The fall is set by hand, with no crash needed; the chip has to notice the flag on the next
    // step.
    rider->get<zulan::player>()->isfall = true;
    h.step();
    EXPECT_FALSE(shown("rival_marker/chip"));
    EXPECT_EQ(label(), "");
}

}  // namespace
