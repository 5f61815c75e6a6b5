#pragma once

#include "core/engine_error.h"
#include "core/grid_facts.h"
#include "core/grid_storage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brakmor {

class GridPool;

// A box of material bytes with its physical size. Voxel (x, y, z) is byte (z * ny + y) * nx + x.
// Move-only: a copy of hundreds of megabytes is always spelled out with clone().
class VoxelGrid {
  public:
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t nz = 0;
    double width_mm = 0.0;
    double height_mm = 0.0;
    double length_mm = 0.0;

    VoxelGrid() = default;
    // Zero-filled grid. Throws GridTooLarge when nx * ny * nz bytes cannot be addressed and
    // std::bad_alloc when they cannot be obtained.
    VoxelGrid(uint32_t nx, uint32_t ny, uint32_t nz, double width_mm, double height_mm, double length_mm);

    // A grid whose bytes are left unset: for callers that write every byte, which saves a pass. With a
    // pool, the storage of a released grid of the same size is taken when there is one.
    static VoxelGrid for_overwrite(uint32_t nx, uint32_t ny, uint32_t nz, double width_mm, double height_mm,
                                   double length_mm, GridPool* pool = nullptr);

    VoxelGrid(VoxelGrid&&) noexcept = default;
    VoxelGrid& operator=(VoxelGrid&&) noexcept = default;
    VoxelGrid(const VoxelGrid&) = delete;
    VoxelGrid& operator=(const VoxelGrid&) = delete;

    VoxelGrid clone(GridPool* pool = nullptr) const;

    // Gives up the bytes, for a pool to keep; the grid is left without voxels.
    GridStorage take_storage() && noexcept;

    size_t voxel_count() const { return size_; }
    size_t slice_size() const { return size_t{nx} * ny; }
    bool has_zero_count() const { return nx == 0 || ny == 0 || nz == 0; }

    // Every mutable access drops the known facts: the bytes may change behind them.
    uint8_t* data() {
        forget_facts();
        return bytes_.data();
    }
    const uint8_t* data() const { return bytes_.data(); }
    std::span<uint8_t> voxels() {
        forget_facts();
        return {bytes_.data(), size_};
    }
    std::span<const uint8_t> voxels() const { return {bytes_.data(), size_}; }

    uint8_t at(uint32_t x, uint32_t y, uint32_t z) const { return bytes_.data()[index(x, y, z)]; }
    uint8_t& at(uint32_t x, uint32_t y, uint32_t z) {
        forget_facts();
        return bytes_.data()[index(x, y, z)];
    }
    size_t index(uint32_t x, uint32_t y, uint32_t z) const { return (size_t{z} * ny + y) * nx + x; }

    // The occupied box and filled count as the writer of the bytes found them while writing, so that
    // readers need not scan the grid for them; empty where nobody handed them over.
    const std::optional<GridFacts>& known_facts() const { return facts_; }
    // After the last write: the facts must be exactly those of the bytes.
    void set_known_facts(const GridFacts& facts) { facts_ = facts; }

  private:
    void allocate(bool zeroed, GridPool* pool);
    // Only written when set: kernels ask for data() from many threads at once.
    void forget_facts() {
        if (facts_)
            facts_.reset();
    }

    GridStorage bytes_;
    size_t size_ = 0;
    std::optional<GridFacts> facts_;
};

// Thrown when a grid's byte count overflows the address space; its text is the caller's message.
class GridTooLarge : public EngineError {
  public:
    GridTooLarge()
        : EngineError("memoria insuficiente: la grilla pedida no cabe en el espacio de direcciones") {}
};

// nx * ny * nz, or false when it does not fit in size_t.
bool checked_voxel_count(uint32_t nx, uint32_t ny, uint32_t nz, size_t& out);

} // namespace brakmor
