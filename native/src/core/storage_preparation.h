#pragma once

#include "core/grid_pool.h"

#include <cstddef>
#include <thread>

namespace brakmor {

// Maps the storage of the next grid and writes one byte of every page on a thread of its own, then
// hands it to the pool, so that the operation after it writes into pages that are there already. A
// forward session (create, twist, sand core, bevel) would otherwise pay every new grid's page faults, the
// pool being refilled only by released steps. The storage comes from the pool's own take(), so what
// the pool keeps plus the preparation never exceeds the pool's capacity. Owned by one engine.
class StoragePreparation {
  public:
    explicit StoragePreparation(GridPoolPtr pool) : pool_(std::move(pool)) {}
    ~StoragePreparation() { finish(); }
    StoragePreparation(const StoragePreparation&) = delete;
    StoragePreparation& operator=(const StoragePreparation&) = delete;

    // Prepares storage for a grid of bytes, unless the pool keeps one of its size or it is too small
    // to be kept. A preparation still running is finished first.
    void start(size_t bytes);
    // Whether start would make anything for a grid of bytes.
    bool needed(size_t bytes) const;
    // Stops a running preparation and waits for it; the pages it reached go to the pool all the same.
    void finish() noexcept;

  private:
    GridPoolPtr pool_;
    std::jthread worker_;
};

} // namespace brakmor
