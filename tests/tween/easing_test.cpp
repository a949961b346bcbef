// Easing curves at their key points, and the punch swing through its listed keys.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/tween/easing.hpp"

using namespace zl;

namespace {

struct Point {
    Ease e;
    float t, expect;
};

TEST(Easing, KnownValues) {
    const Point table[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::Punch, 0.5f, punch_curve(0.5f)},
    };
    for (const Point& p : table)
        EXPECT_NEAR(ease(p.e, p.t), p.expect, 1e-5f) << ease_name(p.e) << " at " << p.t;
}

TEST(Easing, EveryCurveRunsFromZeroToOneAndClampsOutside) {
    for (auto& [e, name] : EnumNames<Ease>::names) {
        float end = e == Ease::Punch ? 0.0f : 1.0f;
        EXPECT_NEAR(ease(e, 0), 0, 1e-6f) << name;
        EXPECT_NEAR(ease(e, 1), end, 1e-6f) << name;
        EXPECT_NEAR(ease(e, -3), 0, 1e-6f) << name;
        EXPECT_NEAR(ease(e, 7), end, 1e-6f) << name;
        EXPECT_NEAR(ease(e, NAN), 0, 1e-6f) << name;
    }
    // A value outside the table (a corrupt save, say) eases linearly instead of failing.
    EXPECT_FLOAT_EQ(ease(static_cast<Ease>(999), 0.3f), 0.3f);
}

TEST(Easing, OvershootingCurvesLeaveTheRange) {
    // The back and elastic curves are meant to pass the target; a clamp there would flatten them.
    float max_out_back = 0, min_in_back = 0, max_out_elastic = 0;
    for (int i = 0; i <= 100; ++i) {
        float t = i / 100.0f;
        max_out_back = std::max(max_out_back, ease(Ease::OutBack, t));
        min_in_back = std::min(min_in_back, ease(Ease::InBack, t));
        max_out_elastic = std::max(max_out_elastic, ease(Ease::OutElastic, t));
    }
    EXPECT_NEAR(max_out_back, 1.1f, 0.005f);
    EXPECT_NEAR(min_in_back, -0.1f, 0.005f);
    EXPECT_GT(max_out_elastic, 1.3f);
}

TEST(Easing, PunchPassesThroughItsKeysAndIsSmooth) {
    const float keys[][2] = {
        {0, 0},
        {0.112586f, 0.9976035f},
        {0.3120486f, -0.1720615f},
        {0.4316337f, 0.07030682f},
        {0.5524869f, -0.03141804f},
        {0.6549395f, 0.003909959f},
        {0.770987f, -0.009817753f},
        {0.8838775f, 0.001939224f},
        {1, 0},
    };
    for (auto& k : keys) EXPECT_NEAR(ease(Ease::Punch, k[0]), k[1], 1e-6f) << "t=" << k[0];

    // Smooth: no jump anywhere and no kink at a key (slopes either side agree).
    const float h = 1e-3f;
    for (int i = 1; i < 1000; ++i) {
        float t = i / 1000.0f;
        EXPECT_LT(std::abs(punch_curve(t) - punch_curve(t - h)), 0.02f) << "t=" << t;
    }
    for (auto& k : keys) {
        if (k[0] == 0 || k[0] == 1) continue;
        float left = (punch_curve(k[0]) - punch_curve(k[0] - h)) / h;
        float right = (punch_curve(k[0] + h) - punch_curve(k[0])) / h;
        // Straight lines between the keys would differ here by 5 to 15.
        EXPECT_NEAR(left, right, 0.5f) << "t=" << k[0];
    }
    // The target is reached at about a ninth of the way: the highest point of the swing.
    float best_t = 0, best = -1;
    for (int i = 0; i <= 1000; ++i)
        if (punch_curve(i / 1000.0f) > best) best = punch_curve(i / 1000.0f), best_t = i / 1000.0f;
    EXPECT_NEAR(best_t, 1 / 9.0f, 0.005f);
    EXPECT_LT(best, 1.0f);
}

TEST(Easing, ChosenByNameInSceneData) {
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.file = "menu.json";
    ctx.errors = &errors;
    for (auto& [e, name] : EnumNames<Ease>::names) {
        Ease out = Ease::Linear;
        Codec<Ease>::read(json(name), out, ctx, "/ease");
        EXPECT_EQ(out, e) << name;
        EXPECT_EQ(Codec<Ease>::write(e), json(name));
    }
    EXPECT_TRUE(errors.empty());

    log::set_quiet(true);
    Ease kept = Ease::OutBack;
    Codec<Ease>::read(json("OutElastic"), kept, ctx, "/inside");
    Codec<Ease>::read(json(3), kept, ctx, "/outside");
    log::set_quiet(false);
    EXPECT_EQ(kept, Ease::OutBack);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("out_elastic"), std::string::npos) << errors[0];
}

}  // namespace
