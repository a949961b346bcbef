#include "server/boards.hpp"

#include "server/db.hpp"

namespace zs {

void Boards::catch_up(Db& db) {
    std::lock_guard one(catch_up_mutex_);
    Stmt changed(db,
                 "SELECT s.name, s.value, s.updated, p.rowid, s.seq FROM statistics s "
                 "JOIN players p ON p.id = s.player_id WHERE s.seq > ? ORDER BY s.seq");
    changed.bind(1, seen_);
    if (!changed.step()) return;
    std::unique_lock lock(mutex_);
    do {
        apply_locked(changed.text_at(0), changed.int_at(3), changed.int_at(1), changed.int_at(2));
        seen_ = std::max(seen_, changed.int_at(4));
    } while (changed.step());
}

void Boards::apply(const std::string& name, int64_t player, int64_t value, int64_t updated) {
    std::unique_lock lock(mutex_);
    apply_locked(name, player, value, updated);
}

void Boards::apply_locked(const std::string& name, int64_t player, int64_t value, int64_t updated) {
    Board& b = boards_[name];
    Key key{-value, updated, player};
    auto [it, fresh] = b.at.try_emplace(player, key);
    if (!fresh) {
        if (it->second == key) return;
        b.tree.erase(it->second);
        it->second = key;
    }
    b.tree.insert(key);
}

std::vector<BoardEntry> Boards::page(const std::string& name, size_t start, size_t count) const {
    std::vector<BoardEntry> out;
    std::shared_lock lock(mutex_);
    auto b = boards_.find(name);
    if (b == boards_.end() || start >= b->second.tree.size()) return out;
    const Tree& t = b->second.tree;
    for (auto it = t.find_by_order(start); it != t.end() && out.size() < count; ++it)
        out.push_back({-std::get<0>(*it), std::get<1>(*it), std::get<2>(*it)});
    return out;
}

size_t Boards::size(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto b = boards_.find(name);
    return b == boards_.end() ? 0 : b->second.tree.size();
}

}  // namespace zs
