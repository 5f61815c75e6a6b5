/*
 * Finds where a grid's non-zero voxels lie and how many there are, splitting the work over z
 * slices with TBB and merging the partial results. occupied_box scans each row for its first and
 * last non-zero byte. grid_facts gets the box and the count in one pass through RowOps.
 * crop_to_occupied copies the box into a new grid, and box_extents scales voxel counts by voxel
 * size.
 */
#include "core/occupancy.h"

#include "core/parallel.h"
#include "core/row_ops.h"

#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brakmor {

// Whether the 64 bytes at p are all zero: one OR over eight words, so long empty stretches run at
// memory speed.
static bool zero_block(const uint8_t* p) {
    uint64_t w[8];
    std::memcpy(w, p, sizeof w);
    return ((w[0] | w[1]) | (w[2] | w[3]) | (w[4] | w[5]) | (w[6] | w[7])) == 0;
}

// First non-empty byte of a row, or n; 64 and then eight bytes at a time across the empty stretch.
static size_t first_filled(const uint8_t* row, size_t n) {
    size_t i = 0;
    // With n 100 and the first non-zero at 70: block 0–63 is zero, no whole block fits at 64, the
    // word at 64 is non-zero, and the byte loop returns 70.
    while (i + 64 <= n && zero_block(row + i))
        i += 64;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        if (word != 0)
            break;
    }
    for (; i < n; ++i)
        if (row[i] != 0)
            return i;
    // n means the row has no filled byte; slice_box checks for this before asking for the last
    // one.
    return n;
}

static size_t last_filled(const uint8_t* row, size_t n) {
    // Mirrors first_filled from the end of the row; the result is n only for an all-zero row.
    size_t i = n;
    while (i >= 64 && zero_block(row + i - 64))
        i -= 64;
    for (; i >= 8; i -= 8) {
        uint64_t word;
        std::memcpy(&word, row + i - 8, 8);
        if (word != 0)
            break;
    }
    while (i > 0) {
        --i;
        if (row[i] != 0)
            return i;
    }
    return n;
}

static OccupiedBox slice_box(const VoxelGrid& grid, uint32_t z) {
    OccupiedBox box;
    for (uint32_t y = 0; y < grid.ny; ++y) {
        const uint8_t* row = grid.data() + grid.index(0, y, z);
        const size_t first = first_filled(row, grid.nx);
        if (first == grid.nx)
            continue;
        const auto last = static_cast<uint32_t>(last_filled(row, grid.nx));
        // Rows arrive in increasing y, so y0 is the first filled row and y1 just follows the
        // latest one.
        if (!box.any) {
            box = {true, static_cast<uint32_t>(first), last, y, y, z, z};
        } else {
            box.x0 = std::min(box.x0, static_cast<uint32_t>(first));
            box.x1 = std::max(box.x1, last);
            box.y1 = y;
        }
    }
    return box;
}

OccupiedBox occupied_box(const VoxelGrid& grid) {
    if (grid.has_zero_count())
        return {};
    // Each range of slices folds its slice boxes into an empty box through merge_boxes, and the
    // partial boxes are combined the same way.
    return tbb::parallel_reduce(
        tbb::blocked_range<uint32_t>(0, grid.nz), OccupiedBox{},
        [&](const tbb::blocked_range<uint32_t>& r, OccupiedBox box) {
            for (uint32_t z = r.begin(); z != r.end(); ++z)
                box = merge_boxes(box, slice_box(grid, z));
            return box;
        },
        merge_boxes);
}

static bool is_whole(const VoxelGrid& g, const OccupiedBox& b) {
    return b.x0 == 0 && b.y0 == 0 && b.z0 == 0 && b.x1 == g.nx - 1 && b.y1 == g.ny - 1 && b.z1 == g.nz - 1;
}

VoxelGrid crop_to_occupied(const VoxelGrid& grid) {
    const OccupiedBox box = occupied_box(grid);
    // Empty or full grids are cloned whole instead of cropped.
    if (!box.any || is_whole(grid, box))
        return grid.clone();
    const Extents e = occupied_extents(grid);
    VoxelGrid out = VoxelGrid::for_overwrite(box.count_x(), box.count_y(), box.count_z(), e.width_mm,
                                             e.height_mm, e.length_mm);
    // Output slice k copies out.ny rows of out.nx bytes, starting at the box corner offset by row
    // j and slice k.
    parallel_for_slices(out.nz, [&](uint32_t k) {
        for (uint32_t j = 0; j < out.ny; ++j)
            std::memcpy(out.data() + out.index(0, j, k),
                        grid.data() + grid.index(box.x0, box.y0 + j, box.z0 + k), out.nx);
    });
    return out;
}

Extents occupied_extents(const VoxelGrid& grid) {
    return box_extents(grid, occupied_box(grid));
}

Extents box_extents(const VoxelGrid& grid, const OccupiedBox& box) {
    if (!box.any || is_whole(grid, box))
        return {grid.width_mm, grid.height_mm, grid.length_mm};
    // Count times voxel size: a box 50 voxels wide in a 200-voxel, 100 mm grid gives 25 mm.
    return {box.count_x() * (grid.width_mm / grid.nx), box.count_y() * (grid.height_mm / grid.ny),
            box.count_z() * (grid.length_mm / grid.nz)};
}

size_t count_filled(const VoxelGrid& grid) {
    const uint8_t* p = grid.data();
    const RowOps ops = best_row_ops();
    // The count ignores layout, so it runs over the flat array in grains of 1 Mi voxels.
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, grid.voxel_count(), size_t{1} << 20), size_t{0},
        [p, &ops](const tbb::blocked_range<size_t>& r, size_t total) {
            return total + ops.count_filled(p + r.begin(), r.end() - r.begin());
        },
        [](size_t a, size_t b) { return a + b; });
}

MaterialStats material_stats(const VoxelGrid& grid) {
    return stats_from_count(grid, count_filled(grid));
}

GridFacts grid_facts(const VoxelGrid& grid) {
    if (grid.has_zero_count())
        return {};
    const RowOps ops = best_row_ops();
    return tbb::parallel_reduce(
        tbb::blocked_range<uint32_t>(0, grid.nz), GridFacts{},
        [&](const tbb::blocked_range<uint32_t>& r, GridFacts facts) {
            // One pass over each slice gives its count and its box.
            for (uint32_t z = r.begin(); z != r.end(); ++z) {
                const RowsFacts f = ops.rows_facts(grid.data() + grid.index(0, 0, z), grid.nx, grid.ny);
                // Slices with no filled voxels are skipped, so they cannot widen the box.
                if (f.filled != 0)
                    facts = merge_facts(facts,
                                        GridFacts{OccupiedBox{true, f.x0, f.x1, f.y0, f.y1, z, z}, f.filled});
            }
            return facts;
        },
        merge_facts);
}

GridFacts known_or_scanned_facts(const VoxelGrid& grid) {
    // Facts handed over with the grid are used as they are, without a scan.
    return grid.known_facts() ? *grid.known_facts() : grid_facts(grid);
}

MaterialStats stats_from_count(const VoxelGrid& grid, size_t filled) {
    const size_t all = grid.voxel_count();
    // A grid with no voxels gets fill 0 instead of a division by zero.
    const double fill = all == 0 ? 0.0 : static_cast<double>(filled) / static_cast<double>(all);
    // Negative extents count as 0: a half-filled 10 by 20 by 30 mm grid gives 3000 mm³.
    const double box =
        std::fmax(grid.length_mm, 0.0) * (std::fmax(grid.height_mm, 0.0) * std::fmax(grid.width_mm, 0.0));
    return {std::fmax(box, 0.0) * fill, fill};
}

} // namespace brakmor
