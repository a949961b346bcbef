#include "server/boards.hpp"

#include <mutex>

namespace zs {

void Boards::apply(const BoardChange& c) {
    std::unique_lock lock(mutex_);
    Tree& t = trees_[c.name];
    if (c.had) t.erase(Key{-c.old_value, c.old_updated, c.player});
    if (!c.removed) t.insert(Key{-c.value, c.updated, c.player});
}

std::vector<BoardEntry> Boards::page(const std::string& name, size_t start, size_t count) const {
    std::vector<BoardEntry> out;
    std::shared_lock lock(mutex_);
    auto t = trees_.find(name);
    if (t == trees_.end() || start >= t->second.size()) return out;
    for (auto it = t->second.find_by_order(start); it != t->second.end() && out.size() < count;
         ++it)
        out.push_back({-std::get<0>(*it), std::get<1>(*it), std::get<2>(*it)});
    return out;
}

size_t Boards::size(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto t = trees_.find(name);
    return t == trees_.end() ? 0 : t->second.size();
}

}  // namespace zs
