/*
 * Nearest-voxel resampling in which each output axis maps to a source index on its own.
 * ResampleRows tables column and row indices for each tile and gathers rows through RowOps.
 * ResampleWorker walks a tile's slices and rows into the output. parallel_for_row_tiles builds
 * workers from a lambda, each holding its own copy of the tables.
 */
#include "core/resample.h"

#include "core/float_math.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"

#include <cmath>

namespace brakmor {

uint32_t resample_source_index(uint32_t i, uint32_t n_out, uint32_t n_in, float extent, bool centred) {
    if (n_in < 2)
        return 0;
    // The centre of output voxel i as a fraction of the axis: i 0 of 4 gives 0.125.
    const float pos = (static_cast<float>(i) + 0.5f) / static_cast<float>(n_out);
    float u;
    if (centred) {
        const float half = extent * 0.5f;
        // fmax keeps a zero or negative extent from dividing by zero.
        u = ((pos * extent - half) + half) / std::fmax(extent, 0.000001f);
    } else {
        u = (pos * extent) / std::fmax(extent, 0.000001f);
    }
    const float n = static_cast<float>(n_in);
    // u is clamped to [0, 1] and scaled to source voxel centres: u 0.125 over 10 voxels gives 0.75
    // before rounding, and the result is then kept within 0 to n_in - 1.
    const int32_t index = round_to_i32(clamp_keep_nan(u, 0.0f, 1.0f) * n - 0.5f);
    if (index < 0)
        return 0;
    return std::min(static_cast<uint32_t>(index), n_in - 1);
}

ResampleRows::ResampleRows(const VoxelGrid& src, uint32_t nx, uint32_t ny, uint32_t nz, const RowOps& ops)
    : src_(src), nx_(nx), ny_(ny), nz_(nz), ops_(ops) {}

void ResampleRows::enter(const RowTile& t) {
    width_ = t.width();
    // Columns depend only on the tile's x block, so they are recomputed only when the block
    // changes; block_x0_ starts at UINT32_MAX, so the first tile always fills them.
    if (t.x0 != block_x0_) {
        block_x0_ = t.x0;
        for (uint32_t i = t.x0; i < t.x1; ++i)
            columns_[i - t.x0] =
                resample_source_index(i, nx_, src_.nx, static_cast<float>(src_.width_mm), true);
        // The groups serve only the wide gather.
        if (ops_.wide)
            plan_gather_groups(columns_, t.x1 - t.x0, src_.nx, groups_);
    }
    for (uint32_t y = t.y0; y != t.y1; ++y)
        source_rows_[y - t.y0] =
            size_t{resample_source_index(y, ny_, src_.ny, static_cast<float>(src_.height_mm), true)} *
            src_.nx;
}

void ResampleRows::gather(uint32_t r, uint32_t z, uint8_t* dst) {
    // The source slice pointer is cached across the rows of one z.
    if (z != slice_) {
        slice_ = z;
        const uint32_t sz = resample_source_index(z, nz_, src_.nz, static_cast<float>(src_.length_mm), false);
        slice_source_ = src_.data() + sz * src_.slice_size();
    }
    ops_.gather(slice_source_ + source_rows_[r], columns_, groups_, dst, width_);
}

namespace {

// Output rows from their source rows, tile by tile.
class ResampleWorker {
  public:
    ResampleWorker(const ResampleRows& rows, uint8_t* out, uint32_t nx, uint32_t ny)
        : rows_(rows), out_(out), nx_(nx), ny_(ny) {}

    void tile(const RowTile& t) {
        rows_.enter(t);
        const size_t out_slice = size_t{ny_} * nx_;
        for (uint32_t z = t.z0; z != t.z1; ++z) {
            uint8_t* dst = out_ + z * out_slice + size_t{t.y0} * nx_ + t.x0;
            for (uint32_t r = 0; r != t.rows(); ++r, dst += nx_)
                rows_.gather(r, z, dst);
        }
    }

  private:
    // A copy, so each worker keeps its own tables and cached slice.
    ResampleRows rows_;
    uint8_t* out_;
    uint32_t nx_, ny_;
};

VoxelGrid resample_cpu(const VoxelGrid& src, uint32_t nx, uint32_t ny, uint32_t nz, GridPool* pool) {
    if (src.has_zero_count())
        return VoxelGrid(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm);
    // Every output byte takes a source byte.
    VoxelGrid out = VoxelGrid::for_overwrite(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm, pool);
    const ResampleRows rows(src, nx, ny, nz, best_row_ops());
    parallel_for_row_tiles(nx, ny, nz, [&] { return ResampleWorker(rows, out.data(), nx, ny); });
    return out;
}

} // namespace

VoxelGrid resample_grid(const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz, GridPool* pool) {
    // The same counts need no sampling, only a copy.
    if (grid.nx == nx && grid.ny == ny && grid.nz == nz)
        return grid.clone(pool);
    return resample_cpu(grid, nx, ny, nz, pool);
}

} // namespace brakmor
