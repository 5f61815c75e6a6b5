#pragma once

#include <algorithm>
#include <cstdint>

#include <tbb/blocked_range3d.h>
#include <tbb/parallel_for.h>

namespace brakmor {

// Rows of a grid cut into column blocks of at most this many voxels: a kernel's per-column tables
// are built for one block at a time, so their size does not follow the grid's width.
inline constexpr uint32_t row_block = 4096;

// A band holds as many rows of a block as fit in about 16 KiB (at most 256), so a kernel's per-row
// tables for one band stay in the first-level cache and short rows are handled many at a time.
inline constexpr uint32_t band_bytes = 16384;
inline constexpr uint32_t max_band_rows = 256;
inline uint32_t band_rows(uint32_t width) {
    return std::clamp(band_bytes / std::max(width, 1u), 1u, max_band_rows);
}

// A tile spans enough slices to hold about 256 KiB, so what a worker builds per band is shared by
// many slices.
inline constexpr uint64_t tile_bytes = uint64_t{1} << 18;

// Columns [x0, x1) of rows [y0, y1) in slices [z0, z1): one block, at most one band of rows.
struct RowTile {
    uint32_t x0, x1, y0, y1, z0, z1;
    uint32_t width() const { return x1 - x0; }
    uint32_t rows() const { return y1 - y0; }
};

// One piece of output row: columns [x0, x1) of row y of slice z.
struct RowPiece {
    uint32_t z, y, x0, x1;
};

// Calls row(piece) for the rows of a tile, slice by slice.
template <class Row> void for_each_row(const RowTile& t, Row&& row) {
    for (uint32_t z = t.z0; z != t.z1; ++z)
        for (uint32_t y = t.y0; y != t.y1; ++y)
            row(RowPiece{z, y, t.x0, t.x1});
}

// Runs worker.tile(t) for tiles covering an nx * ny * nz grid on the worker pool; each chunk of
// tiles gets its own worker from make_worker(), so a worker may keep per-block and per-band values
// between calls. Each tile writes only its own bytes, so the result does not depend on the
// scheduling, and a grid of a single row still spreads over every thread when it is wider than a
// block. The ranges split without a division per row.
template <class MakeWorker>
void parallel_for_row_tiles(uint32_t nx, uint32_t ny, uint32_t nz, MakeWorker&& make_worker) {
    if (nx == 0 || ny == 0 || nz == 0)
        return;
    const auto blocks = static_cast<uint32_t>((uint64_t{nx} + row_block - 1) / row_block);
    const uint32_t width = std::min(nx, row_block);
    const uint32_t band = band_rows(width);
    const auto slices = static_cast<uint32_t>(
        std::clamp<uint64_t>(tile_bytes / (uint64_t{std::min(band, ny)} * width), 1, nz));
    tbb::parallel_for(tbb::blocked_range3d<uint32_t>(0, nz, slices, 0, ny, band, 0, blocks, 1),
                      [&](const tbb::blocked_range3d<uint32_t>& r) {
                          auto worker = make_worker();
                          for (uint32_t b = r.cols().begin(); b != r.cols().end(); ++b) {
                              const uint32_t x0 = b * row_block;
                              const uint32_t x1 = x0 + std::min(row_block, nx - x0);
                              for (uint32_t y0 = r.rows().begin(); y0 != r.rows().end();) {
                                  const uint32_t y1 = y0 + std::min(band, r.rows().end() - y0);
                                  worker.tile(RowTile{x0, x1, y0, y1, r.pages().begin(), r.pages().end()});
                                  y0 = y1;
                              }
                          }
                      });
}

} // namespace brakmor
