/*
 * Checks round_to_i32 against std::round with saturation: halves go away from zero, NaN gives 0,
 * and values past the int32 range clamp.
 */
#include "core/float_math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakmor;

TEST(Kernels, RoundingMatchesRoundHalfAwayFromZero) {
    const float cases[] = {0.5f,         -0.5f,      1.5f,        -1.5f,      2.5f,        0.49999997f,
                           -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 1e9f,
                           -1e9f,        3e9f,       -3e9f,       0.0f,       -0.0f,       1e-30f};
    for (float v : cases) {
        const float r = std::round(v);
        // Clamps before casting, because casting an out-of-range float to int32 is undefined. For
        // example, 3e9f gives INT32_MAX and -3e9f gives INT32_MIN.
        const int32_t expected = r >= 2147483648.0f    ? INT32_MAX
                                 : r <= -2147483648.0f ? INT32_MIN
                                                       : static_cast<int32_t>(r);
        EXPECT_EQ(round_to_i32(v), expected) << v;
    }
    EXPECT_EQ(round_to_i32(std::nanf("")), 0);
    EXPECT_EQ(round_to_i32(INFINITY), INT32_MAX);
    EXPECT_EQ(round_to_i32(-INFINITY), INT32_MIN);
    for (int i = -40000; i < 40000; ++i) {
        const float v = static_cast<float>(i) * 0.013f;
        ASSERT_EQ(round_to_i32(v), static_cast<int32_t>(std::round(v))) << v;
    }
}
