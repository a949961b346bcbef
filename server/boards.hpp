#pragma once
// Every leaderboard in memory as an order-statistics tree (GCC's policy-based red-black tree with
// subtree sizes): the row at any position is found in O(log n), so a page deep in a board of a
// million players costs what the first page costs. The order is the board's: value high to low,
// then the earlier update first, then the player's row number. The database stays the record;
// the trees are filled from it when the server starts and follow every committed change.
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace zs {

struct BoardEntry {
    int64_t value = 0;
    int64_t updated = 0;
    int64_t player = 0;  // the player's row number
};

struct BoardChange {
    std::string name;
    int64_t player = 0;
    bool had = false;  // the player had a value before
    int64_t old_value = 0, old_updated = 0;
    int64_t value = 0, updated = 0;
    bool removed = false;  // the player leaves the board (a level's new season)
};

class Boards {
  public:
    void apply(const BoardChange& c);
    // Up to `count` entries from 0-based `start`.
    std::vector<BoardEntry> page(const std::string& name, size_t start, size_t count) const;
    size_t size(const std::string& name) const;

  private:
    using Key = std::tuple<int64_t, int64_t, int64_t>;  // -value, updated, player
    using Tree =
        __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                         __gnu_pbds::tree_order_statistics_node_update>;
    mutable std::shared_mutex mutex_;
    std::map<std::string, Tree> trees_;
};

}  // namespace zs
