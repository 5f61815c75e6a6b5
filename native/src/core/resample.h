#pragma once

#include "core/row_ops.h"
#include "core/row_tiles.h"
#include "core/voxel_grid.h"

namespace brakmor {

// The grid at the requested counts with the same physical size (nearest source voxel), its storage
// taken from pool when one is given.
VoxelGrid resample_grid(const VoxelGrid& grid, uint32_t nx, uint32_t ny, uint32_t nz,
                        GridPool* pool = nullptr);

// The rows of src resampled to nx, ny, nz, a tile of output rows at a time: the source column of
// each voxel of the tile's block and the source row of each row of its band are tabled once (each
// axis depends on its own index only). src must have no zero count and outlive this.
class ResampleRows {
  public:
    ResampleRows(const VoxelGrid& src, uint32_t nx, uint32_t ny, uint32_t nz, const RowOps& ops);
    void enter(const RowTile& t);
    // Row r of the tile entered, in slice z: its width() voxels into dst.
    void gather(uint32_t r, uint32_t z, uint8_t* dst);

  private:
    const VoxelGrid& src_;
    uint32_t nx_, ny_, nz_;
    RowOps ops_;
    uint32_t width_ = 0;
    uint32_t block_x0_ = UINT32_MAX;
    uint32_t slice_ = UINT32_MAX;
    const uint8_t* slice_source_ = nullptr;
    uint32_t columns_[row_block];
    GatherGroup groups_[row_block / 16 + 1];
    size_t source_rows_[max_band_rows];
};

// CPU source index along one axis for output index i of n_out, over a source of n_in voxels.
uint32_t resample_source_index(uint32_t i, uint32_t n_out, uint32_t n_in, float extent, bool centred);

} // namespace brakmor
