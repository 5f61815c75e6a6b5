/*
 * Moves the engine's history cursor one undo or redo at a time and reads its index and count. walk
 * repeats step toward a target and moves the caller's counter only after each accepted step.
 */
#include "history/history_walk.h"

#include "engine/engine_handle.h"

#include <brakmor_engine.h>

std::optional<HistoryWalk::Cursor> HistoryWalk::cursor() const {
    uint32_t index = 0;
    uint32_t count = 0;
    if (!engine_ || !engine_history_cursor(engine_.get(), &index, &count))
        return std::nullopt;
    return Cursor{static_cast<int>(index), static_cast<int>(count)};
}

bool HistoryWalk::step(bool forward) const {
    return forward ? engine_redo(engine_.get()) : engine_undo(engine_.get());
}

HistoryWalk::End HistoryWalk::walk(int& at, int target, const std::function<bool()>& visit) const {
    while (at != target) {
        const bool forward = at < target;
        if (!step(forward))
            return End::Refused;
        // On Refused or Stopped, at still counts exactly the steps taken, so the caller knows
        // where the walk ended.
        at += forward ? 1 : -1;
        if (visit && !visit())
            return End::Stopped;
    }
    return End::Reached;
}
