#pragma once

#include "core/grid_view.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brakmor {

// Which material ids a part of a grid holds: flag[id] is 1 for those found.
using MaterialFlags = std::array<uint8_t, 256>;

// One bit per voxel of a slice, set where the voxel is filled: a face lies only where these bits
// differ, so the mesher compares a row in a few words whatever its materials. Each row has
// filled_words(nx) words, one bit more than the row (clear, for the faces past the last voxel).
inline uint32_t filled_words(uint32_t nx) {
    return nx / 64 + 1;
}

// Writes the bits of slice z of g into bits (ny rows of filled_words(nx) words, every word written)
// and marks the slice's materials in flags.
using FilledSliceFn = void (*)(const GridView& g, uint32_t z, uint64_t* bits, MaterialFlags& flags);

// The AVX2 build where the machine runs it, which gives the same bits and materials, else the portable
// one.
FilledSliceFn best_filled_slice();

// The ids flagged, ascending, without 0.
std::vector<uint8_t> flagged_materials(const MaterialFlags& flags);

} // namespace brakmor
