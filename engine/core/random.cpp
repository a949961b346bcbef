/*
 * Turns a 64-bit seed into a repeatable stream of draws: reseed fills the four state words,
 * next_u64 steps them, and value and both range methods reduce its output. They share one stream,
 * so the order of calls decides what each caller gets.
 */
#include "engine/core/random.hpp"

#include <utility>

namespace zl {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

// xoshiro256**
uint64_t Random::next_u64() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    // Widened to 64 bits so that extreme ints cannot overflow. For a = -2 and b = 3 the span is 6;
    // it is at least 1, so the modulo never divides by zero.
    uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = next_u64();
    while (r >= limit);
    return int(int64_t(a) + int64_t(r % span));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps reaches both 0 and 1.
    return float(next_u64() >> 40) / float((1u << 24) - 1);
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

}  // namespace zl
