#include "mesh/filled_bits.h"
#include "core/parallel.h"

#include <algorithm>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define BRAKMOR_WIDE_BITS 1
#include <immintrin.h>
#endif

namespace brakmor {

namespace {

using RowBitsFn = void (*)(const uint8_t* row, uint32_t n, uint64_t* words);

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

#if BRAKMOR_WIDE_BITS
__attribute__((target("avx2"))) inline uint32_t wide_filled(const uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

// 32 bytes a step; a row that does not end on a step ends with its last 32 bytes, shifted down to the
// new ones.
__attribute__((target("avx2"))) void row_bits_wide(const uint8_t* row, uint32_t n, uint64_t* words) {
    if (n < 32) {
        row_bits_portable(row, n, words);
        return;
    }
    uint32_t x = 0;
    for (; x + 32 <= n; x += 32)
        words[x / 64] |= uint64_t{wide_filled(row + x)} << (x % 64);
    if (x < n)
        words[x / 64] |= uint64_t{wide_filled(row + n - 32) >> (32 - (n - x))} << (x % 64);
}
#endif

RowBitsFn best_row_bits() {
#if BRAKMOR_WIDE_BITS
    if (__builtin_cpu_supports("avx2"))
        return row_bits_wide;
#endif
    return row_bits_portable;
}

} // namespace

FilledBits::FilledBits(const GridView& g) : words_(g.nx / 64 + 1), ny_(g.ny), empty_(words_, 0) {
    // Not cleared here: each slice's task clears its own rows, so their pages are first touched in
    // parallel.
    bits_ = std::make_unique_for_overwrite<uint64_t[]>(size_t{g.nz} * g.ny * words_);
    const RowBitsFn find = best_row_bits();
    parallel_for_slices(g.nz, [&](uint32_t z) {
        uint64_t* slice = bits_.get() + size_t{z} * ny_ * words_;
        std::fill_n(slice, size_t{ny_} * words_, uint64_t{0});
        for (uint32_t y = 0; y < g.ny; ++y)
            find(g.row(y, z), g.nx, slice + size_t{y} * words_);
    });
}

} // namespace brakmor
