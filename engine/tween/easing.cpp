/*
 * Maps an elapsed fraction to an eased one with closed formulas, plus a key table for the punch
 * swing. ease clamps its input and picks the formula by enum value; the bounce curves share one
 * helper, and punch interpolates between its keys. Back, elastic and punch curves leave the 0 to 1
 * range on the way, so callers must not assume a bounded result. Nothing here keeps state.
 */
#include "engine/tween/easing.hpp"

#include <cmath>

#include "engine/core/math.hpp"

namespace zl {

namespace {

// Overshoot of the back curves: about 10% past the target (Penner's constant).
constexpr float kBack = 1.70158f;
// About 2.595. The in-out curve squeezes each half into half the height, so it needs a larger
// constant for a similar overshoot.
constexpr float kBackInOut = kBack * 1.525f;
// Period of the elastic curves: a third of the duration (in/out), 4.5ths for in-out.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

// Four parabolas that meet at 1, with low points 0.75, 0.9375 and 0.984375 between the hits. At t
// = 1 / 2.75 the first gives 7.5625 / 7.5625 = 1, and the second starts from 0.25 + 0.75 = 1.
float out_bounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// A time and the value there. Times in the table must strictly increase from 0 to 1, since
// punch_curve divides by the gap between neighbours and takes the first key not before t.
struct Key {
    float t, v;
};
// The swing: the target reached at about a ninth of the way, then shrinking overshoots.
constexpr Key kPunch[] = {
    {0.0f, 0.0f},
    {0.112586f, 0.9976035f},
    {0.3120486f, -0.1720615f},
    {0.4316337f, 0.07030682f},
    {0.5524869f, -0.03141804f},
    {0.6549395f, 0.003909959f},
    {0.770987f, -0.009817753f},
    {0.8838775f, 0.001939224f},
    {1.0f, 0.0f},
};

}  // namespace

float punch_curve(float t) {
    // NaN is caught first, since it fails ordered comparisons and would carry through the
    // arithmetic.
    t = std::isnan(t) ? 0.0f : clamp01(t);
    constexpr size_t n = sizeof(kPunch) / sizeof(kPunch[0]);
    for (size_t i = 1; i < n; ++i) {
        if (t > kPunch[i].t) continue;
        const Key& a = kPunch[i - 1];
        const Key& b = kPunch[i];
        // Position within the segment, 0 to 1. Halfway to the second key s = 0.5 gives h = 0.25 *
        // 2 = 0.5, so the value is about 0.499.
        float s = (t - a.t) / (b.t - a.t);
        // Cubic Hermite with zero tangents at both keys: smooth through every key.
        float h = s * s * (3 - 2 * s);
        return a.v + (b.v - a.v) * h;
    }
    return kPunch[n - 1].v;
}

float ease(Ease e, float t) {
    t = std::isnan(t) ? 0.0f : clamp01(t);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            // Out curves are the in curves turned around: 1 - in(1 - t).
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // Each half covers half the range, and they meet at 0.5: t = 0.25 gives 0.125 and t =
            // 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InElastic:
            // The ends are returned exactly because the formula misses them slightly: at t = 0 it
            // gives about -0.0005.
            if (t == 0 || t == 1) return t;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
        case Ease::InOutElastic:
            if (t == 0 || t == 1) return t;
            if (t < 0.5f)
                return -(std::pow(2.0f, 20 * t - 10) *
                         std::sin((20 * t - 11.125f) * kElasticInOut)) /
                       2;
            return std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut) / 2 +
                   1;
        case Ease::InBack:
            // Dips to about -0.1 near t = 0.42 before rising to 1.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack:
            if (t < 0.5f)
                return (std::pow(2 * t, 2.0f) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2;
            return (std::pow(2 * t - 2, 2.0f) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) /
                   2;
        case Ease::InBounce:
            return 1 - out_bounce(1 - t);
        case Ease::OutBounce:
            return out_bounce(t);
        case Ease::InOutBounce:
            // Plays the in bounce at double speed, then the out bounce. At t = 0.25,
            // out_bounce(0.5) is 0.765625, so the result is about 0.117.
            return t < 0.5f ? (1 - out_bounce(1 - 2 * t)) / 2 : (1 + out_bounce(2 * t - 1)) / 2;
        case Ease::Punch:
            return punch_curve(t);
    }
    return t;  // a value outside the table eases linearly
}

// Searches the name table in order; the returned text is a literal that must not be freed. A new
// curve needs an entry there and a case in ease, or it reads as "?" and runs linearly.
const char* ease_name(Ease e) {
    for (auto& [v, n] : EnumNames<Ease>::names)
        if (v == e) return n;
    return "?";
}

}  // namespace zl
