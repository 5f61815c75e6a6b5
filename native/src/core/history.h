#pragma once

#include "core/recipe_op.h"
#include "core/voxel_grid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brakmor {

using Snapshot = std::shared_ptr<const VoxelGrid>;

// A linear undo history of immutable grids. Snapshot i + 1 is ops[i] applied to snapshot i; the
// steps after the cursor are the redo steps.
class History {
  public:
    bool empty() const { return snapshots_.empty(); }
    size_t size() const { return snapshots_.size(); }
    uint64_t cursor() const { return cursor_; }
    bool has_current() const { return cursor_ < snapshots_.size(); }
    const Snapshot& current() const { return snapshots_[cursor_]; }
    uint64_t current_state_id() const { return state_ids_[cursor_]; }
    const std::vector<RecipeOp>& ops() const { return ops_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    const std::vector<uint64_t>& state_ids() const { return state_ids_; }
    uint64_t state_counter() const { return state_counter_; }

    // The bytes the first count operations take in the saved document, each as given when it came in.
    uint64_t ops_bytes(size_t count) const { return count == 0 ? 0 : ops_bytes_ends_[count - 1]; }

    // Drops the redo steps and appends grid as the new current step, op taking op_bytes in the saved
    // document. Strong guarantee: when memory runs out nothing has changed.
    void push(Snapshot grid, const RecipeOp& op, uint64_t op_bytes);
    // A new history of one step; the state counter keeps counting.
    void set_base(Snapshot grid);
    // A rebuilt history numbered 1 to n with the cursor on the last step; ops_bytes parallel to ops.
    void replace(std::vector<Snapshot> snapshots, std::vector<RecipeOp> ops, std::vector<uint64_t> ops_bytes);

    bool undo();
    bool redo();

  private:
    uint64_t next_state_id();

    std::vector<RecipeOp> ops_;
    std::vector<uint64_t> ops_bytes_ends_; // the bytes of ops_[0..i] together, parallel to ops_
    std::vector<Snapshot> snapshots_;
    std::vector<uint64_t> state_ids_;
    uint64_t cursor_ = 0;
    uint64_t state_counter_ = 0;
};

} // namespace brakmor
