// The story's economy as a player meets it: the first five story rides, each won once by the
// careful autopilot (a lost ride played again), pay for the first bike of the garage. Coins are
// counted as the result lines give them (road coins, near misses, the victory panel's wheelie
// coins) plus the one-time gift a ride level pays on its first victory. Whole rides are played: a
// balance test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/game_types.hpp"

namespace {

// Gift paid by a one-time gift ("gift", "gift1", "gift2") on the level's first victory.
constexpr int kGiftCoins = 100;

struct Ride {
    int index = 0;
    std::string name;
    bool gift = false;
};

// The ride levels of the build list, in story order.
std::vector<Ride> story_rides() {
    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(ZULAN_CONTENT_DIR, errors);
    std::vector<Ride> out;
    for (const auto& s : content.build_list()) {
        if (!s.exists) continue;
        std::ifstream in(s.file);
        auto j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (!j.is_object() || j.value("expand", "") != "ride") continue;
        out.push_back({s.index, s.name, j.contains("gift") && j["gift"].is_string()});
    }
    return out;
}

int first_bike_price() {
    int price = 0;
    for (const zulan::RideEntry& r : zulan::rides())
        if (r.for_sale && (price == 0 || r.balance_needed < price)) price = r.balance_needed;
    return price;
}

TEST(RideEconomy, FirstFiveRidesPayForTheFirstBike) {
    zulan::register_game_types(zl::Registry::global());
    const std::vector<Ride> rides = story_rides();
    ASSERT_GE(rides.size(), 5u);
    const int price = first_bike_price();
    ASSERT_GT(price, 0);
    // Seeds the rides were not tuned on (docs/CONTENT.md, "Balance of the story rides"). A lost
    // ride is played again, as a player would, on the next attempt's seed; only the won run's
    // coins count (the coins of a lost run stay in a real balance, so this is the lower bound).
    constexpr int kAttempts = 4;
    for (uint64_t seed : {1, 2, 3}) {
        int total = 0;
        std::string lines;
        for (size_t i = 0; i < 5; ++i) {
            bool won = false;
            for (int attempt = 0; attempt < kAttempts && !won; ++attempt) {
                zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed + 200 * uint64_t(attempt));
                ASSERT_TRUE(h.load(rides[i].index)) << rides[i].name;
                zulan::Autopilot pilot;
                zulan::AutopilotRun run = zulan::AutopilotRun::play(h.world(), pilot);
                won = run.result == zulan::Autopilot::Victory;
                const int gift = won && rides[i].gift ? kGiftCoins : 0;
                if (won) total += run.coins + gift;
                lines += "  " + rides[i].name + ": " + run.line() +
                         (gift ? "  gift: " + std::to_string(gift) : "") + "\n";
            }
            EXPECT_TRUE(won) << rides[i].name << " not won in " << kAttempts << " attempts";
        }
        EXPECT_GE(total, price) << "seed " << seed << ": " << total << " coins\n" << lines;
    }
}

}  // namespace
