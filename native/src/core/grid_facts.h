#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brakmor {

// The smallest box that holds every non-empty voxel, inclusive bounds.
struct OccupiedBox {
    bool any = false;
    uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;

    uint32_t count_x() const { return x1 - x0 + 1; }
    uint32_t count_y() const { return y1 - y0 + 1; }
    uint32_t count_z() const { return z1 - z0 + 1; }
};

// The occupied box and the count of non-empty voxels of a grid.
struct GridFacts {
    OccupiedBox box;
    size_t filled = 0;
};

// The box holding both. Minima and maxima are exact, so parts merged in any order give the same box.
inline OccupiedBox merge_boxes(OccupiedBox a, const OccupiedBox& b) {
    if (!b.any)
        return a;
    if (!a.any)
        return b;
    a.x0 = std::min(a.x0, b.x0);
    a.x1 = std::max(a.x1, b.x1);
    a.y0 = std::min(a.y0, b.y0);
    a.y1 = std::max(a.y1, b.y1);
    a.z0 = std::min(a.z0, b.z0);
    a.z1 = std::max(a.z1, b.z1);
    return a;
}

inline GridFacts merge_facts(GridFacts a, const GridFacts& b) {
    a.box = merge_boxes(a.box, b.box);
    a.filled += b.filled;
    return a;
}

} // namespace brakmor
