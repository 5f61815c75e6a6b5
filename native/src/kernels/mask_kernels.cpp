// Sand core and bevel: both keep a set of (x, y) positions over the whole length, the same in every
// Z slice. Each output row is its source row with the cut voxels set to 0.
#include "kernels/mask_kernels.h"

#include "core/float_math.h"
#include "core/resample.h"
#include "core/row_ops.h"
#include "core/row_tiles.h"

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

// Shared by both workers: where a tile's source and output bytes are, and the byte loops to use.
struct Rows {
    const uint8_t* in;
    uint8_t* out;
    uint32_t nx, ny;
    RowOps ops;
    size_t offset(uint32_t x, uint32_t y, uint32_t z) const { return (size_t{z} * ny + y) * nx + x; }
};

// The keep mask of a band of rows, row r of the tile at r * width: built once per tile and applied
// to the band in each of its slices. A band of whole rows is one run of bytes, so short rows cost no
// more than long ones; rows cut whole are cleared without reading their source.
template <class BandMask> class MaskWorker {
  public:
    MaskWorker(const Rows& rows, const BandMask& band) : rows_(rows), band_(band) {}

    void tile(const RowTile& t) {
        const uint32_t n = t.width();
        band_.fill(t, mask_, cut_);
        for (uint32_t z = t.z0; z != t.z1; ++z) {
            const size_t at = rows_.offset(t.x0, t.y0, z);
            for (uint32_t r = 0; r != t.rows();) {
                uint32_t end = r + 1;
                while (end != t.rows() && cut_[end] == cut_[r])
                    ++end;
                apply(at, r, end, n);
                r = end;
            }
        }
    }

  private:
    // Rows [r, end) of the band, all cut or all masked.
    void apply(size_t at, uint32_t r, uint32_t end, uint32_t n) {
        const size_t nx = rows_.nx;
        if (n == nx) {
            const size_t from = at + r * nx;
            const auto bytes = static_cast<uint32_t>((end - r) * nx);
            if (cut_[r])
                std::memset(rows_.out + from, 0, bytes);
            else
                rows_.ops.mask(rows_.in + from, mask_ + r * nx, rows_.out + from, bytes);
            return;
        }
        for (; r != end; ++r) {
            const size_t from = at + r * nx;
            if (cut_[r])
                std::memset(rows_.out + from, 0, n);
            else
                rows_.ops.mask(rows_.in + from, mask_ + size_t{r} * n, rows_.out + from, n);
        }
    }

    Rows rows_;
    BandMask band_;
    uint8_t mask_[band_bytes];
    bool cut_[max_band_rows];
};

// The same masks applied to the rows of a resample as they are gathered, so that the resampled grid
// is never written whole: a cut row is cleared without reading its source.
template <class BandMask> class ResampledMaskWorker {
  public:
    ResampledMaskWorker(const ResampleRows& source, const Rows& rows, const BandMask& band)
        : source_(source), rows_(rows), band_(band) {}

    void tile(const RowTile& t) {
        const uint32_t n = t.width();
        band_.fill(t, mask_, cut_);
        source_.enter(t);
        for (uint32_t z = t.z0; z != t.z1; ++z)
            for (uint32_t r = 0; r != t.rows(); ++r) {
                uint8_t* out = rows_.out + rows_.offset(t.x0, t.y0 + r, z);
                if (cut_[r]) {
                    std::memset(out, 0, n);
                    continue;
                }
                source_.gather(r, z, row_);
                rows_.ops.mask(row_, mask_ + size_t{r} * n, out, n);
            }
    }

  private:
    ResampleRows source_;
    Rows rows_;
    BandMask band_;
    uint8_t mask_[band_bytes];
    bool cut_[max_band_rows];
    uint8_t row_[row_block];
};

// A row keeps the columns within the core's width, or nothing when it is outside the core's height.
class SandCoreMask {
  public:
    SandCoreMask(const Axis& x, const Axis& y, float cx, float cy) : x_(x), y_(y), cx_(cx), cy_(cy) {}

    void fill(const RowTile& t, uint8_t* mask, bool* cut) {
        if (t.x0 != block_x0_)
            enter_block(t.x0, t.x1);
        const uint32_t n = t.width();
        for (uint32_t r = 0; r != t.rows(); ++r) {
            cut[r] = !(!(cy_ > 0.0f) || std::fabs(y_.centre(t.y0 + r)) <= cy_);
            if (!cut[r])
                std::memcpy(mask + size_t{r} * n, keep_x_, n);
        }
    }

  private:
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            keep_x_[i - x0] = !(cx_ > 0.0f) || std::fabs(x_.centre(i)) <= cx_ ? 0xFF : 0x00;
    }

    Axis x_, y_;
    float cx_, cy_;
    uint32_t block_x0_ = UINT32_MAX;
    uint8_t keep_x_[row_block] = {};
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
// way one float per column of the block is compared with one float of the row, and the comparison
// of a row of 0xFF bytes gives the row's mask.
class BevelMask {
  public:
    BevelMask(const Axis& x, const Axis& y, const Thickness& t, bool along_y, const RowOps& ops)
        : x_(x), y_(y), t_(t), along_y_(along_y), ops_(ops) {
        std::memset(all_, 0xFF, sizeof all_);
    }

    void fill(const RowTile& t, uint8_t* mask, bool* cut) {
        if (t.x0 != block_x0_)
            enter_block(t.x0, t.x1);
        const uint32_t n = t.width();
        for (uint32_t r = 0; r != t.rows(); ++r) {
            const uint32_t y = t.y0 + r;
            cut[r] = false;
            if (along_y_)
                ops_.keep_within(all_, column_, t_.at(y, y_.n) * 0.5f, mask + size_t{r} * n, n);
            else
                ops_.keep_beyond(all_, column_, std::fabs(y_.centre(y)), mask + size_t{r} * n, n);
        }
    }

  private:
    void enter_block(uint32_t x0, uint32_t x1) {
        block_x0_ = x0;
        for (uint32_t i = x0; i < x1; ++i)
            column_[i - x0] = along_y_ ? std::fabs(x_.centre(i)) : t_.at(i, x_.n) * 0.5f;
    }

    Axis x_, y_;
    Thickness t_;
    bool along_y_;
    RowOps ops_;
    uint32_t block_x0_ = UINT32_MAX;
    float column_[row_block] = {};
    uint8_t all_[row_block];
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
    const SandCoreMask band(x, y, cx, cy);
    parallel_for_row_tiles(grid.nx, grid.ny, grid.nz, [&] { return MaskWorker(rows, band); });
    return out;
}

VoxelGrid sand_core_resampled_cpu(const VoxelGrid& source, uint32_t nx, uint32_t ny, uint32_t nz,
                                  double core_x_mm, double core_y_mm, GridPool* pool) {
    if (source.has_zero_count() || nx == 0 || ny == 0 || nz == 0)
        return VoxelGrid(nx, ny, nz, source.width_mm, source.height_mm, source.length_mm);
    VoxelGrid out =
        VoxelGrid::for_overwrite(nx, ny, nz, source.width_mm, source.height_mm, source.length_mm, pool);
    const Rows rows{nullptr, out.data(), nx, ny, best_row_ops()};
    const Axis x(nx, source.width_mm), y(ny, source.height_mm);
    const SandCoreMask band(x, y, static_cast<float>(core_x_mm), static_cast<float>(core_y_mm));
    const ResampleRows resampled(source, nx, ny, nz, rows.ops);
    parallel_for_row_tiles(nx, ny, nz, [&] { return ResampledMaskWorker(resampled, rows, band); });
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
    const BevelMask band(x, y, thickness, axis == 1, rows.ops);
    parallel_for_row_tiles(grid.nx, grid.ny, grid.nz, [&] { return MaskWorker(rows, band); });
    return out;
}

} // namespace brakmor
