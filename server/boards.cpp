/*
 * Keeps ranked boards in memory in step with the statistics table and answers page and size reads
 * from them. catch_up fetches rows whose change number is above seen_ and hands each to
 * apply_locked or remove_locked, while apply enters a single row directly. mutex_ guards boards_
 * and players_, shared for reads and exclusive for changes; catch_up_mutex_ lets one catch-up run
 * at a time and is taken before mutex_.
 */
#include "server/boards.hpp"

#include "server/db.hpp"

#include <algorithm>

namespace zs {

namespace {

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void Boards::catch_up(Db& db, std::chrono::milliseconds max_age) {
    // With a max_age of 200 ms and a catch-up begun 150 ms ago, last_started_ lies after asked and
    // the call returns at once.
    int64_t asked =
        steady_ns() - std::chrono::duration_cast<std::chrono::nanoseconds>(max_age).count();
    // One that began after this was asked saw everything committed before it: enough. With an
    // age allowed, one in flight is not waited for either; without, it is (its changes are on
    // the boards once it lets go of the mutex).
    if (max_age.count() > 0 && last_started_ > asked) return;
    std::lock_guard one(catch_up_mutex_);
    // Asked again under the mutex: a call made at 100 that waited out a catch-up begun at 90 may
    // find another begun at 110, which covers it.
    if (last_started_ > asked) return;
    // Stamped before the query runs, since a commit that lands after the query is not in its rows.
    last_started_ = steady_ns();
    Stmt changed(db,
                 "SELECT s.name, s.value, s.updated, p.rowid, s.seq, p.id, p.display_name, s.gone "
                 "FROM statistics s JOIN players p ON p.id = s.player_id WHERE s.seq > ? "
                 "ORDER BY s.seq");
    changed.bind(1, seen_);
    if (!changed.step()) return;
    std::unique_lock lock(mutex_);
    do {
        seen_ = std::max(seen_, changed.int_at(4));
        if (changed.int_at(7) != 0) {
            // In a do-while, continue still evaluates the condition, so the next row is fetched.
            remove_locked(changed.text_at(0), changed.int_at(3));
            continue;
        }
        apply_locked(changed.text_at(0), changed.int_at(3), changed.int_at(1), changed.int_at(2),
                     changed.text_at(5),
                     changed.null_at(6) ? std::nullopt : std::optional(changed.text_at(6)));
    } while (changed.step());
}

void Boards::apply(const std::string& name, int64_t player, int64_t value, int64_t updated,
                   const std::string& id, std::optional<std::string> shown) {
    std::unique_lock lock(mutex_);
    apply_locked(name, player, value, updated, id, std::move(shown));
}

void Boards::apply_locked(const std::string& name, int64_t player, int64_t value, int64_t updated,
                          const std::string& id, std::optional<std::string> shown) {
    Who& who = players_[player];
    who.id_size = uint8_t(std::min(id.size(), who.id.size()));
    std::copy_n(id.begin(), who.id_size, who.id.begin());
    who.named = shown.has_value();
    who.name = shown ? std::move(*shown) : std::string();
    Board& b = boards_[name];
    // The tree sorts ascending, so the value is negated: 500 becomes -500 and comes before 300,
    // which becomes -300.
    Key key{-value, updated, player};
    auto [it, fresh] = b.at.try_emplace(player, key);
    if (!fresh) {
        if (it->second == key) return;
        // The tree finds a row by its whole key, so the old key must be erased before it is
        // overwritten.
        b.tree.erase(it->second);
        it->second = key;
    }
    b.tree.insert(key);
}

void Boards::remove_locked(const std::string& name, int64_t player) {
    auto b = boards_.find(name);
    if (b == boards_.end()) return;
    auto it = b->second.at.find(player);
    if (it == b->second.at.end()) return;
    // Only the place goes; the entry in players_ stays, as other boards may list the same player.
    b->second.tree.erase(it->second);
    b->second.at.erase(it);
}

std::vector<BoardEntry> Boards::page(const std::string& name, size_t start, size_t count) const {
    std::vector<BoardEntry> out;
    std::shared_lock lock(mutex_);
    auto b = boards_.find(name);
    if (b == boards_.end() || start >= b->second.tree.size()) return out;
    const Tree& t = b->second.tree;
    for (auto it = t.find_by_order(start); it != t.end() && out.size() < count; ++it) {
        BoardEntry e{-std::get<0>(*it), std::get<1>(*it), std::get<2>(*it), {}, std::nullopt};
        auto who = players_.find(e.player);
        if (who != players_.end()) {
            e.id.assign(who->second.id.data(), who->second.id_size);
            if (who->second.named) e.name = who->second.name;
        }
        out.push_back(std::move(e));
    }
    return out;
}

size_t Boards::size(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto b = boards_.find(name);
    return b == boards_.end() ? 0 : b->second.tree.size();
}

}  // namespace zs
