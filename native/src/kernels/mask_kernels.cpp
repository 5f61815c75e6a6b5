// Sand core and bevel: both keep a set of (x, y) positions over the whole length, the same in every
// Z slice. Each output row is its source row with the cut voxels set to 0.
#include "core/float_math.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"
#include "kernels/kernels.h"

#include <cmath>
#include <cstring>

namespace brakmor {

namespace {

// A grid with a zero count has no voxels to mask, and its row or column tables could be enormous.
VoxelGrid empty_like(const VoxelGrid& grid) {
    return VoxelGrid(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm, grid.length_mm);
}

// Every byte is written by the workers.
VoxelGrid output_like(const VoxelGrid& grid, GridPool* pool) {
    return VoxelGrid::for_overwrite(grid.nx, grid.ny, grid.nz, grid.width_mm, grid.height_mm, grid.length_mm,
                                    pool);
}

struct Axis {
    uint32_t n;
    float extent, half;
    explicit Axis(uint32_t count, double extent_mm)
        : n(count), extent(static_cast<float>(extent_mm)), half(static_cast<float>(extent_mm) * 0.5f) {}
    float centre(uint32_t i) const { return centred_coordinate(i, n, extent, half); }
};

// Shared by both workers: where a piece's source and output bytes are, and the byte loops to use.
struct Rows {
    const uint8_t* in;
    uint8_t* out;
    uint32_t nx, ny;
    RowOps ops;
    size_t offset(const RowPiece& p) const { return (size_t{p.z} * ny + p.y) * nx + p.x0; }
};

class SandWorker {
  public:
    SandWorker(const Rows& rows, const Axis& x, const Axis& y, float cx, float cy)
        : rows_(rows), x_(x), y_(y), cx_(cx), cy_(cy) {}

    void row(const RowPiece& p) {
        const size_t at = rows_.offset(p);
        const uint32_t n = p.x1 - p.x0;
        const bool keep_y = !(cy_ > 0.0f) || std::fabs(y_.centre(p.y)) <= cy_;
        if (!keep_y) {
            std::memset(rows_.out + at, 0, n);
            return;
        }
        if (p.x0 != block_x0_)
            enter_block(p.x0, p.x1);
        rows_.ops.mask(rows_.in + at, keep_x_, rows_.out + at, n);
    }

  private:
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            keep_x_[i - x0] = !(cx_ > 0.0f) || std::fabs(x_.centre(i)) <= cx_ ? 0xFF : 0x00;
    }

    Rows rows_;
    Axis x_, y_;
    float cx_, cy_;
    uint32_t block_x0_ = UINT32_MAX;
    uint8_t keep_x_[row_block];
};

// The kept thickness at index of n voxels, from side a to side b, within the bar.
struct Thickness {
    float a, d, bound;
    float at(uint32_t index, uint32_t n) const {
        const float t = n < 2 ? 0.5f : static_cast<float>(index) / (static_cast<float>(n) - 1.0f);
        const float v = std::fmin(std::fmax(t, 0.0f), 1.0f) * d + a;
        return std::fmin(std::fmax(v, 0.001f), bound);
    }
};

// Along Y (axis 1) a row keeps the columns whose |x| is within half the row's thickness; along X
// (any other axis) a column keeps the rows whose |y| is within half the column's thickness. Either
// way one float per column of the block is compared with one float of the row.
class BevelWorker {
  public:
    BevelWorker(const Rows& rows, const Axis& x, const Axis& y, const Thickness& t, bool along_y)
        : rows_(rows), x_(x), y_(y), t_(t), along_y_(along_y) {}

    void row(const RowPiece& p) {
        if (p.x0 != block_x0_)
            enter_block(p.x0, p.x1);
        const size_t at = rows_.offset(p);
        const uint32_t n = p.x1 - p.x0;
        if (along_y_)
            rows_.ops.keep_within(rows_.in + at, column_, t_.at(p.y, y_.n) * 0.5f, rows_.out + at, n);
        else
            rows_.ops.keep_beyond(rows_.in + at, column_, std::fabs(y_.centre(p.y)), rows_.out + at, n);
    }

  private:
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            column_[i - x0] = along_y_ ? std::fabs(x_.centre(i)) : t_.at(i, x_.n) * 0.5f;
    }

    Rows rows_;
    Axis x_, y_;
    Thickness t_;
    bool along_y_;
    uint32_t block_x0_ = UINT32_MAX;
    float column_[row_block];
};

} // namespace

VoxelGrid sand_core_cpu(const VoxelGrid& grid, double core_x_mm, double core_y_mm, GridPool* pool) {
    if (grid.has_zero_count())
        return empty_like(grid);
    VoxelGrid out = output_like(grid, pool);
    const Rows rows{grid.data(), out.data(), grid.nx, grid.ny, best_row_ops()};
    const Axis x(grid.nx, grid.width_mm), y(grid.ny, grid.height_mm);
    const auto cx = static_cast<float>(core_x_mm);
    const auto cy = static_cast<float>(core_y_mm);
    parallel_for_row_pieces(grid.nx, grid.ny, grid.nz, [&] { return SandWorker(rows, x, y, cx, cy); });
    return out;
}

VoxelGrid bevel_cpu(const VoxelGrid& grid, uint32_t axis, double side_a_mm, double side_b_mm,
                    GridPool* pool) {
    if (grid.has_zero_count())
        return empty_like(grid);
    const auto a = static_cast<float>(side_a_mm);
    const auto b = static_cast<float>(side_b_mm);
    const auto w = static_cast<float>(grid.width_mm);
    const auto h = static_cast<float>(grid.height_mm);
    const Thickness thickness{a, b - a, axis == 1 ? w : h};
    VoxelGrid out = output_like(grid, pool);
    const Rows rows{grid.data(), out.data(), grid.nx, grid.ny, best_row_ops()};
    const Axis x(grid.nx, grid.width_mm), y(grid.ny, grid.height_mm);
    parallel_for_row_pieces(grid.nx, grid.ny, grid.nz,
                            [&] { return BevelWorker(rows, x, y, thickness, axis == 1); });
    return out;
}

} // namespace brakmor
