/*
 * Runs the leaderboard tab from sign-in to the visible board. Waking builds the board list from
 * the saved level, and starting shows the first panel and signs in if needed. A successful sign-in
 * leads to a refresh, which posts the XP total, loads the boards a frame later and hands the
 * current one to the ScoreList. Failures show an error line with the retry button, and Retry picks
 * up at sign-in or at loading, depending on PlayfabManager's shared IsLoggedIn.
 */
#include "game/online/SampleManager.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "game/online/PlayfabManager.hpp"
#include "game/online/ScoreList.hpp"

namespace zulan {

namespace {
// A reference that yields no object is skipped, so a panel may be left unset.
void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}
}  // namespace

// The clamp covers odd saved values: 3 gives four boards (XP and levels 1 to 3), while 0 or a
// negative number gives the XP board alone.
std::vector<BoardInfo> SampleManager::boards_for(int levels) {
    std::vector<BoardInfo> out = {{PlayfabManager::XpStatistic, "امتیاز تجربه", "امتیاز"}};
    levels = std::clamp(levels, 0, PlayfabManager::ScoreLevels);
    for (int n = 1; n <= levels; ++n)
        out.push_back({PlayfabManager::LevelTimeStatistic(n), "رکورد مرحله " + zl::fa_number(n),
                       "ثانیه", true});
    return out;
}

void SampleManager::awake() {
    leaderboardInfo = boards_for(world().store().get_int("score_level"));
}

// Without a saved "User" the name panel takes the place of the loading panel. Sign-in goes ahead
// either way, but RefreshLeaderboards then stops until a name exists.
void SampleManager::start() {
    if (world().store().has("User"))
        show(loading, true);
    else
        show(Panel_displayname, true);
    show(retry, false);
    for (auto& a : arrows) show(a, leaderboardInfo.size() > 1);
    if (!PlayfabManager::IsLoggedIn) sign_in();
}

void SampleManager::sign_in() {
    // The answer may come after this component is gone, so the callbacks hold a reference and test
    // it. isDisconnect is static and is updated regardless.
    auto self = ref<SampleManager>();
    PlayfabManager::Login(
        world(),
        [self](const nlohmann::json&) {
            isDisconnect = false;
            if (auto* me = self.get()) me->RefreshLeaderboards();
        },
        [self](const zl::net::PlayFabError&) {
            isDisconnect = true;
            if (auto* me = self.get()) me->failed(me->error_massage);
        });
}

void SampleManager::failed(const zl::Ref<zl::GameObject>& line) {
    show(line, true);
    show(loading, false);
    show(retry, true);
}

// Both error lines are hidden because either may be showing. The loading panel returns only for a
// registered player, as in start.
void SampleManager::Retry() {
    show(error_massage, false);
    show(error_database, false);
    show(retry, false);
    if (world().store().has("User")) show(loading, true);
    if (!PlayfabManager::IsLoggedIn)
        sign_in();
    else
        RefreshLeaderboards();
}

void SampleManager::on_disable() {
    PlayfabManager::IsLoggedIn = false;
}

void SampleManager::RefreshLeaderboards() {
    if (!world().store().has("User")) return;
    PostBestTime();
    start_routine(refresh(), "refresh");
}

zl::Routine SampleManager::refresh() {
    // The board names are collected after this wait, so the request uses the list as it stands on
    // the next frame.
    co_await zl::next_frame();
    auto self = ref<SampleManager>();
    std::vector<std::string> boards;
    for (const auto& b : leaderboardInfo) boards.push_back(b.statistic);
    PlayfabManager::LoadLeaderboards(
        world(), boards,
        [self] {
            if (auto* me = self.get()) me->show_current();
        },
        [self] {
            if (auto* me = self.get()) me->failed(me->error_database);
        });
    start_routine(hide_loading_later(), "hide_loading_later");
}

zl::Routine SampleManager::hide_loading_later() {
    co_await zl::wait(3);
    show(loading, false);
}

void SampleManager::PostBestTime() {
    PlayfabManager::UpdateStatistic(world(), PlayfabManager::XpStatistic,
                                    world().store().get_int("XP"));
}

void SampleManager::show_current() {
    auto* o = world().find("Score List");
    auto* list = o ? o->get<ScoreList>() : nullptr;
    if (!list) return;
    // currentLeaderboard is a described field and may be out of range. The upper bound can't go
    // below 0 while the list comes from boards_for, which puts the XP board in every list.
    int row = std::clamp(currentLeaderboard, 0, int(leaderboardInfo.size()) - 1);
    const auto& b = leaderboardInfo[size_t(row)];
    list->ShowLeaderboard(b.statistic, b.title, b.value_header,
                          b.time ? ScoreList::Values::Time : ScoreList::Values::Points);
}

// Wraps at the end: with 4 boards, 3 becomes (3 + 1) % 4 = 0. The rows come from the last load;
// nothing is requested.
void SampleManager::NextLeaderboard() {
    const int n = int(leaderboardInfo.size());
    currentLeaderboard = (std::clamp(currentLeaderboard, 0, n - 1) + 1) % n;
    show_current();
}

void SampleManager::PrevLeaderboard() {
    const int n = int(leaderboardInfo.size());
    // Adding n before the remainder keeps it from going negative: with 4 boards, 0 becomes (0 + 4
    // - 1) % 4 = 3.
    currentLeaderboard = (std::clamp(currentLeaderboard, 0, n - 1) + n - 1) % n;
    show_current();
}

void SampleManager::describe(zl::Describe<SampleManager>& d) {
    d.field("Panel_displayname", &SampleManager::Panel_displayname)
        .field("loading", &SampleManager::loading)
        .field("error_massage", &SampleManager::error_massage)
        .field("error_database", &SampleManager::error_database)
        .field("retry", &SampleManager::retry)
        .field("arrows", &SampleManager::arrows)
        .field("currentLeaderboard", &SampleManager::currentLeaderboard)
        .handler("RefreshLeaderboards", &SampleManager::RefreshLeaderboards)
        .handler("NextLeaderboard", &SampleManager::NextLeaderboard)
        .handler("PrevLeaderboard", &SampleManager::PrevLeaderboard)
        .handler("Retry", &SampleManager::Retry);
}

}  // namespace zulan
