#pragma once

#include <functional>
#include <optional>

class EngineHandle;

// The engine's history cursor, moved one step at a time: the one road of undo, redo, the jump to a
// step and the save's visit of every step.
class HistoryWalk {
  public:
    struct Cursor {
        int index = 0;
        int count = 0;
    };
    enum class End { Reached, Refused, Stopped };

    explicit HistoryWalk(const EngineHandle& engine) : engine_(engine) {}

    // Nothing without an engine or when it cannot tell.
    std::optional<Cursor> cursor() const;
    // One redo (forward) or undo; false when the engine refused it.
    bool step(bool forward) const;
    // Steps from at to target, at following every step taken. visit runs after each step and stops
    // the walk by returning false. Refused: the engine refused the step toward target from at.
    End walk(int& at, int target, const std::function<bool()>& visit = {}) const;

  private:
    const EngineHandle& engine_;
};
