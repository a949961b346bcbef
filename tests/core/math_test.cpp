// Angles from atan2 feed object rotations and so the state of a seeded ride: they must be the
// same bits on the desktop and on a phone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.hpp"

namespace {

// Angles for which the C library's float atan2 is an ulp off the nearest float: the first two
// only on arm64, the others on x86-64 and arm64 alike. The expected values are the nearest
// floats of the true angles.
TEST(Atan2Stable, GivesTheNearestFloatWhereTheLibraryFloatAtan2IsAnUlpOff) {
    struct Case {
        float y, x, angle;
    };
    const Case cases[] = {
        {-0x1.7a7b4p-3f, 0x1.220618p-1f, -0x1.42ee5ap-2f},
        {0x1.b461e4p-1f, 0x1.552bap-2f, 0x1.32ba22p+0f},
        {0x1.9cdaecp-1f, -0x1.7f188p-4f, 0x1.afaf66p+0f},
        {-0x1.2d2b4p-1f, -0x1.dc3fep-2f, -0x1.1eb276p+1f},
        {0x1.29d78p-4f, 0x1.6c26fp-1f, 0x1.a1513cp-4f},
        {0x1.9ad714p-1f, -0x1.fd45cp-1f, 0x1.3b3bf8p+1f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zl::atan2_stable(c.y, c.x), c.angle) << std::hexfloat << c.y << ", " << c.x;
}

TEST(Atan2Stable, KeepsTheQuadrantsAndTheSignedZeros) {
    EXPECT_EQ(zl::atan2_stable(0.0f, 1.0f), 0.0f);
    EXPECT_TRUE(std::signbit(zl::atan2_stable(-0.0f, 1.0f)));
    EXPECT_EQ(zl::atan2_stable(0.0f, -1.0f), zl::kPi);
    EXPECT_EQ(zl::atan2_stable(-0.0f, -1.0f), -zl::kPi);
    EXPECT_EQ(zl::atan2_stable(1.0f, 0.0f), zl::kPi / 2);
    EXPECT_EQ(zl::atan2_stable(-1.0f, 0.0f), -zl::kPi / 2);
    EXPECT_EQ(zl::atan2_stable(1.0f, 1.0f), zl::kPi / 4);
}

}  // namespace
