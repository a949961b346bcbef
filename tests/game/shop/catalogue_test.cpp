// The ride catalogue as the road reads it: a level that lists no ride templates spawns each
// ride from the catalogue, named as the rider names it, dressed in the saved outfit.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/game_types.hpp"
#include "game/ride/motor_manager.hpp"

using namespace zl;

namespace {

// Spawns each catalogue ride in a level built in code and checks its key, object name, sprite and
// outfit. The ride and outfit go into the store before the scene loads, then the motor manager is
// asked to spawn the player, who is found by tag.
TEST(RideCatalogue, EveryRideSpawnsFromTheCatalogueNamedAndDressed) {
    zulan::register_game_types(Registry::global());
    // Saved profiles hold these keys: their spelling is part of the save format.
    struct Row {
        const char *key, *object;
    };
    // The order matters: a row's position is the number saved under "motor", so yamaha is 1.
    const Row rows[] = {{"gazi", "zulan_gazi"},         {"yamaha", "zulan_yamaha"},
                        {"kavasoki", "zulan_kavasoki"}, {"digri", "zulan_digri"},
                        {"usa", "zulan_usa"},           {"800", "800"},
                        {"donkey", "zulan_donkey"},     {"shotormorgh", "zulan_shotormorgh"},
                        {"Dino", "zulan_dino"},         {"goat", "zulan_goat"}};
    // Stops the test on a mismatch, before the loop indexes the table by ride number.
    ASSERT_EQ(zulan::rides().size(), std::size(rows));
    for (int i = 0; i < zulan::kRideCount; ++i) {
        SCOPED_TRACE(rows[i].key);
        const zulan::RideEntry* r = zulan::ride_entry(i);
        EXPECT_EQ(r->key, rows[i].key);
        // Wraps round, so the rides share out the outfits however many there are.
        int outfit = i % zulan::kOutfitCount;
        // A new harness for each ride keeps the previous ride's scene out of the tag search.
        testkit::Harness h;
        h.content().add_scene(
            "bare_level",
            {{"format", 1},
             {"objects", json::array({{{"name", "GameManager"},
                                       {"components",
                                        json::array({{{"type", "motor_manager"},
                                                      {"postion_spawnmotor", {0, -3.5}}}})}}})}});
        h.store().set_int("motor", i);
        h.store().set_int("cloths", outfit);
        ASSERT_TRUE(h.load("bare_level"));
        h.find("GameManager")->get<zulan::motor_manager>()->Spawn_player();
        h.step();
        GameObject* ride = h.world().find_with_tag("Player", false);
        ASSERT_NE(ride, nullptr);
        EXPECT_EQ(ride->name, rows[i].object);
        bool has_sprite = false;
        // Sprites and resolvers may sit on child objects, so the whole ride is walked.
        ride->walk([&](GameObject& o) {
            if (auto* s = o.get<SpriteRenderer>(); s && s->sprite == r->sprite) has_sprite = true;
            if (auto* res = o.get<SpriteResolver>()) {
                EXPECT_EQ(res->label, zulan::outfit_entry(outfit)->label);
            }
            return true;
        });
        EXPECT_TRUE(has_sprite) << "no sprite " << r->sprite;
    }
}

}  // namespace
