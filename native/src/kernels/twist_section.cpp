/*
 * Logs the size of the occupied region in the grid's middle Z slice as one line on standard error.
 * It finds the bounding box of the slice's non-zero voxels, converts it to millimetres and reports
 * the width, height, their ratio and the filled count.
 */
#include "kernels/twist_section.h"

#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace brakmor {

void log_twist_section(const VoxelGrid& grid, std::string_view label) {
    if (grid.has_zero_count())
        return;
    // With nz 5 this reads slice 2, and with nz 4 it reads slice 2, the upper of the two middle
    // slices.
    const uint32_t z = grid.nz / 2;
    size_t filled = 0;
    // The bounds start inverted, so the first filled voxel sets all four.
    uint32_t x0 = grid.nx, x1 = 0, y0 = grid.ny, y1 = 0;
    for (uint32_t y = 0; y < grid.ny; ++y) {
        const uint8_t* row = grid.data() + grid.index(0, y, z);
        for (uint32_t x = 0; x < grid.nx; ++x) {
            if (row[x] == 0)
                continue;
            ++filled;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (filled == 0)
        return;
    // The voxel pitch times the inclusive span: width 100 mm, nx 200, x0 10, x1 29 gives 0.5 × 20
    // = 10 mm.
    const double w = (grid.width_mm / grid.nx) * (x1 - x0 + 1.0);
    const double h = (grid.height_mm / grid.ny) * (y1 - y0 + 1.0);
    // The floor keeps the ratio finite when height_mm is 0.
    const double ratio = w / std::fmax(h, 0.000000001);
    std::string line = "[Native] twistSection ";
    line.append(label);
    line += " middleZ widthMm=" + fixed_decimals(w, 2) + " heightMm=" + fixed_decimals(h, 2) +
            " ratio=" + fixed_decimals(ratio, 3) + " filled=" + std::to_string(filled) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace brakmor
