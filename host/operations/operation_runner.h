#pragma once

#include "history_step_record.h"
#include "operation_kinds.h"

#include <QList>
#include <QString>

#include <functional>

class EngineHandle;
class ErrorReport;
class GpuSwitch;
class HistoryStepLists;
class InterfaceLanguage;
class LengthUnits;
class PreviewPublisher;
class StackConfig;

// The calls that change the engine's voxel state: the two stack creates, the operations of the
// operation table, undo, redo, the jump to a step and the discard. Each refreshes the preview and
// the history lists and returns whether the engine took it and its preview is on show.
class OperationRunner {
  public:
    struct Parts {
        EngineHandle& engine;
        ErrorReport& errors;
        const InterfaceLanguage& language;
        const LengthUnits& units;
        PreviewPublisher& preview;
        HistoryStepLists& history;
        StackConfig& stack;
        GpuSwitch& gpu;
    };
    // resolution gives the current voxel resolution, from which every grid is computed.
    OperationRunner(Parts parts, std::function<int()> resolution, std::function<void()> saveSettings);

    // One road for every row of the operation table: values are limited, handed to the engine, shown,
    // and kept as the step's record.
    bool runOperation(const OperationKind& kind, HistoryStepRecord values);
    bool applyTwistWith(double turns);
    bool applySandCoreWith(double coreX, double coreY);
    bool applyBevelWith(int axis, double sideA, double sideB);

    bool createStackFromConfigValues(double widthMm, double lengthMm, int layers, double layerThicknessMm);
    bool createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                           const QList<int>& materialIds, const QString& label);
    bool createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                               const QString& cellsJson, double widthMm, double lengthMm);

    // Undo (false) or redo (true) one step, then the preview and the lists.
    bool stepHistory(bool forward);
    bool jumpToHistoryIndex(int index);
    // A fresh engine without a stack; false when none could be made.
    bool discardCurrentStack();

    QString backendName(int execMode) const;

  private:
    // The "ts" of the log lines: local time, ISO form with milliseconds.
    static QString timestamp();
    void logOperationMetrics(const char* computeLine) const;

    Parts parts_;
    std::function<int()> resolution_;
    std::function<void()> saveSettings_;
};
