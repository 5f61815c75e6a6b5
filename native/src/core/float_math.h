#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brakmor {

// Nearest integer, an exact half away from zero, saturated to i32; a NaN gives 0. Written without
// libm calls so the twist's inner loop vectorises; v - trunc(v) is exact, so this is round() exactly.
inline int32_t round_to_i32(float v) {
    float r = v;
    if (std::fabs(v) < 8388608.0f) { // below 2^23 a float may have a fraction
        const float t = static_cast<float>(static_cast<int32_t>(v));
        r = std::fabs(v - t) >= 0.5f ? t + std::copysign(1.0f, v) : t;
    }
    if (!(r == r))
        return 0;
    if (r >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Voxel centre along a centred axis (X or Y): ((i + 0.5) / n) * extent - half.
inline float centred_coordinate(uint32_t i, uint32_t n, float extent, float half) {
    return ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)) * extent - half;
}

// Clamp that lets a NaN through, like the shaders' clamp.
inline float clamp_keep_nan(float v, float lo, float hi) {
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

} // namespace brakmor
