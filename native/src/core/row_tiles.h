#pragma once

#include <algorithm>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace brakmor {

// Rows of a grid cut into column blocks of at most this many voxels: a kernel's per-column tables
// are built for one block at a time, so their size does not follow the grid's width.
inline constexpr uint32_t row_block = 4096;

// One piece of output row: columns [x0, x1) of row y of slice z.
struct RowPiece {
    uint32_t z, y, x0, x1;
};

// Runs worker.row(piece) for every row piece of an nx * ny * nz grid on the worker pool; each chunk
// of pieces gets its own worker from make_worker(). Pieces go block by block, then slice by slice, so
// a worker sees one block for long runs and may keep per-block and per-slice values between calls.
// Each piece writes only its own bytes, so the result does not depend on the scheduling, and a grid
// of a single row still spreads over every thread when it is wider than a block.
template <class MakeWorker>
void parallel_for_row_pieces(uint32_t nx, uint32_t ny, uint32_t nz, MakeWorker&& make_worker) {
    if (nx == 0 || ny == 0 || nz == 0)
        return;
    const uint64_t blocks = (uint64_t{nx} + row_block - 1) / row_block;
    const uint64_t rows = uint64_t{ny} * nz;
    tbb::parallel_for(
        tbb::blocked_range<uint64_t>(0, blocks * rows), [&](const tbb::blocked_range<uint64_t>& r) {
            auto worker = make_worker();
            for (uint64_t id = r.begin(); id != r.end(); ++id) {
                const auto block = static_cast<uint32_t>(id / rows);
                const uint64_t rest = id % rows;
                const uint32_t x0 = block * row_block;
                worker.row(RowPiece{static_cast<uint32_t>(rest / ny), static_cast<uint32_t>(rest % ny), x0,
                                    std::min(nx, x0 + row_block)});
            }
        });
}

} // namespace brakmor
