#pragma once

#include "steps/history_step_record.h"

#include <QString>

// What the parts that change the engine's history tell the history lists.
class HistoryUpdates {
  public:
    // The lists follow the engine's cursor and count; a label or description given names the last step.
    virtual void syncHistory(const QString& label, const QString& description) = 0;
    // A new stack: its seed step and its stack step, both described by seed.
    virtual void startHistory(const QString& label, const QString& description, HistoryStepRecord seed) = 0;
    // A step an operation has just added.
    virtual void addOperationStep(const HistoryStepRecord& record) = 0;
    // No stack: empty lists.
    virtual void discard() = 0;

  protected:
    ~HistoryUpdates() = default;
};
