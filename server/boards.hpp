#pragma once
// Every leaderboard in memory as an order-statistics tree (GCC's policy-based red-black tree with
// subtree sizes): the row at any position is found in O(log n), so a page deep in a board of a
// million players costs what the first page costs. The order is the board's: value high to low,
// then the earlier update first, then the player's row number.
//
// The database stays the record. Each statistic row carries a change number (seq) that only
// grows, in commit order (a group's statistics are numbered from one counter row, locked from
// just before the group commits, Backend::write_loop);
// catch_up() reads the rows changed since the last number it saw and moves them on their
// boards. So every server process on one database keeps its own trees: its own commits are on
// them at once (the writer catches up after each), other processes' within a moment
// (Backend::refresh_loop).
// A row marked gone (a level's new season, server/runs.cpp) takes its player off that board.
// The players' ids and names come with them (a new name renumbers its player's statistics), so
// a page is answered from memory alone.
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace zs {

class Db;

struct BoardEntry {
    int64_t value = 0;
    int64_t updated = 0;
    int64_t player = 0;  // the player's row number
    std::string id;      // the player's PlayFabId
    std::optional<std::string> name;
};

class Boards {
  public:
    // Moves every statistic changed since the last catch-up onto its board; with `max_age`, only
    // when the last catch-up began longer ago than that.
    void catch_up(Db& db, std::chrono::milliseconds max_age = std::chrono::milliseconds(0));
    // Sets a player's place on a board (a new value, or the first one) and who the player is.
    void apply(const std::string& name, int64_t player, int64_t value, int64_t updated,
               const std::string& id, std::optional<std::string> shown);
    // Up to `count` entries from 0-based `start`.
    std::vector<BoardEntry> page(const std::string& name, size_t start, size_t count) const;
    size_t size(const std::string& name) const;

  private:
    using Key = std::tuple<int64_t, int64_t, int64_t>;  // -value, updated, player
    using Tree =
        __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                         __gnu_pbds::tree_order_statistics_node_update>;
    struct Board {
        Tree tree;
        std::unordered_map<int64_t, Key> at;  // each player's key in the tree
    };
    void apply_locked(const std::string& name, int64_t player, int64_t value, int64_t updated,
                      const std::string& id, std::optional<std::string> shown);
    void remove_locked(const std::string& name, int64_t player);
    struct Who {
        std::array<char, 16> id{};  // PlayFabIds are 16 characters
        uint8_t id_size = 0;
        bool named = false;
        std::string name;
    };

    mutable std::shared_mutex mutex_;
    std::map<std::string, Board> boards_;
    std::unordered_map<int64_t, Who> players_;
    std::mutex catch_up_mutex_;
    int64_t seen_ = 0;  // the highest change number on the boards
    // When the last catch-up began (steady clock, nanoseconds): a board read that finds it
    // recent enough goes on without waiting for one in flight.
    std::atomic<int64_t> last_started_{INT64_MIN};
};

}  // namespace zs
