// The garage scene "shop" played through its buttons: purchases, selection, stat bars, tabs,
// tutorials, clothes and the special rides.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/widgets.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/game_types.hpp"
#include "game/shop/ScrollSnapRect.hpp"
#include "game/shop/shop_manager.hpp"

using namespace zl;
using zulan::shop_manager;

namespace {

const std::string G = "Canvas/garage/";

struct Garage : ::testing::Test {
    testkit::Harness h;
    shop_manager* shop = nullptr;

    void SetUp() override { zulan::register_game_types(Registry::global()); }

    // Opens the garage on the saved progress as it stands; the garage tutorial is taken as seen
    // unless a test says otherwise.
    void open(bool seen_tutorial = true) {
        if (seen_tutorial) h.store().set_int("tutrial_shop", 1);
        ASSERT_TRUE(h.load("shop"));
        h.step(2);
        shop = h.world().find_first<shop_manager>();
        ASSERT_NE(shop, nullptr);
    }
    void tap(const std::string& path) { ASSERT_TRUE(h.click_button(G + path)) << path; }
    bool shown(const std::string& path) {
        GameObject* o = h.find_path(G + path);
        return o && o->active_in_hierarchy();
    }
    // Steps the scroller from the saved ride's page to page p with the next and back buttons.
    void go_to_page(int p) {
        for (int i = 0; i < 8 && shop->current_page() < p; ++i) tap("btn_next");
        for (int i = 0; i < 8 && shop->current_page() > p; ++i) tap("btn_prev");
        h.step(60);
        ASSERT_EQ(shop->current_page(), p);
    }
    int coins() { return h.store().get_int("coin"); }
    std::string text(const std::string& path) {
        GameObject* o = h.find_path(G + path);
        auto* t = o ? o->get<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

TEST_F(Garage, FirstVisitOwnsGaziAndOutfitAAndOffersTheOtherPages) {
    open();
    EXPECT_TRUE(h.store().has("gazi"));
    EXPECT_TRUE(h.store().has("A"));
    EXPECT_EQ(shop->current_page(), 0);
    // Page 0 is the selected ride: neither button, even though it is owned.
    EXPECT_FALSE(shown("btn_select"));
    EXPECT_FALSE(shown("btn_buy"));
    for (int p = 1; p < zulan::kGaragePages; ++p) {
        go_to_page(p);
        EXPECT_TRUE(shown("btn_buy")) << p;
        EXPECT_FALSE(shown("btn_select")) << p;
        EXPECT_TRUE(shown("motors/content/page_" + std::string(zulan::ride_entry(p)->name) +
                          "/badge_price"));
    }
}

// Every row for sale: just enough, one coin short, and owned already.
TEST_F(Garage, EachRowBuysWithJustEnoughRefusesOneCoinShortAndOffersSelectOnceOwned) {
    for (const zulan::RideEntry& row : zulan::rides()) {
        if (!row.in_garage || !row.for_sale) continue;
        SCOPED_TRACE(std::string(row.name));
        std::string key(row.key);

        // One coin short: refused, nothing taken or written, the refusal shown.
        h.store().remove(key);
        h.store().set_int("motor", 0);
        h.store().set_int("coin", row.balance_needed - 1);
        open();
        go_to_page(row.index);
        tap("btn_buy");
        EXPECT_TRUE(shown("border_shop/panel_cheakPerches"));
        tap("border_shop/panel_cheakPerches/btn_confirm");
        EXPECT_EQ(coins(), row.balance_needed - 1);
        EXPECT_FALSE(h.store().has(key));
        EXPECT_EQ(h.store().get_int("motor"), 0);
        EXPECT_TRUE(shown("panel_noCoin"));
        tap("panel_noCoin/card/btn_ok");

        // Just enough: the row's coins are taken, the ride is owned and selected at once.
        h.store().set_int("coin", row.balance_needed);
        open();
        go_to_page(row.index);
        tap("btn_buy");
        tap("border_shop/panel_cheakPerches/btn_confirm");
        EXPECT_EQ(coins(), row.balance_needed - row.coins_taken);
        EXPECT_TRUE(h.store().has(key));
        EXPECT_EQ(h.store().get_int("motor"), row.index);
        EXPECT_TRUE(shown("border_shop/panel_Selected"));
        EXPECT_EQ(text("coins/userCoin"), fa_number(row.balance_needed - row.coins_taken));
        h.step();
        EXPECT_FALSE(shown("btn_buy"));
        EXPECT_FALSE(shown("btn_select"));
        EXPECT_TRUE(shown("motors/content/page_" + std::string(row.name) + "/badge_owned"));

        // Owned and not selected: select, not buy; selecting makes it the ride.
        h.store().set_int("motor", 0);
        open();
        go_to_page(row.index);
        EXPECT_TRUE(shown("btn_select"));
        EXPECT_FALSE(shown("btn_buy"));
        tap("btn_select");
        EXPECT_EQ(h.store().get_int("motor"), row.index);
        h.step();
        EXPECT_FALSE(shown("btn_select"));
    }
}

TEST_F(Garage, UsaAsksTenThousandAndTakesSeven) {
    h.store().set_int("coin", 10000);
    open();
    go_to_page(4);
    tap("btn_buy");
    tap("border_shop/panel_cheakPerches/btn_confirm");
    EXPECT_EQ(coins(), 3000);
    EXPECT_EQ(text("coins/userCoin"), "۳۰۰۰");
}

TEST_F(Garage, ThePurchaseCheckUsesTheBalanceCachedAtStart) {
    h.store().set_int("coin", 500);
    open();
    shop->AddCoin(600);  // saved, but the garage still reckons with 500
    EXPECT_EQ(coins(), 1100);
    go_to_page(1);
    tap("btn_buy");
    tap("border_shop/panel_cheakPerches/btn_confirm");
    EXPECT_FALSE(h.store().has("yamaha"));
    EXPECT_EQ(coins(), 1100);
}

TEST_F(Garage, StatBarsFollowThePageOnShowWithoutOvershoot) {
    open();
    auto* speed = h.find("Image_speed")->get<Image>();
    auto* fuel = h.find("Image_fule")->get<Image>();
    for (int p : {5, 0, 3}) {
        const zulan::RideEntry* row = zulan::ride_entry(p);
        go_to_page(p);
        float last_gap = 2;
        for (int i = 0; i < 180; ++i) {
            float gap = std::abs(row->speed_bar - speed->fill_amount);
            EXPECT_LE(gap, last_gap + 1e-6f);
            last_gap = gap;
            h.step();
        }
        EXPECT_NEAR(speed->fill_amount, row->speed_bar, 0.01f) << p;
        EXPECT_NEAR(fuel->fill_amount, row->fuel_bar, 0.01f) << p;
    }
}

TEST_F(Garage, TutorialsShowOnTheFirstVisitOnly) {
    open(false);
    EXPECT_TRUE(shown("popup_tutrial"));
    tap("popup_tutrial/card/btn_ok");
    EXPECT_FALSE(shown("popup_tutrial"));
    EXPECT_TRUE(h.store().has("tutrial_shop"));

    tap("tabs/tab_cloths");
    EXPECT_TRUE(shown("popup_tutrial2"));
    EXPECT_FALSE(shown("panel_T_shirt/zulan"));
    tap("popup_tutrial2/card/btn_ok");
    EXPECT_TRUE(shown("panel_T_shirt/zulan"));

    open(false);
    EXPECT_FALSE(shown("popup_tutrial"));
    tap("tabs/tab_cloths");
    EXPECT_FALSE(shown("popup_tutrial2"));
    EXPECT_TRUE(shown("panel_T_shirt/zulan"));
}

TEST_F(Garage, TabsShowOnePanelAndLowerTheirOwnTab) {
    open();
    auto tab_y = [&](const char* t) {
        return h.find_path(G + "tabs/" + t)->get<RectTransform>()->anchored_position.y;
    };
    h.step(60);
    EXPECT_FLOAT_EQ(tab_y("tab_motor"), -16.6f);
    h.store().set_int("tutrial_cloths", 1);
    tap("tabs/tab_cloths");
    h.step(60);
    EXPECT_TRUE(shown("panel_T_shirt"));
    EXPECT_FALSE(shown("panel_dialog"));
    EXPECT_FLOAT_EQ(tab_y("tab_cloths"), -16.6f);
    EXPECT_FLOAT_EQ(tab_y("tab_motor"), 3.4f);
    tap("tabs/tab_dialog");
    h.step(60);
    EXPECT_FALSE(shown("panel_T_shirt"));
    EXPECT_TRUE(shown("panel_dialog"));
    EXPECT_FLOAT_EQ(tab_y("tab_dialog"), -16.6f);
    tap("tabs/tab_motor");
    h.step(60);
    EXPECT_FALSE(shown("panel_T_shirt"));
    EXPECT_FALSE(shown("panel_dialog"));
    EXPECT_FLOAT_EQ(tab_y("tab_cloths"), 3.4f);
}

TEST_F(Garage, ClothesBrowseDressTheHeroBuyAndSelect) {
    h.store().set_int("tutrial_cloths", 1);
    h.store().set_int("coin", 1600);
    open();
    tap("tabs/tab_cloths");
    auto* rider = h.find_path(G + "panel_T_shirt/zulan/rider")->get<Image>();
    const std::string price = "panel_T_shirt/price/txtcloths_coins";
    // Back at the first outfit stays there; the worn outfit shows no button.
    tap("panel_T_shirt/btn_back_cloths");
    EXPECT_EQ(shop->id, 0);
    EXPECT_FALSE(shown("panel_T_shirt/btn_buy_cloths"));
    EXPECT_FALSE(shown("panel_T_shirt/btn_select_cloths"));
    // C costs 1500: the hero wears it while browsing, and it can be bought.
    tap("panel_T_shirt/btn_next_cloths");
    tap("panel_T_shirt/btn_next_cloths");
    EXPECT_EQ(rider->sprite, "shop_zulan_C");
    EXPECT_EQ(text(price), "۱۵۰۰");
    EXPECT_TRUE(shown("panel_T_shirt/btn_buy_cloths"));
    // Buying asks first, as a bike does: no is no, yes takes the coins.
    const std::string confirm = "border_shop/panel_cloths_confirm/";
    tap("panel_T_shirt/btn_buy_cloths");
    EXPECT_TRUE(shown(confirm));
    EXPECT_EQ(text(confirm + "cost/price"), "۱۵۰۰");
    EXPECT_EQ(h.find_path(G + confirm + "picture")->get<Image>()->sprite, "shop_zulan_C");
    EXPECT_EQ(coins(), 1600) << "nothing taken before the yes";
    tap(confirm + "btn_close");
    EXPECT_FALSE(shown(confirm));
    EXPECT_FALSE(h.store().has("C"));
    tap("panel_T_shirt/btn_buy_cloths");
    tap(confirm + "btn_confirm");
    EXPECT_FALSE(shown(confirm));
    EXPECT_EQ(coins(), 100);
    EXPECT_TRUE(h.store().has("C"));
    // Owned now: the "owned" badge stands where the price was.
    EXPECT_TRUE(shown("panel_T_shirt/owned"));
    EXPECT_FALSE(shown("panel_T_shirt/price"));
    EXPECT_EQ(h.store().get_int("cloths"), 0);  // buying does not dress
    EXPECT_TRUE(shown("panel_T_shirt/btn_select_cloths"));
    tap("panel_T_shirt/btn_select_cloths");
    EXPECT_EQ(h.store().get_int("cloths"), 2);
    EXPECT_FALSE(shown("panel_T_shirt/btn_select_cloths"));
    // D is 1400 coins away: refused, nothing written.
    tap("panel_T_shirt/btn_next_cloths");
    EXPECT_TRUE(shown("panel_T_shirt/price"));
    EXPECT_FALSE(shown("panel_T_shirt/owned"));
    tap("panel_T_shirt/btn_buy_cloths");
    tap(confirm + "btn_confirm");
    EXPECT_EQ(coins(), 100);
    EXPECT_FALSE(h.store().has("D"));
    EXPECT_TRUE(shown("panel_noCoin"));
    tap("panel_noCoin/card/btn_ok");
    // Past the last outfit stays on E; back to C shows it owned, not a price.
    tap("panel_T_shirt/btn_next_cloths");
    tap("panel_T_shirt/btn_next_cloths");
    EXPECT_EQ(shop->id, 4);
    EXPECT_EQ(text(price), "۵۰۰۰");
    tap("panel_T_shirt/btn_back_cloths");
    tap("panel_T_shirt/btn_back_cloths");
    EXPECT_TRUE(shown("panel_T_shirt/owned"));
    EXPECT_FALSE(shown("panel_T_shirt/price"));
}

TEST_F(Garage, TheClothesTabOpensOnTheOutfitShownAndTriesItOnTheSelectedRide) {
    h.store().set_int("tutrial_cloths", 1);
    h.store().set_int("digri", 0);
    h.store().set_int("motor", 3);
    open();
    tap("tabs/tab_cloths");
    EXPECT_EQ(h.find_path(G + "panel_T_shirt/zulan/bike")->get<Image>()->sprite,
              shop->sprite_motor[3]);
    // Outfit A is owned from the first visit: "owned", never a price of nought.
    EXPECT_TRUE(shown("panel_T_shirt/owned"));
    EXPECT_FALSE(shown("panel_T_shirt/price"));
}

TEST_F(Garage, SpecialSlotsUnlockForTheirPriceAndMarkTheOwnedOnes) {
    h.store().set_int("coin", 8000);
    open();
    tap("btn_special");
    ASSERT_TRUE(shown("panel_vije"));
    auto* usa_slot = h.find_path(G + "panel_vije/card/slots/slot1")->get<Image>();
    EXPECT_EQ(usa_slot->sprite, "shop_slot");
    // The goat costs more than 8000: refused.
    tap("panel_vije/card/slots/slot4");
    EXPECT_FALSE(h.store().has("goat"));
    tap("panel_noCoin/card/btn_ok");
    // Slot 1: usa with outfit D, both owned and selected.
    tap("panel_vije/card/slots/slot1");
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(h.store().has("usa"));
    EXPECT_TRUE(h.store().has("D"));
    EXPECT_EQ(h.store().get_int("motor"), 4);
    EXPECT_EQ(h.store().get_int("cloths"), 3);
    EXPECT_EQ(usa_slot->sprite, "shop_slot_owned");
    EXPECT_TRUE(shown("panel_vije/card/slots/slot1/tick"));
    EXPECT_TRUE(shown("border_shop/panel_Selected"));
    tap("border_shop/panel_Selected/btn_ok");
    tap("panel_vije/card/btn_close");
    // The usa page is the selected ride now: neither button.
    go_to_page(4);
    EXPECT_FALSE(shown("btn_buy"));
    EXPECT_FALSE(shown("btn_select"));
}

TEST_F(Garage, SpecialRideHandlersWriteTheirSlotsKeys) {
    struct Case {
        void (*unlock)(shop_manager&);
        std::vector<std::string> keys;
        int motor, cloths;
    };
    const Case cases[] = {
        {[](shop_manager& s) { s.buy_off_donkay(); }, {"donkey", "E"}, 6, 4},
        {[](shop_manager& s) { s.buy_off_usa(); }, {"usa", "D"}, 4, 3},
        {[](shop_manager& s) { s.buy_shotormorgh(); }, {"shotormorgh"}, 7, 0},
        {[](shop_manager& s) { s.buy_Dino(); }, {"Dino"}, 8, 0},
        {[](shop_manager& s) { s.buy_goat(); }, {"goat"}, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        h.store().set_int("cloths", 0);
        open();
        c.unlock(*shop);
        for (auto& k : c.keys) EXPECT_TRUE(h.store().has(k)) << k;
        EXPECT_EQ(h.store().get_int("motor"), c.motor);
        EXPECT_EQ(h.store().get_int("cloths"), c.cloths);
    }
}

// The back key closes the dialog on top, one a press, and leaves only with none open.
TEST_F(Garage, TheBackKeyClosesTheTopDialogFirst) {
    h.store().set_int("coin", 10);
    open(false);  // the welcome shows
    ASSERT_TRUE(shown("popup_tutrial"));
    tap("popup_tutrial/card/btn_ok");
    tap("btn_special");
    h.step(10);
    tap("panel_vije/card/slots/slot2");  // too few coins: the note opens over the panel
    h.step(10);
    ASSERT_TRUE(shown("panel_noCoin"));
    ASSERT_TRUE(shown("panel_vije"));
    h.back_key();
    h.step(2);
    EXPECT_FALSE(shown("panel_noCoin"));
    EXPECT_TRUE(shown("panel_vije")) << "one press, one dialog";
    h.back_key();
    h.step(2);
    EXPECT_FALSE(shown("panel_vije"));
    EXPECT_FALSE(shown("panel_fade"));
    EXPECT_EQ(h.world().scenes().active_name(), "shop");
    h.back_key();
    h.step(2);
    EXPECT_TRUE(shown("panel_fade"));
    h.step(90);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
}

TEST_F(Garage, BackButtonAndBackKeyFadeAndLoadTheMenu) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "back button");
        open();
        if (key)
            h.back_key();
        else
            tap("btn_back");
        h.step();
        EXPECT_TRUE(shown("panel_fade"));
        h.step(60);
        EXPECT_EQ(h.world().scenes().active_name(), "shop");
        h.step(20);
        EXPECT_EQ(h.world().scenes().active_name(), "menu");
    }
}

}  // namespace

namespace {

// Bought in the garage, ridden on the road: the next ride level spawns the selected ride in the
// selected outfit.
TEST_F(Garage, TheRideAndOutfitBoughtAreWhatTheNextRideLevelSpawns) {
    h.store().set_int("coin", 1600);
    h.store().set_int("tutrial_cloths", 1);
    h.store().set_int("tutrial_shop", 1);
    h.store().set_int("story", 0);
    // Into the garage from the menu's button.
    ASSERT_TRUE(h.load("menu"));
    h.step(30);
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_shop"));
    ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_name() == "shop"; }, 300));
    h.step(2);
    shop = h.world().find_first<shop_manager>();
    ASSERT_NE(shop, nullptr);
    go_to_page(1);
    tap("btn_buy");
    tap("border_shop/panel_cheakPerches/btn_confirm");
    tap("border_shop/panel_Selected/btn_ok");
    tap("tabs/tab_cloths");
    tap("panel_T_shirt/btn_next_cloths");
    tap("panel_T_shirt/btn_buy_cloths");
    tap("border_shop/panel_cloths_confirm/btn_confirm");
    tap("panel_T_shirt/btn_select_cloths");
    ASSERT_EQ(coins(), 100);
    tap("btn_back");
    h.step(90);
    ASSERT_EQ(h.world().scenes().active_name(), "menu");

    ASSERT_TRUE(h.load(2));
    h.step(5);
    GameObject* ride = h.world().find_with_tag("Player", false);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->name, "zulan_yamaha");
    int dressed = 0;
    ride->walk([&](GameObject& o) {
        if (auto* r = o.get<SpriteResolver>()) {
            EXPECT_EQ(r->label, "B") << o.path();
            ++dressed;
        }
        return true;
    });
    EXPECT_GT(dressed, 0);
}

}  // namespace

// A purchase killed at any instant: after a restart the balance and the ownership agree, both
// old or both new.
TEST(GarageSave, KilledAroundAPurchaseTheSavedCoinsAndOwnershipAgree) {
    zulan::register_game_types(Registry::global());
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zulan-garage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "progress.json";
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> pause_us(0, 30000);
    int bought = 0, not_bought = 0;
    for (int round = 0; round < 20; ++round) {
        // The child tells when the garage is up (1) and when the purchase was confirmed (2);
        // even rounds are killed a moment after the first, odd ones a moment after the second.
        // An even round's child buys and starts again at once, so its kill mostly finds the
        // purchase not made; an odd round's child keeps the garage running after its purchase
        // (the store's own flush has its chance too), so its kill finds it made: both sides of
        // the purchase are hit however late a loaded machine wakes the parent.
        const char wait_for = round % 2 == 0 ? 1 : 2;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // The parent stops listening once told what it waits for: a later word must not
            // end the child (SIGPIPE would stop every even round's child at its purchase).
            ::signal(SIGPIPE, SIG_IGN);
            testkit::Harness h(ZULAN_CONTENT_DIR, 1, file);
            ProgressStore& s = h.store();
            bool told = false;
            auto tell = [&](char c) {
                if (!told) (void)!::write(ready[1], &c, 1);
            };
            for (;;) {
                s.set_int("coin", 1000);
                s.remove("yamaha");
                s.set_int("motor", 0);
                s.set_int("tutrial_shop", 1);
                s.save();
                h.load("shop");
                h.step(2);
                tell(1);
                h.click_button("Canvas/garage/btn_next");
                h.step(30);
                h.click_button("Canvas/garage/btn_buy");
                h.click_button("Canvas/garage/border_shop/panel_cheakPerches/btn_confirm");
                tell(2);
                told = true;
                if (wait_for == 2)
                    for (;;) h.step(1);
            }
        }
        ::close(ready[1]);
        for (char c = 0; c != wait_for;) ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        ProgressStore s(file);
        bool owned = s.has("yamaha");
        if (owned) {
            EXPECT_EQ(s.get_int("coin"), 0) << "round " << round;
            EXPECT_EQ(s.get_int("motor"), 1) << "round " << round;
            ++bought;
        } else {
            EXPECT_EQ(s.get_int("coin"), 1000) << "round " << round;
            ++not_bought;
        }
    }
    // The kills landed on both sides of the purchase.
    EXPECT_GT(bought, 0);
    EXPECT_GT(not_bought, 0);
    fs::remove_all(dir);
}
