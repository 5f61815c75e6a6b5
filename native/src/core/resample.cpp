#include "core/resample.h"

#include "core/float_math.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"

#include <cmath>

namespace brakmor {

uint32_t resample_source_index(uint32_t i, uint32_t n_out, uint32_t n_in, float extent, bool centred) {
    if (n_in < 2)
        return 0;
    const float pos = (static_cast<float>(i) + 0.5f) / static_cast<float>(n_out);
    float u;
    if (centred) {
        const float half = extent * 0.5f;
        u = ((pos * extent - half) + half) / std::fmax(extent, 0.000001f);
    } else {
        u = (pos * extent) / std::fmax(extent, 0.000001f);
    }
    const float n = static_cast<float>(n_in);
    const int32_t index = round_to_i32(clamp_keep_nan(u, 0.0f, 1.0f) * n - 0.5f);
    if (index < 0)
        return 0;
    return std::min(static_cast<uint32_t>(index), n_in - 1);
}

namespace {

struct ResampleAxes {
    uint32_t src_nx, src_ny, src_nz, nx, ny, nz;
    float width, height, length;
};

// Output rows from their source rows: the source column of each voxel of the current block is
// tabled, and the source row of each row of a band (each axis depends on its own index only).
class ResampleWorker {
  public:
    ResampleWorker(const ResampleAxes& a, const RowOps& ops, const uint8_t* in, uint8_t* out)
        : a_(a), ops_(ops), in_(in), out_(out) {}

    void tile(const RowTile& t) {
        if (t.x0 != block_x0_)
            enter_block(t.x0, t.x1);
        for (uint32_t y = t.y0; y != t.y1; ++y)
            source_rows_[y - t.y0] =
                size_t{resample_source_index(y, a_.ny, a_.src_ny, a_.height, true)} * a_.src_nx;
        const size_t src_slice = size_t{a_.src_ny} * a_.src_nx;
        const size_t out_slice = size_t{a_.ny} * a_.nx;
        for (uint32_t z = t.z0; z != t.z1; ++z) {
            const uint32_t sz = resample_source_index(z, a_.nz, a_.src_nz, a_.length, false);
            const uint8_t* const source = in_ + sz * src_slice;
            uint8_t* dst = out_ + z * out_slice + size_t{t.y0} * a_.nx + t.x0;
            for (uint32_t r = 0; r != t.rows(); ++r, dst += a_.nx)
                ops_.gather(source + source_rows_[r], columns_, groups_, dst, t.width());
        }
    }

  private:
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            columns_[i - x0] = resample_source_index(i, a_.nx, a_.src_nx, a_.width, true);
        if (ops_.wide)
            plan_gather_groups(columns_, x1 - x0, a_.src_nx, groups_);
    }

    ResampleAxes a_;
    RowOps ops_;
    const uint8_t* in_;
    uint8_t* out_;
    uint32_t block_x0_ = UINT32_MAX;
    uint32_t columns_[row_block];
    GatherGroup groups_[row_block / 16 + 1];
    size_t source_rows_[max_band_rows];
};

VoxelGrid resample_cpu(const VoxelGrid& src, uint32_t nx, uint32_t ny, uint32_t nz, GridPool* pool) {
    if (src.has_zero_count())
        return VoxelGrid(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm);
    // Every output byte takes a source byte.
    VoxelGrid out = VoxelGrid::for_overwrite(nx, ny, nz, src.width_mm, src.height_mm, src.length_mm, pool);
    const ResampleAxes axes{src.nx,
                            src.ny,
                            src.nz,
                            nx,
                            ny,
                            nz,
                            static_cast<float>(src.width_mm),
                            static_cast<float>(src.height_mm),
                            static_cast<float>(src.length_mm)};
    const RowOps ops = best_row_ops();
    parallel_for_row_tiles(nx, ny, nz, [&] { return ResampleWorker(axes, ops, src.data(), out.data()); });
    return out;
}

} // namespace

VoxelGrid resample_grid(const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz, GridPool* pool) {
    if (grid.nx == nx && grid.ny == ny && grid.nz == nz)
        return grid.clone(pool);
    return resample_cpu(grid, nx, ny, nz, pool);
}

} // namespace brakmor
