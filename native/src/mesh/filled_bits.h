#pragma once

#include "core/grid_view.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace brakmor {

// Words kept from one export to the next, so that a repeated export writes its bits into pages that
// are mapped already.
class BitStorage {
  public:
    // At least words words, their values unspecified.
    uint64_t* reserve(size_t words);

  private:
    std::unique_ptr<uint64_t[]> words_;
    size_t size_ = 0;
};

// One bit per voxel of a grid view, set where the voxel is filled: a face lies only where these bits
// differ, so the mesher compares a row in a few words whatever its materials. Each row has one bit more
// than the view's rows (clear, for the faces past the last voxel). The same pass finds which materials
// the view holds.
class FilledBits {
  public:
    // Every row read once, in parallel over slices; the AVX2 build where the machine runs it, which
    // gives the same bits and materials.
    // The bits are kept in storage, which must outlive them.
    FilledBits(const GridView& g, BitStorage& storage);

    uint32_t words() const { return words_; }
    const uint64_t* row(uint32_t y, uint32_t z) const { return bits_ + (size_t{z} * ny_ + y) * words_; }
    // A row of empty voxels, for the planes at the grid's ends.
    const uint64_t* empty() const { return empty_.data(); }
    // The ids of the materials present, ascending, without 0.
    std::vector<uint8_t> present_materials() const;

  private:
    uint32_t words_, ny_;
    uint64_t* bits_ = nullptr; // every word written by the constructor
    std::vector<uint64_t> empty_;
    std::array<uint8_t, 256> present_{};
};

} // namespace brakmor
