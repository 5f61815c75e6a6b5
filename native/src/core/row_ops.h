#pragma once

#include <cstddef>
#include <cstdint>

namespace brakmor {

// The source bytes of 16 resampled voxels from one 32-byte window of the source row: byte k of the
// output is window[lo[k]] when lo[k] < 16, else window[16 + hi[k]]. A group whose columns spread wider
// than the window has base == no_window and is gathered byte by byte.
struct GatherGroup {
    static constexpr uint32_t no_window = UINT32_MAX;
    uint32_t base = no_window;
    uint8_t lo[16];
    uint8_t hi[16];
};

// The window groups of the n columns (source indices into a row of src_nx bytes), 16 at a time, and
// when n is no multiple of 16 one more over the last 16 columns: n / 16 + 1 groups at most. A row of
// fewer than 16 columns has none.
void plan_gather_groups(const uint32_t* columns, uint32_t n, uint32_t src_nx, GatherGroup* groups);

// The non-zero bytes of a run of rows, and the first and last column and row that hold one (all 0
// when there is none).
struct RowsFacts {
    size_t filled = 0;
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// The byte loops of the kernels. Each has a portable build and, on x86-64 with GCC or Clang, a build
// for AVX2 chosen at run time; both give the same bytes (integer work and exact float comparisons).
struct RowOps {
    // dst[i] = src[i] & mask[i]
    void (*mask)(const uint8_t* src, const uint8_t* mask, uint8_t* dst, uint32_t n);
    // dst[i] = src[i] where column[i] <= limit, else 0
    void (*keep_within)(const uint8_t* src, const float* column, float limit, uint8_t* dst, uint32_t n);
    // dst[i] = src[i] where value <= column[i], else 0
    void (*keep_beyond)(const uint8_t* src, const float* column, float value, uint8_t* dst, uint32_t n);
    // dst[i] = src[columns[i]]; groups from plan_gather_groups, used by the wide build only
    void (*gather)(const uint8_t* src, const uint32_t* columns, const GatherGroup* groups, uint8_t* dst,
                   uint32_t n);
    // the non-zero bytes among the n at p
    size_t (*count_filled)(const uint8_t* p, size_t n);
    // the facts of the rows contiguous rows of nx bytes at p
    RowsFacts (*rows_facts)(const uint8_t* p, uint32_t nx, uint32_t rows);
    bool wide;
};

RowOps portable_row_ops();
// The AVX2 build where the machine runs it, else the portable one.
RowOps best_row_ops();

} // namespace brakmor
