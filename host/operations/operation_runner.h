#pragma once

#include "operations/operation_kinds.h"
#include "operations/voxel_resolution.h"
#include "steps/history_step_record.h"

#include <QString>

class EngineHandle;
class ErrorReport;
class HistoryUpdates;
class InterfaceLanguage;
class StatePreview;

// The calls that move the engine's voxel state on: the operations of the operation table, undo, redo
// and the jump to a step. Each refreshes the preview and the history lists and returns whether the
// engine took it and its preview is on show.
class OperationRunner {
  public:
    // resolution gives the current voxel resolution, from which every grid is computed.
    OperationRunner(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                    StatePreview& preview, HistoryUpdates& history, const VoxelResolution& resolution);

    // One road for every row of the operation table: values are limited, handed to the engine, shown,
    // and kept as the step's record.
    bool runOperation(const OperationKind& kind, HistoryStepRecord values);
    bool applyTwistWith(double turns);
    bool applySandCoreWith(double coreX, double coreY);
    bool applyBevelWith(int axis, double sideA, double sideB);

    // Undo (false) or redo (true) one step, then the preview and the lists.
    bool stepHistory(bool forward);
    bool jumpToHistoryIndex(int index);

    QString backendName(int execMode) const;

  private:
    void logOperationMetrics(const char* computeLine) const;

    EngineHandle& engine_;
    ErrorReport& errors_;
    const InterfaceLanguage& language_;
    StatePreview& preview_;
    HistoryUpdates& history_;
    const VoxelResolution& resolution_;
};
