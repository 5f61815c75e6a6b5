#include "kernels/twist_rows.h"

#include "core/row_ops.h"

#include <algorithm>
#include <cmath>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define BRAKMOR_WIDE_TWIST 1
#endif

namespace brakmor {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define TWIST_INLINE inline __attribute__((always_inline))
#else
#define TWIST_INLINE inline
#endif

// fmin / fmax with their NaN rule (a NaN operand gives the other one), written as selects so that
// the row loop below vectorises.
inline float min_f(float a, float b) {
    return ((a < b) | (b != b)) ? a : b;
}
inline float max_f(float a, float b) {
    return ((a > b) | (b != b)) ? a : b;
}

// round_to_i32's rounding (half away from zero, NaN to 0) kept as a float, in two forms the vectoriser
// takes that give the same floats. With a truncation instruction (the wide builds): v - trunc(v) is
// exact, from 2^23 up (and at infinity) trunc(v) is v, and the sum is never -0; NaN is replaced before
// the truncation that is returned, the order in which GCC 12 still vectorises what follows. Without
// one (SSE2 emulates trunc slowly): v clamped to 2^23 goes through an integer, which is exact below
// 2^23 where a float may have a fraction; std::min's operand order sends NaN to 2^23, and from there
// up v (or 0 for NaN) is returned as it is.
template <bool Truncate> TWIST_INLINE float round_index(float v) {
    if constexpr (Truncate) {
        const float w = v == v ? v : 0.0f;
        const float t = std::trunc(w);
        const float step = std::fabs(v - t) >= 0.5f ? std::copysign(1.0f, v) : 0.0f;
        return std::trunc(w) + step;
    } else {
        const bool has_fraction = std::fabs(v) < 8388608.0f;
        const float t =
            static_cast<float>(static_cast<int32_t>(std::copysign(std::min(8388608.0f, std::fabs(v)), v)));
        const float rounded = std::fabs(v - t) >= 0.5f ? t + std::copysign(1.0f, v) : t;
        const float whole = v == v ? v : 0.0f;
        return has_fraction ? rounded : whole;
    }
}

// Both sides of each step are computed and then selected: every voxel still gets exactly the
// arithmetic of the branch it takes, and the loop runs in vector lanes. Inlined into each build;
// without fused multiply-adds all give the same floats.
//
// Pull false: the caller knows r0 <= r_cap, so no corner is pulled, and r0 > 0 is the same test as
// its square > 0. Outline false: the caller knows the centre lies inside the outline. Round false: the
// valley width is 0, so the corner rounding multiplies by exactly 1. Compact false: the peak width is 0
// and every value is finite, so the compaction scale is exactly 1.
template <bool Pull, bool Outline, bool Round, bool Compact, bool Truncate>
TWIST_INLINE void twist_row_body(const TwistFrame& frame, uint32_t count, const float* __restrict xs, float y,
                                 float c, float s, float ridge, int32_t* __restrict src_col,
                                 int32_t* __restrict src_row) {
    const TwistFrame f = frame; // a local copy: the stores below cannot alias it
    const float hw_div = max_f(f.half_width, twist_min_extent<float>);
    const float hh_div = max_f(f.half_height, twist_min_extent<float>);
    const float w_div = max_f(f.width, twist_min_extent<float>);
    const float h_div = max_f(f.height, twist_min_extent<float>);
    const float cap_share = twist_compact_cap_share * f.r_cap;
    const float ridge_gain = f.ridge_factor * twist_ridge_height;
    const auto nx_f = static_cast<float>(f.nx);
    const auto ny_f = static_cast<float>(f.ny);
    const bool pull_corners = f.corner_excess_max > 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float x = xs[i];
        // Rotate back to the source.
        const float src_y_rot = s * x + c * y;
        const float x0 = c * x - s * y;
        float x1 = x0, y1 = src_y_rot;
        bool shaped;
        if constexpr (Pull) {
            // Pull the corners in.
            const float r0 = std::sqrt(x0 * x0 + src_y_rot * src_y_rot);
            const float e = max_f(r0 - f.r_cap, 0.0f);
            const bool pulled = pull_corners & (r0 > 0.0f) & (e > 0.0f);
            const float q = e * f.round_power + f.r_cap;
            x1 = pulled ? x0 * (q / r0) : x0;
            y1 = pulled ? (q / r0) * src_y_rot : src_y_rot;
            shaped = (pulled ? q : r0) > 0.0f;
        } else {
            shaped = x0 * x0 + src_y_rot * src_y_rot > 0.0f;
        }
        // Round and compact.
        float x2 = x1, y2 = y1;
        if constexpr (Round) {
            const float cornerness = min_f(min_f(std::fabs(x1) / hw_div, std::fabs(y1) / hh_div), 1.0f);
            const float corner_round = (cornerness * f.valley_width) * -twist_corner_round_depth + 1.0f;
            x2 = x1 * corner_round;
            y2 = corner_round * y1;
        }
        float px_s = x2, py_s = y2;
        if constexpr (Compact) {
            const float r2 = std::sqrt(x2 * x2 + y2 * y2);
            const float compact_target = ((r2 * twist_compact_keep + cap_share) - r2) * f.peak_width + r2;
            const float compact_scale = compact_target / r2;
            px_s = x2 * compact_scale;
            py_s = compact_scale * y2;
        }
        const float px = shaped ? px_s * ridge : x1;
        const float py = shaped ? py_s * ridge : y1;
        // Sample without clamping.
        const float sx = round_index<Truncate>(((px + f.half_width) / w_div) * nx_f - 0.5f);
        const float sy = round_index<Truncate>(((py + f.half_height) / h_div) * ny_f - 0.5f);
        bool inside = (sx >= 0.0f) & (sx < nx_f) & (sy >= 0.0f) & (sy < ny_f);
        if constexpr (Outline) {
            // Round the outline.
            const float r_out = std::sqrt(x * x + y * y);
            const float ridge_sin = src_y_rot / max_f(r_out, twist_min_extent<float>);
            const float r_out_max = ((ridge_sin * 0.5f + 0.5f) * ridge_gain + 1.0f) * f.base_radius;
            inside = inside & !(r_out > r_out_max);
        }
        // Whole floats below nx and ny where inside, so the conversions are exact.
        src_col[i] = static_cast<int32_t>(inside ? sx : -1.0f);
        src_row[i] = static_cast<int32_t>(inside ? sy : 0.0f);
    }
}

#define TWIST_ROW_ARGS                                                                                       \
    const TwistFrame &f, uint32_t count, const float *xs, float y, float c, float s, float ridge,            \
        int32_t *src_col, int32_t *src_row
#define TWIST_ROW_CALL(truncate)                                                                             \
    twist_row_body<P, O, R, C, truncate>(f, count, xs, y, c, s, ridge, src_col, src_row)

template <bool P, bool O, bool R, bool C> void row_portable(TWIST_ROW_ARGS) {
    TWIST_ROW_CALL(false);
}
#if BRAKMOR_WIDE_TWIST
template <bool P, bool O, bool R, bool C> __attribute__((target("avx2"))) void row_avx2(TWIST_ROW_ARGS) {
    TWIST_ROW_CALL(true);
}
template <bool P, bool O, bool R, bool C>
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq"))) void row_avx512(TWIST_ROW_ARGS) {
    TWIST_ROW_CALL(true);
}
#endif

template <bool R, bool C> TwistRows rows_of(TwistBuild build) {
#if BRAKMOR_WIDE_TWIST
    if (build == TwistBuild::avx512)
        return {{{row_avx512<false, false, R, C>, row_avx512<false, true, R, C>},
                 {row_avx512<true, false, R, C>, row_avx512<true, true, R, C>}}};
    if (build == TwistBuild::avx2)
        return {{{row_avx2<false, false, R, C>, row_avx2<false, true, R, C>},
                 {row_avx2<true, false, R, C>, row_avx2<true, true, R, C>}}};
#endif
    (void)build;
    return {{{row_portable<false, false, R, C>, row_portable<false, true, R, C>},
             {row_portable<true, false, R, C>, row_portable<true, true, R, C>}}};
}

// An empty voxel (column -1, row 0) reads the slice's first byte and masks it away.
void gather_portable(const uint8_t* src, size_t, size_t nx, const int32_t* src_col, const int32_t* src_row,
                     uint8_t* dst, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t empty = src_col[i] >> 31;
        const size_t at =
            size_t{static_cast<uint32_t>(src_row[i])} * nx + static_cast<uint32_t>(src_col[i] & ~empty);
        dst[i] = static_cast<uint8_t>(src[at] & ~empty);
    }
}

#if BRAKMOR_WIDE_TWIST
// 16 samples a step (the masked forms keep GCC 12 from warning about its own undefined registers): each
// lane loads the 4 bytes ending at its sample (starting at the slice's first
// readable byte where fewer come before it) and shifts the sample down.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq"))) void
gather_avx512(const uint8_t* src, size_t readable_before, size_t nx, const int32_t* src_col,
              const int32_t* src_row, uint8_t* dst, uint32_t count) {
    const __m512i width = _mm512_set1_epi32(static_cast<int32_t>(nx));
    const __m512i lowest = _mm512_set1_epi32(-static_cast<int32_t>(readable_before));
    const __m512i three = _mm512_set1_epi32(3);
    for (uint32_t i = 0; i < count; i += 16) {
        const __mmask16 lanes = count - i >= 16 ? __mmask16(0xffff) : __mmask16((1u << (count - i)) - 1);
        const __m512i col = _mm512_maskz_loadu_epi32(lanes, src_col + i);
        const __m512i row = _mm512_maskz_loadu_epi32(lanes, src_row + i);
        const __mmask16 kept = _mm512_mask_cmpge_epi32_mask(lanes, col, _mm512_setzero_si512());
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(row, width), col);
        const __m512i from = _mm512_maskz_max_epi32(kept, _mm512_sub_epi32(at, three), lowest);
        const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kept, from, src, 1);
        const __m512i shift = _mm512_maskz_slli_epi32(kept, _mm512_sub_epi32(at, from), 3);
        const __m512i bytes = _mm512_maskz_srlv_epi32(kept, words, shift);
        _mm_mask_storeu_epi8(dst + i, lanes, _mm512_maskz_cvtepi32_epi8(lanes, bytes));
    }
}
#endif

} // namespace

TwistGatherFn twist_gather(TwistBuild build, bool wide) {
#if BRAKMOR_WIDE_TWIST
    if (build == TwistBuild::avx512 && wide)
        return gather_avx512;
#endif
    (void)build;
    (void)wide;
    return gather_portable;
}

bool twist_build_runs(TwistBuild build) {
    switch (build) {
    case TwistBuild::portable:
        return true;
    case TwistBuild::avx2:
        return best_row_ops().wide;
    case TwistBuild::avx512:
#if BRAKMOR_WIDE_TWIST
        return best_row_ops().wide && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq");
#else
        return false;
#endif
    }
    return false;
}

TwistBuild best_twist_build() {
    if (twist_build_runs(TwistBuild::avx512))
        return TwistBuild::avx512;
    return twist_build_runs(TwistBuild::avx2) ? TwistBuild::avx2 : TwistBuild::portable;
}

TwistRows twist_rows(TwistBuild build, bool round, bool compact) {
    if (round)
        return compact ? rows_of<true, true>(build) : rows_of<true, false>(build);
    return compact ? rows_of<false, true>(build) : rows_of<false, false>(build);
}

} // namespace brakmor
