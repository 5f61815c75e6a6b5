#include "mesh/filled_bits.h"

#include <algorithm>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define BRAKMOR_WIDE_BITS 1
#include <immintrin.h>
#endif

namespace brakmor {

namespace {

using Flags = MaterialFlags;

// Marks the material of every byte of a row; a word equal to the last byte marked repeats it and is
// skipped whole, so long runs of one material cost one compare per eight bytes.
void mark_row(const uint8_t* row, uint32_t n, Flags& flags) {
    uint8_t last = row[0];
    flags[last] = 1;
    uint32_t x = 1;
    for (; x + 8 <= n; x += 8) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word == last * 0x0101010101010101ull)
            continue;
        for (uint32_t k = 0; k < 8; ++k)
            flags[row[x + k]] = 1;
        last = row[x + 7];
    }
    for (; x < n; ++x)
        flags[row[x]] = 1;
}

// Eight bytes a step: the high bit of each byte of (b | (low seven bits + 0x7f)) is set when b is not
// zero, and one multiply gathers the eight high bits into a byte.
void row_bits_portable(const uint8_t* row, uint32_t n, uint64_t* words) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t w;
        std::memcpy(&w, row + x, 8);
        const uint64_t high =
            (w | ((w & 0x7f7f7f7f7f7f7f7full) + 0x7f7f7f7f7f7f7f7full)) & 0x8080808080808080ull;
        words[x / 64] |= ((high >> 7) * 0x0102040810204080ull >> 56) << (x % 64);
    }
    for (; x < n; ++x)
        words[x / 64] |= uint64_t{row[x] != 0} << (x % 64);
}

void slice_portable(const GridView& g, uint32_t z, uint64_t* bits, Flags& flags) {
    const uint32_t words = filled_words(g.nx);
    std::fill_n(bits, size_t{g.ny} * words, uint64_t{0});
    for (uint32_t y = 0; y < g.ny; ++y) {
        row_bits_portable(g.row(y, z), g.nx, bits + size_t{y} * words);
        mark_row(g.row(y, z), g.nx, flags);
    }
}

#if BRAKMOR_WIDE_BITS
#define WIDE __attribute__((target("avx2")))

// The materials below 16 of a slice as bits, gathered 32 bytes a step by two byte shuffles: byte b
// gives bit b of the low table when b < 8 and bit b - 8 of the high one when b < 16; the largest byte
// tells whether any was 16 or more, which the shuffles would miss.
struct WidePresence {
    __m256i low, high, top;
};

WIDE inline uint32_t wide_filled(__m256i v) {
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

WIDE inline uint32_t wide_step(const uint8_t* p, WidePresence& m, __m256i low_table, __m256i high_table) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    m.low = _mm256_or_si256(m.low, _mm256_shuffle_epi8(low_table, v));
    m.high = _mm256_or_si256(m.high, _mm256_shuffle_epi8(high_table, v));
    m.top = _mm256_max_epu8(m.top, v);
    return wide_filled(v);
}

WIDE inline uint8_t or_bytes(__m256i v) {
    alignas(32) uint8_t b[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), v);
    uint8_t all = 0;
    for (const uint8_t x : b)
        all |= x;
    return all;
}

// 32 bytes a step; a row that does not end on a step ends with its last 32 bytes, shifted down to the
// new ones. A slice with a material of 16 or more is marked again byte by byte.
WIDE void slice_wide(const GridView& g, uint32_t z, uint64_t* bits, Flags& flags) {
    const uint32_t n = g.nx;
    if (n < 32) {
        slice_portable(g, z, bits, flags);
        return;
    }
    const uint32_t words = filled_words(n);
    std::fill_n(bits, size_t{g.ny} * words, uint64_t{0});
    const __m256i low_table = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4,
                                               8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i high_table = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0,
                                                0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
    WidePresence m{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (uint32_t y = 0; y < g.ny; ++y) {
        const uint8_t* row = g.row(y, z);
        uint64_t* out = bits + size_t{y} * words;
        uint32_t x = 0;
        for (; x + 32 <= n; x += 32)
            out[x / 64] |= uint64_t{wide_step(row + x, m, low_table, high_table)} << (x % 64);
        if (x < n)
            out[x / 64] |= uint64_t{wide_step(row + n - 32, m, low_table, high_table) >> (32 - (n - x))}
                           << (x % 64);
    }
    const __m256i fifteen = _mm256_set1_epi8(15);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(m.top, fifteen), m.top)) != -1) {
        for (uint32_t y = 0; y < g.ny; ++y)
            mark_row(g.row(y, z), n, flags);
        return;
    }
    const uint8_t low = or_bytes(m.low), high = or_bytes(m.high);
    for (int b = 0; b < 8; ++b) {
        flags[static_cast<size_t>(b)] |= (low >> b) & 1;
        flags[static_cast<size_t>(b + 8)] |= (high >> b) & 1;
    }
}
#endif

} // namespace

FilledSliceFn best_filled_slice() {
#if BRAKMOR_WIDE_BITS
    if (__builtin_cpu_supports("avx2"))
        return slice_wide;
#endif
    return slice_portable;
}

std::vector<uint8_t> flagged_materials(const MaterialFlags& flags) {
    std::vector<uint8_t> ids;
    for (int id = 1; id < 256; ++id)
        if (flags[static_cast<size_t>(id)])
            ids.push_back(static_cast<uint8_t>(id));
    return ids;
}

} // namespace brakmor
