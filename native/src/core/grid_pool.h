#pragma once

#include "core/grid_storage.h"
#include "core/voxel_grid.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

namespace brakmor {

// The mapped storage of grids the engine has let go of, kept for the next grid of the same size: a
// grid written into mapped pages pays no page faults. It holds at most two grids, and a request it
// cannot serve frees them all before new memory is mapped, so what it keeps plus an operation's two
// working grids never exceeds two grids. Owned by one engine; safe to hand storage back from any
// thread.
class GridPool {
  public:
    static constexpr size_t capacity = 2;

    // Storage for bytes: a kept mapping of the same length, or a new one (the kept ones freed first).
    GridStorage take(size_t bytes);
    // Keeps a mapping, the oldest kept one freed when full; plain allocations are freed.
    void give_back(GridStorage storage) noexcept;
    // Frees everything kept, for a road that allocates on its own.
    void clear() noexcept;
    size_t kept() const;
    // The bytes of everything kept, which a request takes or frees before it maps new memory.
    size_t kept_bytes() const;
    // Whether a mapping of length bytes (GridStorage::mapped_length) is kept.
    bool keeps(size_t length) const;

  private:
    mutable std::mutex mutex_;
    std::array<GridStorage, capacity> kept_; // oldest first, the empty ones at the end
};

using GridPoolPtr = std::shared_ptr<GridPool>;

// An immutable snapshot of grid whose storage goes back to pool when the last owner lets go (and is
// simply freed once the pool is gone).
std::shared_ptr<const VoxelGrid> make_snapshot(VoxelGrid grid, const GridPoolPtr& pool);

} // namespace brakmor
