/*
 * Keeps up to two mapped grid storages for reuse, under one mutex, and ties snapshots to the pool
 * so their storage returns there. take reuses a kept mapping of the same mapped length, or else
 * frees every kept one before mapping anew. give_back fills an empty slot or evicts the oldest.
 * make_snapshot's deleter hands storage back only while the pool still lives, through a weak
 * reference.
 */
#include "core/grid_pool.h"

#include <algorithm>
#include <utility>

namespace brakmor {

GridStorage GridPool::take(size_t bytes) {
    const size_t length = GridStorage::mapped_length(bytes);
    std::array<GridStorage, capacity> freed; // unmapped after the lock is let go
    {
        const std::lock_guard lock(mutex_);
        if (length != 0) {
            for (size_t i = 0; i < capacity; ++i) {
                if (kept_[i].mapped_bytes() != length)
                    continue;
                GridStorage hit = std::move(kept_[i]);
                // Shifting the hit's slot to the end keeps the order oldest first with empty slots
                // last.
                std::rotate(kept_.begin() + static_cast<std::ptrdiff_t>(i),
                            kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept_.end());
                return hit;
            }
        }
        // A miss, or a zero length, frees every kept mapping, so what the pool holds never adds to
        // the new one.
        freed = std::move(kept_);
    }
    freed = {};
    return GridStorage(bytes);
}

void GridPool::give_back(GridStorage storage) noexcept {
    if (storage.mapped_bytes() == 0)
        return;
    storage.mark_written();
    // Declared before the lock, so an evicted storage is destroyed after the mutex is released.
    GridStorage oldest;
    const std::lock_guard lock(mutex_);
    const auto empty =
        std::find_if(kept_.begin(), kept_.end(), [](const GridStorage& s) { return s.data() == nullptr; });
    if (empty != kept_.end()) {
        *empty = std::move(storage);
        return;
    }
    oldest = std::move(kept_.front());
    std::rotate(kept_.begin(), kept_.begin() + 1, kept_.end());
    kept_.back() = std::move(storage);
}

void GridPool::clear() noexcept {
    // Declared before the lock, so the unmapping happens after the mutex is released.
    std::array<GridStorage, capacity> freed;
    const std::lock_guard lock(mutex_);
    freed = std::move(kept_);
}

size_t GridPool::kept() const {
    const std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(kept_.begin(), kept_.end(), [](const GridStorage& s) { return s.data() != nullptr; }));
}

size_t GridPool::kept_bytes() const {
    const std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const GridStorage& s : kept_)
        bytes += s.mapped_bytes();
    return bytes;
}

bool GridPool::keeps(size_t length) const {
    const std::lock_guard lock(mutex_);
    return length != 0 && std::any_of(kept_.begin(), kept_.end(),
                                      [length](const GridStorage& s) { return s.mapped_bytes() == length; });
}

namespace {

// Hands the grid's storage to the pool while there is one.
struct ReturnToPool {
    std::weak_ptr<GridPool> pool;
    void operator()(VoxelGrid* grid) const noexcept {
        const std::unique_ptr<VoxelGrid> owned(grid);
        if (const GridPoolPtr alive = pool.lock())
            alive->give_back(std::move(*owned).take_storage());
    }
};

} // namespace

std::shared_ptr<const VoxelGrid> make_snapshot(VoxelGrid grid, const GridPoolPtr& pool) {
    auto owned = std::make_unique<VoxelGrid>(std::move(grid));
    // Without a pool the snapshot has the default deleter and its storage is simply freed.
    if (!pool)
        return owned;
    // The deleter holds only a weak pointer, so snapshots never keep the pool alive.
    std::unique_ptr<VoxelGrid, ReturnToPool> recycled(owned.release(), ReturnToPool{pool});
    return recycled;
}

} // namespace brakmor
