#include "core/row_ops.h"

#include <algorithm>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define BRAKMOR_WIDE_ROWS 1
#include <immintrin.h>
#endif

namespace brakmor {

namespace {

// The loop bodies, inlined into each build so the vectoriser sees them with that build's instructions.
#if defined(__GNUC__) || defined(__clang__)
#define ROW_INLINE inline __attribute__((always_inline))
#else
#define ROW_INLINE inline
#endif

ROW_INLINE void mask_body(const uint8_t* __restrict src, const uint8_t* __restrict mask,
                          uint8_t* __restrict dst, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i] & mask[i];
}

// A mask rather than a select, so the loops vectorise.
ROW_INLINE void keep_within_body(const uint8_t* __restrict src, const float* __restrict column, float limit,
                                 uint8_t* __restrict dst, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i] & static_cast<uint8_t>(-static_cast<int>(column[i] <= limit));
}

ROW_INLINE void keep_beyond_body(const uint8_t* __restrict src, const float* __restrict column, float value,
                                 uint8_t* __restrict dst, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i] & static_cast<uint8_t>(-static_cast<int>(value <= column[i]));
}

ROW_INLINE void gather_bytes(const uint8_t* __restrict src, const uint32_t* __restrict columns,
                             uint8_t* __restrict dst, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[columns[i]];
}

// Byte-wide counters, summed every 255 steps before they could wrap, keep the comparison in byte lanes
// instead of widening every byte to a word.
ROW_INLINE size_t count_body(const uint8_t* __restrict p, size_t n) {
    constexpr size_t lanes = 32;
    size_t total = 0;
    size_t i = 0;
    while (n - i >= lanes) {
        const size_t steps = std::min<size_t>((n - i) / lanes, 255);
        uint8_t counts[lanes] = {};
        for (size_t s = 0; s < steps; ++s, i += lanes)
            for (size_t j = 0; j < lanes; ++j)
                counts[j] = static_cast<uint8_t>(counts[j] + (p[i + j] != 0 ? 1 : 0));
        for (size_t j = 0; j < lanes; ++j)
            total += counts[j];
    }
    for (; i < n; ++i)
        total += p[i] != 0;
    return total;
}

// Adds a row whose first and last filled columns are first and last to the facts.
ROW_INLINE void add_row(RowsFacts& f, uint32_t y, uint32_t first, uint32_t last, size_t filled) {
    if (f.filled == 0) {
        f.x0 = first;
        f.x1 = last;
        f.y0 = y;
    } else {
        f.x0 = std::min(f.x0, first);
        f.x1 = std::max(f.x1, last);
    }
    f.y1 = y;
    f.filled += filled;
}

RowsFacts rows_facts_portable(const uint8_t* p, uint32_t nx, uint32_t rows) {
    RowsFacts f;
    for (uint32_t y = 0; y < rows; ++y, p += nx) {
        const size_t filled = count_body(p, nx);
        if (filled == 0)
            continue;
        uint32_t first = 0, last = nx - 1;
        while (p[first] == 0)
            ++first;
        while (p[last] == 0)
            --last;
        add_row(f, y, first, last, filled);
    }
    return f;
}

void mask_portable(const uint8_t* src, const uint8_t* mask, uint8_t* dst, uint32_t n) {
    mask_body(src, mask, dst, n);
}
void keep_within_portable(const uint8_t* src, const float* column, float limit, uint8_t* dst, uint32_t n) {
    keep_within_body(src, column, limit, dst, n);
}
void keep_beyond_portable(const uint8_t* src, const float* column, float value, uint8_t* dst, uint32_t n) {
    keep_beyond_body(src, column, value, dst, n);
}
void gather_portable(const uint8_t* src, const uint32_t* columns, const GatherGroup*, uint8_t* dst,
                     uint32_t n) {
    gather_bytes(src, columns, dst, n);
}
size_t count_portable(const uint8_t* p, size_t n) {
    return count_body(p, n);
}

#if BRAKMOR_WIDE_ROWS
#define WIDE __attribute__((target("avx2")))

WIDE void mask_wide(const uint8_t* src, const uint8_t* mask, uint8_t* dst, uint32_t n) {
    mask_body(src, mask, dst, n);
}
WIDE void keep_within_wide(const uint8_t* src, const float* column, float limit, uint8_t* dst, uint32_t n) {
    keep_within_body(src, column, limit, dst, n);
}
WIDE void keep_beyond_wide(const uint8_t* src, const float* column, float value, uint8_t* dst, uint32_t n) {
    keep_beyond_body(src, column, value, dst, n);
}
WIDE size_t count_wide(const uint8_t* p, size_t n) {
    return count_body(p, n);
}

WIDE inline void gather_group(const uint8_t* src, const GatherGroup& g, const uint32_t* columns,
                              uint8_t* dst) {
    if (g.base == GatherGroup::no_window) {
        gather_bytes(src, columns, dst, 16);
        return;
    }
    const auto* window = reinterpret_cast<const __m128i*>(src + g.base);
    const __m128i low =
        _mm_shuffle_epi8(_mm_loadu_si128(window), _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.lo)));
    const __m128i high = _mm_shuffle_epi8(_mm_loadu_si128(window + 1),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.hi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(low, high));
}

// Every machine with AVX2 has POPCNT; both are asked of it.
#define WIDE_BITS __attribute__((target("avx2,popcnt")))

// Non-zero bytes of the 32 at p as bits.
WIDE_BITS inline uint32_t filled_bits(const uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

// One pass over each row: 32 bytes a step give the count and the ends at once; a row that does not
// end on a step ends with the last 32 bytes, of which only the new ones count.
WIDE_BITS RowsFacts rows_facts_wide(const uint8_t* p, uint32_t nx, uint32_t rows) {
    if (nx < 32)
        return rows_facts_portable(p, nx, rows);
    RowsFacts f;
    const uint32_t tail = nx % 32;
    for (uint32_t y = 0; y < rows; ++y, p += nx) {
        size_t filled = 0;
        uint32_t first = UINT32_MAX, last = 0;
        const auto add = [&](uint32_t at, uint32_t bits) {
            if (bits == 0)
                return;
            filled += static_cast<uint32_t>(__builtin_popcount(bits));
            if (first == UINT32_MAX)
                first = at + static_cast<uint32_t>(__builtin_ctz(bits));
            last = at + 31 - static_cast<uint32_t>(__builtin_clz(bits));
        };
        uint32_t i = 0;
        for (; i + 32 <= nx; i += 32)
            add(i, filled_bits(p + i));
        if (tail != 0)
            add(nx - 32, filled_bits(p + nx - 32) & ~((uint32_t{1} << (32 - tail)) - 1));
        if (filled != 0)
            add_row(f, y, first, last, filled);
    }
    return f;
}

// Sixteen bytes a step from two 16-byte loads and two byte shuffles; a row that does not end on a
// group ends with a group over its last 16 bytes, which writes some of them twice with the same value.
WIDE void gather_wide(const uint8_t* src, const uint32_t* columns, const GatherGroup* groups, uint8_t* dst,
                      uint32_t n) {
    if (n < 16) {
        gather_bytes(src, columns, dst, n);
        return;
    }
    const uint32_t full = n / 16;
    for (uint32_t g = 0; g < full; ++g)
        gather_group(src, groups[g], columns + size_t{g} * 16, dst + size_t{g} * 16);
    if (n % 16 != 0)
        gather_group(src, groups[full], columns + (n - 16), dst + (n - 16));
}
#endif

} // namespace

void plan_gather_groups(const uint32_t* columns, uint32_t n, uint32_t src_nx, GatherGroup* groups) {
    constexpr uint32_t window = 32;
    if (n < 16)
        return;
    const uint32_t count = n / 16 + (n % 16 != 0 ? 1 : 0);
    for (uint32_t g = 0; g < count; ++g) {
        GatherGroup& group = groups[g];
        const uint32_t* c = columns + std::min(size_t{g} * 16, size_t{n} - 16);
        const auto [low, high] = std::minmax_element(c, c + 16);
        // The window stays inside the source row.
        const uint32_t base = src_nx < window ? 0 : std::min(*low, src_nx - window);
        if (src_nx < window || *high - base >= window) {
            group.base = GatherGroup::no_window;
            continue;
        }
        group.base = base;
        for (uint32_t k = 0; k < 16; ++k) {
            const uint32_t at = c[k] - base;
            // A shuffle index with its top bit set gives 0, so the other half supplies the byte.
            group.lo[k] = static_cast<uint8_t>(at < 16 ? at : 0x80);
            group.hi[k] = static_cast<uint8_t>(at < 16 ? 0x80 : at - 16);
        }
    }
}

RowOps portable_row_ops() {
    return {mask_portable,
            keep_within_portable,
            keep_beyond_portable,
            gather_portable,
            count_portable,
            rows_facts_portable,
            false};
}

RowOps best_row_ops() {
#if BRAKMOR_WIDE_ROWS
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return {mask_wide, keep_within_wide, keep_beyond_wide, gather_wide, count_wide, rows_facts_wide,
                true};
#endif
    return portable_row_ops();
}

} // namespace brakmor
