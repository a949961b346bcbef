#pragma once
// The one seeded random generator of the game. Same seed, same draws, on every platform: the
// generator and the range reductions are our own, not the standard library's distributions.
#include <cstdint>
#include <span>
#include <vector>

namespace zl {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t next_u64();
    // Integer from a to b, both ends included (a > b swaps them).
    int range(int a, int b);
    // Float from a to b, both ends included.
    float range(float a, float b);
    float value();  // 0..1 inclusive

    template <class T>
    const T& pick(std::span<const T> items) {
        return items[static_cast<size_t>(range(0, int(items.size()) - 1))];
    }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return pick(std::span<const T>(items));
    }

  private:
    uint64_t seed_ = 1;
    uint64_t s_[4]{};
};

}  // namespace zl
