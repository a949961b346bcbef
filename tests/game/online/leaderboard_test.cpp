// The hub's leaderboard tab against the running server: the registration gate, the statistic
// post, the board load and its single answer, the levels' best-time boards, the rows and their
// fallbacks, the board buttons, and the display-name registration.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "engine/text/digits.hpp"
#include "engine/text/utf8.hpp"
#include "game/online/PlayfabDisplayName.hpp"
#include "game/online/ScoreList.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

struct Board : Online {
    struct Row {
        std::string rank, player, value;
        bool highlighted = false;
    };
    // The rows under "Score List" that stay after this frame's flush.
    std::vector<Row> rows() {
        std::vector<Row> out;
        for (auto& child : h->find("Score List")->children()) {
            auto text = [&](const char* n) {
                auto* o = child->find_child(n);
                auto* t = o ? o->get<zl::Text>() : nullptr;
                return t ? t->text : std::string("?");
            };
            auto* back = child->get<zl::Image>();
            out.push_back({text("rank"), text("player"), text("value"), back && back->color.a > 0});
        }
        return out;
    }
    std::string text_of(const char* name) { return h->find(name)->get<zl::Text>()->text; }
    SampleManager* hub() { return world().find_first<SampleManager>(); }
    PlayfabDisplayName* name_field() { return world().find_first<PlayfabDisplayName>(true); }
    FakeHub* registration() { return world().find_first<FakeHub>(); }
    // Players made on the server directly: a statistic value each, and a name when given.
    std::vector<std::string> seed(std::vector<std::pair<int, std::string>> players,
                                  const char* stat = "best_time") {
        auto http = direct();
        std::vector<std::string> ids;
        int n = 0;
        for (auto& [value, name] : players) {
            auto p = http.login(fmt::format("seed-{}-{}", stat, n++));
            http.call("UpdatePlayerStatistics",
                      {{"Statistics", {{{"StatisticName", stat}, {"Value", value}}}}}, p.ticket);
            if (!name.empty())
                http.call("UpdateUserTitleDisplayName", {{"DisplayName", name}}, p.ticket);
            ids.push_back(p.id);
        }
        return ids;
    }
    // The profile's own account exists (the profile scene's login made it).
    void make_account() {
        ASSERT_TRUE(h->load("profile"));
        frames(3);
    }
    void open_hub() {
        ASSERT_TRUE(h->load("hub"));
        frames(4);
    }
    void type_name(const std::string& s) {
        h->find("input")->get<zl::InputField>()->text = s;
        frame();
    }
};

TEST_F(Board, UnregisteredPlayerSeesOnlyTheNamePanel) {
    make_account();
    open_hub();
    EXPECT_TRUE(PlayfabManager::IsLoggedIn);
    EXPECT_TRUE(active("panel_name"));
    EXPECT_FALSE(active("loading"));
    // The gate comes before both calls: an unregistered player neither posts a score nor asks for
    // a board.
    EXPECT_EQ(proxy->seen("UpdatePlayerStatistics"), 0);
    EXPECT_EQ(proxy->seen("GetLeaderboard"), 0);
    EXPECT_TRUE(rows().empty());
}

TEST_F(Board, RegisteredPlayerPostsXpAndSeesTheBoardWithNamesOrIds) {
    auto ids = seed({{90, "Fast"}, {40, ""}});
    make_account();
    store().set_int("User", 1);
    store().set_int("XP", 55);
    open_hub();
    EXPECT_TRUE(active("loading"));
    EXPECT_FALSE(active("panel_name"));
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].rank, "۱");
    EXPECT_EQ(r[0].player, "Fast");
    EXPECT_EQ(r[0].value, "۹۰");
    EXPECT_EQ(r[1].player, net().player_id());  // no name yet: the player id
    EXPECT_EQ(r[1].value, "۵۵");
    EXPECT_EQ(r[2].rank, "۳");
    EXPECT_EQ(r[2].player, ids[1]);
    // The player's own row stands out; the board's title and header are Persian, its statistic
    // on the wire stays "best_time".
    EXPECT_FALSE(r[0].highlighted);
    EXPECT_TRUE(r[1].highlighted);
    EXPECT_FALSE(r[2].highlighted);
    EXPECT_EQ(text_of("title"), "امتیاز تجربه");
    EXPECT_EQ(text_of("header"), "امتیاز");
    // The loading panel goes three seconds after the refresh began.
    run_for(2.8);
    EXPECT_TRUE(active("loading"));
    run_for(0.4);
    EXPECT_FALSE(active("loading"));
}

TEST_F(Board, EmptyBoardShowsOneRowAndAtMostTwentyRowsShow) {
    make_account();
    store().set_int("User", 1);
    open_hub();
    auto* list = h->find("Score List")->get<ScoreList>();
    list->ShowLeaderboard("nobody_posts_this", "عنوان", "سرستون");
    frame();
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rank, "");
    EXPECT_EQ(r[0].player, list->emptyText) << "in the player column, which is wide enough";
    EXPECT_EQ(text_of("title"), "عنوان");
    EXPECT_EQ(text_of("header"), "سرستون");

    std::vector<std::pair<int, std::string>> many;
    for (int i = 0; i < 25; ++i) many.push_back({i, ""});
    seed(many);
    open_hub();
    EXPECT_EQ(rows().size(), 20u);
}

// Only boards the game posts to are shown: the XP board. The arrows step round them and show
// the board they land on at once, so with one board they stay on it.
TEST_F(Board, TheArrowsStepRoundTheBoardsShownAndRedrawAtOnce) {
    seed({{5, "Five"}});
    make_account();
    store().set_int("User", 1);
    open_hub();
    ASSERT_EQ(hub()->leaderboardInfo.size(), 1u);
    EXPECT_EQ(hub()->leaderboardInfo[0].statistic, "best_time");
    ASSERT_EQ(text_of("title"), "امتیاز تجربه");
    for (int i = 0; i < 2; ++i) {
        hub()->PrevLeaderboard();
        frame();
        EXPECT_EQ(hub()->currentLeaderboard, 0);
        hub()->NextLeaderboard();
        frame();
        EXPECT_EQ(hub()->currentLeaderboard, 0);
        EXPECT_EQ(text_of("title"), "امتیاز تجربه");
        EXPECT_EQ(rows().size(), 2u) << "redrawn, not emptied";
    }
}

// An offline board recovers in place: the retry signs in again (or reloads) without leaving.
TEST_F(Board, TheRetryButtonRecoversAFailedSignInOrLoadInPlace) {
    seed({{5, "Five"}});
    make_account();
    store().set_int("User", 1);
    proxy->add(zl::test::FaultRule().on("GetLeaderboard").answer(500));
    open_hub();
    EXPECT_TRUE(active("error_db"));
    EXPECT_TRUE(active("retry"));
    proxy->clear();
    hub()->Retry();
    frames(4);
    EXPECT_FALSE(active("error_db"));
    EXPECT_FALSE(active("retry"));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(Board, RowsFillAndTheirRightToLeftTextComesBackAfterHalfASecond) {
    seed({{5, "Five"}});
    make_account();
    store().set_int("User", 1);
    open_hub();
    auto* row = h->find("Score List")->children().at(0).get();
    auto* arabic = row->find_child("arabic")->get<zl::Text>();
    // The text is off right after the row is made and on again after 0.6 seconds, just past the
    // half second.
    EXPECT_FALSE(arabic->enabled());
    run_for(0.6);
    EXPECT_TRUE(arabic->enabled());
}

// LoadLeaderboards on its own: three answers in any order, one callback.
TEST_F(Board, ThreeBoardLoadCallsBackOnceWhateverTheOrder) {
    seed({{1, ""}}, "best_time");
    seed({{2, ""}}, "high_score");
    seed({{3, ""}}, "total_score");
    make_account();
    const std::vector<std::string> three = {"best_time", "high_score", "total_score"};
    struct Case {
        int delay_best, delay_high, delay_total;
        bool high_fails;
    } cases[] = {{0, 0, 0, false},    {120, 0, 60, false}, {0, 120, 60, false},
                 {60, 120, 0, false}, {120, 0, 60, true},  {0, 0, 120, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(
            fmt::format("{} {} {} {}", c.delay_best, c.delay_high, c.delay_total, c.high_fails));
        proxy->clear();
        proxy->add(zl::test::FaultRule()
                       .on("GetLeaderboard")
                       .matching("best_time")
                       .after_ms(c.delay_best));
        proxy->add(zl::test::FaultRule()
                       .on("GetLeaderboard")
                       .matching("high_score")
                       .with(c.high_fails ? zl::test::Fault::Status : zl::test::Fault::Pass)
                       .after_ms(c.delay_high));
        proxy->add(zl::test::FaultRule()
                       .on("GetLeaderboard")
                       .matching("total_score")
                       .after_ms(c.delay_total));
        int ok = 0, failed = 0;
        PlayfabManager::LoadLeaderboards(
            world(), three, [&] { ++ok; }, [&] { ++failed; });
        EXPECT_TRUE(PlayfabManager::LeaderboardData.empty());
        ASSERT_TRUE(wall_until([&] { return ok + failed > 0; }, 5));
        wall_until([] { return false; }, 0.25);  // nothing more comes
        EXPECT_EQ(ok, c.high_fails ? 0 : 1);
        EXPECT_EQ(failed, c.high_fails ? 1 : 0);
        EXPECT_EQ(PlayfabManager::GetLeaderboard("total_score").at(0).StatValue, 3);
        EXPECT_EQ(PlayfabManager::GetLeaderboard("high_score").empty(), c.high_fails);
    }
    // A load started while another waits: only the newer one answers, once.
    proxy->clear();
    proxy->add(zl::test::FaultRule().on("GetLeaderboard").after_ms(200));
    int first = 0, second = 0;
    PlayfabManager::LoadLeaderboards(
        world(), three, [&] { ++first; }, [&] { ++first; });
    frame();
    proxy->clear();
    PlayfabManager::LoadLeaderboards(
        world(), three, [&] { ++second; }, [&] { ++second; });
    ASSERT_TRUE(wall_until([&] { return second > 0; }, 5));
    wall_until([] { return false; }, 0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(PlayfabManager::leaderboardSuccessCount, 3);
    // No boards: done at once, nothing asked.
    const int asked = proxy->seen("GetLeaderboard");
    int none = 0;
    PlayfabManager::LoadLeaderboards(
        world(), {}, [&] { ++none; }, nullptr);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(proxy->seen("GetLeaderboard"), asked);
}

// Beside the XP board, every open score level has a best-time board ("time_score_<n>"): the
// finished run posts minus its milliseconds, the server keeps each player's fastest, and the hub
// shows the fastest first as seconds under a Persian title. Nothing is posted for a level that
// has no board or a time that is no time.
TEST_F(Board, EachOpenLevelHasABestTimeBoardFastestFirstInSeconds) {
    seed({{-42150, "Fast"}, {-50004, ""}}, "time_score_2");
    make_account();
    store().set_int("User", 1);
    store().set_int("score_level", 2);
    const int posts = proxy->seen("UpdatePlayerStatistics");
    for (auto [level, seconds] : {std::pair{0, 40.0f},
                                  {21, 40.0f},
                                  {2, -1.0f},
                                  {2, 0.0f},
                                  {2, std::numeric_limits<float>::quiet_NaN()}})
        PlayfabManager::PostLevelTime(world(), level, seconds);
    frames(2);
    EXPECT_EQ(proxy->seen("UpdatePlayerStatistics"), posts);
    PlayfabManager::PostLevelTime(world(), 2, 47.0f);
    frames(2);
    PlayfabManager::PostLevelTime(world(), 2, 49.5f);  // slower: the board keeps 47
    frames(2);
    EXPECT_EQ(proxy->seen("UpdatePlayerStatistics"), posts + 2);

    open_hub();
    std::vector<std::string> stats;
    for (auto& b : hub()->leaderboardInfo) stats.push_back(b.statistic);
    EXPECT_EQ(stats, (std::vector<std::string>{"best_time", "time_score_1", "time_score_2"}));
    hub()->PrevLeaderboard();
    frame();
    EXPECT_EQ(text_of("title"), "رکورد مرحله ۲");
    EXPECT_EQ(text_of("header"), "ثانیه");
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].player, "Fast");
    EXPECT_EQ(r[0].value, "۴۲٫۱۵");
    EXPECT_EQ(r[1].player, net().player_id());
    EXPECT_EQ(r[1].value, "۴۷٫۰۰");
    EXPECT_TRUE(r[1].highlighted);
    EXPECT_EQ(r[2].value, "۵۰٫۰۰");
    hub()->PrevLeaderboard();
    frame();
    EXPECT_EQ(text_of("title"), "رکورد مرحله ۱");
    EXPECT_EQ(rows().size(), 1u) << "an empty board says so";
    hub()->NextLeaderboard();
    hub()->NextLeaderboard();
    frame();
    EXPECT_EQ(text_of("title"), "امتیاز تجربه") << "round to the XP board";
}

TEST_F(Board, OneBoardFailingShowsTheDatabasePanelAndDrawsNoBoard) {
    seed({{5, "Five"}});
    make_account();
    store().set_int("User", 1);
    store().set_int("score_level", 1);  // two boards: the XP board and level 1's times
    proxy->add(zl::test::FaultRule().on("GetLeaderboard").matching("time_score_1").answer(500));
    open_hub();
    EXPECT_TRUE(active("error_db"));
    EXPECT_TRUE(rows().empty());
}

// Every character the field keeps is one the UI font draws, and a refused one (an emoji, a
// letter past the limit) is said; a change of the text takes the old message away; the caret
// follows the text while the field has the focus.
TEST_F(Board, TheNameFieldKeepsWhatItDrawsSaysWhatItRefusesAndDropsOldMessages) {
    make_account();
    open_hub();
    ASSERT_TRUE(active("panel_name"));
    auto* in = h->find("input")->get<zl::InputField>();
    type_name("");
    name_field()->UpdateNamePlayer();
    frame();
    EXPECT_TRUE(active("massage")) << "an empty name is asked for";
    type_name("ab");
    EXPECT_FALSE(active("massage")) << "the old message goes with the change";
    EXPECT_FALSE(active("refused"));
    type_name(
        "ab\xF0\x9F\x98\x80"
        "c");  // an emoji between Latin letters
    EXPECT_EQ(in->text, "abc");
    EXPECT_TRUE(active("refused"));
    type_name("abcd");
    EXPECT_FALSE(active("refused"));
    type_name("علیرضاحسین");  // 10 letters: the field is full, and says so
    EXPECT_EQ(zl::text::utf8_length(in->text), size_t(PlayfabDisplayName::kTypedLimit));
    EXPECT_TRUE(active("refused"));
    auto* shown = h->find("shown")->get<zl::Text>();
    in->focused = true;
    frame();
    EXPECT_EQ(shown->text, in->text + std::string(PlayfabDisplayName::kCaret));
    in->focused = false;
    frame();
    EXPECT_EQ(shown->text, in->text);
}

TEST_F(Board, RegistrationTakesNamesOfThreeToTwentyFiveCharacters) {
    seed({{70, "Taken"}});
    // Lengths on both sides of each limit: 2 and 3, 25 and 26. "taken" has a valid length but
    // clashes with the seeded "Taken", so there the refusal comes from the server.
    struct Case {
        std::string name;
        bool registers;
        const char* panel;  // shown instead when it does not
    } cases[] = {
        {"", false, "massage"},
        {"ab", false, "massage"},
        {"abc", true, nullptr},
        {std::string(25, 'n'), true, nullptr},
        {std::string(26, 'n'), false, "massage"},
        {"taken", false, "massage"},  // names are unique whatever their case
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh profile for each case, since a registered one would not be shown the name panel
        // again. The world is made after the switch, so it belongs to the new profile.
        use_profile(fmt::format("reg-{}", n++));
        make_world();
        make_account();
        store().set_int("XP", 12);
        open_hub();
        ASSERT_TRUE(active("panel_name"));
        // The proxy's count runs on through the cases, so the difference is compared and not the
        // total.
        int sent = proxy->seen("UpdateUserTitleDisplayName");
        type_name(c.name);
        name_field()->UpdateNamePlayer();
        frames(4);
        EXPECT_EQ(store().has("User"), c.registers);
        EXPECT_EQ(active("panel_name"), !c.registers);
        if (c.panel) {
            EXPECT_TRUE(active(c.panel));
            EXPECT_FALSE(active("registering"));
        }
        // A name of wrong length is turned down without a request. "ab" sends none, while "taken"
        // sends one and is refused.
        bool asked_server = c.name.size() >= 3 && c.name.size() <= 25;
        EXPECT_EQ(proxy->seen("UpdateUserTitleDisplayName") - sent, asked_server ? 1 : 0);
        if (c.registers) {
            auto r = rows();
            // Players from earlier cases stay on the server, so the own row is searched for by
            // name and not expected at a fixed place.
            auto mine =
                std::find_if(r.begin(), r.end(), [&](auto& row) { return row.player == c.name; });
            ASSERT_NE(mine, r.end());
            EXPECT_EQ(mine->value, "۱۲");
        }
    }
}

TEST_F(Board, TypingIsHeldToTenCharacters) {
    make_account();
    open_hub();
    auto* input = h->find("input")->get<zl::InputField>();
    frame();
    // Goes in as typed text, unlike the assignment in type_name, so the limit applies: of 16
    // letters the first ten remain.
    input->insert("abcdefghijklmnop");
    frame();
    EXPECT_EQ(name_field()->textname, "abcdefghij");
}

TEST_F(Board, SignInFailureShowsItsPanelAndRegistrationThenShowsOffline) {
    make_account();
    // Added after the account is made, so the profile scene signs in normally and the hub's
    // sign-in is the one that fails.
    proxy->add(zl::test::FaultRule().on("LoginWithAndroidDeviceID").answer(500));
    open_hub();
    EXPECT_TRUE(active("error_login"));
    EXPECT_FALSE(active("loading"));
    EXPECT_TRUE(SampleManager::isDisconnect);
    type_name("Rider");
    name_field()->UpdateNamePlayer();
    frames(2);
    EXPECT_TRUE(active("offline"));
    // While offline the name is not sent, and the player stays unregistered, so the name can be
    // given on a later visit.
    EXPECT_EQ(proxy->seen("UpdateUserTitleDisplayName"), 0);
    EXPECT_FALSE(store().has("User"));
}

TEST_F(Board, LeavingTheHubSignsOutSoTheNextVisitSignsInAgain) {
    make_account();
    store().set_int("User", 1);
    open_hub();
    ASSERT_TRUE(PlayfabManager::IsLoggedIn);
    int logins = proxy->seen("LoginWithAndroidDeviceID");
    // No frame is stepped in this scene, so its own sign-in is not sent. The login counted below
    // is the hub's alone.
    ASSERT_TRUE(h->load("profile"));
    EXPECT_FALSE(PlayfabManager::IsLoggedIn);
    open_hub();
    EXPECT_EQ(proxy->seen("LoginWithAndroidDeviceID"), logins + 1);
}

TEST_F(Board, TwoProfilesSeeEachOther) {
    const char* names[] = {"First", "Second"};
    for (int i = 0; i < 2; ++i) {
        use_profile(fmt::format("player-{}", i));
        make_world();
        make_account();
        // Scores of 10 and 20, so the profile that joins last is listed first. The rows are read
        // in the second profile's hub, which shows that the first one's entry came from the
        // server.
        store().set_int("XP", 10 * (i + 1));
        open_hub();
        type_name(names[i]);
        name_field()->UpdateNamePlayer();
        frames(4);
    }
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].player, "Second");
    EXPECT_EQ(r[1].player, "First");
}

}  // namespace
}  // namespace zulan::test
