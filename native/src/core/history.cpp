/*
 * Keeps four parallel vectors (snapshots, state ids, ops and running op byte totals) with a cursor
 * on the current snapshot. Undo and redo only move the cursor. Push cuts off the redo tail and
 * appends a step. set_base keeps counting state ids from the shared counter, while replace
 * renumbers them from 1.
 */
#include "core/history.h"

#include <algorithm>
#include <limits>

namespace brakmor {

namespace {

// Room for count entries, doubling the capacity when it runs out: a push then copies the history
// only now and then, and an operation costs the same at any history length. Throws before anything
// has changed, as reserve does.
template <class T> void reserve_room(std::vector<T>& entries, size_t count) {
    if (entries.capacity() < count)
        entries.reserve(std::max(count, entries.capacity() * 2));
}

} // namespace

uint64_t History::next_state_id() {
    // Saturates at the maximum instead of wrapping back to 0.
    if (state_counter_ != std::numeric_limits<uint64_t>::max())
        ++state_counter_;
    return state_counter_;
}

void History::push(Snapshot grid, const RecipeOp& op, uint64_t op_bytes) {
    // With cursor 2 and 5 snapshots, kept is 3: snapshots 3 and 4 drop and ops keep 2, then one of
    // each is appended, leaving 4 snapshots and 3 ops.
    const size_t kept = static_cast<size_t>(cursor_) + 1;
    // Every reserve comes before any resize, so a bad_alloc leaves the history untouched; the
    // appends below then fit in the reserved capacity.
    reserve_room(snapshots_, kept + 1);
    reserve_room(state_ids_, kept + 1);
    reserve_room(ops_, kept);
    reserve_room(ops_bytes_ends_, kept);
    snapshots_.resize(kept);
    state_ids_.resize(kept);
    // Read before the truncation, because it indexes ops_bytes_ends_ at cursor_ - 1.
    const uint64_t bytes_before = ops_bytes(static_cast<size_t>(cursor_));
    ops_.resize(static_cast<size_t>(cursor_));
    ops_bytes_ends_.resize(static_cast<size_t>(cursor_));
    ops_.push_back(op);
    ops_bytes_ends_.push_back(bytes_before + op_bytes);
    snapshots_.push_back(std::move(grid));
    state_ids_.push_back(next_state_id());
    cursor_ = snapshots_.size() - 1;
}

void History::set_base(Snapshot grid) {
    // The new vectors are allocated into locals before anything is cleared.
    std::vector<Snapshot> snapshots;
    snapshots.push_back(std::move(grid));
    std::vector<uint64_t> ids;
    ids.reserve(1);
    ops_.clear();
    ops_bytes_ends_.clear();
    snapshots_ = std::move(snapshots);
    ids.push_back(next_state_id());
    state_ids_ = std::move(ids);
    cursor_ = 0;
}

void History::replace(std::vector<Snapshot> snapshots, std::vector<RecipeOp> ops,
                      std::vector<uint64_t> ops_bytes) {
    std::vector<uint64_t> ids(snapshots.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = i + 1;
    // Turns per-op sizes into running ends: 10, 20, 5 become 10, 30, 35.
    for (size_t i = 1; i < ops_bytes.size(); ++i)
        ops_bytes[i] += ops_bytes[i - 1];
    snapshots_ = std::move(snapshots);
    ops_ = std::move(ops);
    ops_bytes_ends_ = std::move(ops_bytes);
    state_ids_ = std::move(ids);
    state_counter_ = state_ids_.size();
    // An empty history gets cursor 0, for which has_current is false.
    cursor_ = snapshots_.empty() ? 0 : snapshots_.size() - 1;
}

bool History::undo() {
    if (snapshots_.empty() || cursor_ == 0)
        return false;
    --cursor_;
    return true;
}

bool History::redo() {
    if (snapshots_.empty() || cursor_ + 1 >= snapshots_.size())
        return false;
    ++cursor_;
    return true;
}

} // namespace brakmor
