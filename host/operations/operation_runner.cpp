/*
 * Drives the engine through operations, undo, redo and jumps to a history step. Each public call
 * first asks the error report to begin an engine call and returns false if it refuses. An
 * operation limits its values to the cross-section on show, derives the grid from the current
 * resolution, logs a start line, and runs the row's engine function. It then logs metrics, renders
 * the preview, records the step in history and logs an end line. The history moves use a
 * HistoryWalk over the engine, then re-render and resync the lists. Once the engine has accepted a
 * call, the return value is the preview's render result.
 */
#include "operations/operation_runner.h"

#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/history_updates.h"
#include "history/history_walk.h"
#include "language/interface_language.h"
#include "operations/log_timestamp.h"
#include "operations/state_preview.h"

#include <QDebug>
#include <QElapsedTimer>

#include <brakmor_engine.h>

#include <algorithm>

// "[Native] <logName> <what>".
static QByteArray logLine(const OperationKind& kind, const char* what) {
    // For example, logName "sandCore" with "end" gives "[Native] sandCore end".
    return QByteArray("[Native] ") + QByteArray(kind.logName.data(), kind.logName.size()) + ' ' + what;
}

OperationRunner::OperationRunner(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                                 StatePreview& preview, HistoryUpdates& history,
                                 const VoxelResolution& resolution)
    : engine_(engine), errors_(errors), language_(language), preview_(preview), history_(history),
      resolution_(resolution) {}

void OperationRunner::logOperationMetrics(const char* computeLine) const {
    OpMetrics metrics{};
    // When the engine reports no metrics, no compute line is written.
    if (!engine_last_metrics(engine_.get(), &metrics))
        return;
    qInfo() << computeLine << "backend" << backendName(static_cast<int>(metrics.exec_mode)) << "opMs"
            << metrics.op_ms << "totalMs" << metrics.total_ms << "grid" << metrics.nx << metrics.ny
            << metrics.nz;
}

QString OperationRunner::backendName(int execMode) const {
    // Maps the engine's exec mode to a translated name, and any other mode reads as
    // "backend.unknown".
    switch (execMode) {
    case ENGINE_EXEC_CPU:
        return language_.tr(QStringLiteral("backend.cpu"));
    case ENGINE_EXEC_GPU:
        return language_.tr(QStringLiteral("backend.gpu"));
    case ENGINE_EXEC_GPU_FALLBACK_CPU:
        return language_.tr(QStringLiteral("backend.fallback"));
    default:
        return language_.tr(QStringLiteral("backend.unknown"));
    }
}

bool OperationRunner::runOperation(const OperationKind& kind, HistoryStepRecord values) {
    if (!errors_.beginEngineCall())
        return false;
    // The kind is overwritten so that the record always matches the row that runs it.
    values.kind = kind.recordKind;
    // Values are limited before logging and before the engine call, so the log, the engine and the
    // stored history step all carry the same values.
    kind.limitTo(values, preview_.crossSection());
    // For example, resolution 55 gives a curve of 0.275^1.35 ≈ 0.175, which yields a grid of
    // 142x178x570.
    const GridSize grid = resolutionToGrid(resolution_.value());
    QElapsedTimer timer;
    timer.start();
    {
        QDebug line = qWarning();
        line << logLine(kind, "start").constData() << "ts" << logTimestamp();
        kind.logValues(line, values);
        line << "grid" << grid.nx << grid.ny << grid.nz;
    }
    const QByteArray endLine = logLine(kind, "end");
    // On refusal, only rows with endLineOnRefusal write an "ok false" end line. The error is
    // reported under the kind's label key, and there is no preview and no history step.
    if (!kind.runOnEngine(engine_.get(), values, grid)) {
        if (kind.endLineOnRefusal)
            qWarning() << endLine.constData() << "ts" << logTimestamp() << "elapsedMs" << timer.elapsed()
                       << "ok" << false;
        errors_.reportError(operationLabel(kind).labelKey);
        return false;
    }
    logOperationMetrics(logLine(kind, "compute").constData());
    QElapsedTimer previewTimer;
    previewTimer.start();
    // The preview is timed on its own. The step is added to history even when rendering fails, and
    // the render result is what this call returns.
    const bool ok = preview_.renderPreview();
    const qint64 previewMs = previewTimer.elapsed();
    history_.addOperationStep(values);
    // The twist also logs its preview time, and adds "opOk true" to separate the engine's success
    // from the preview's.
    if (kind.logsPreviewTime) {
        qInfo() << logLine(kind, "preview").constData() << "elapsedMs" << previewMs << "meshMaxDim"
                << preview_.previewMaxDim();
        qWarning() << endLine.constData() << "ts" << logTimestamp() << "elapsedMs" << timer.elapsed() << "ok"
                   << ok << "opOk" << true;
    } else {
        qWarning() << endLine.constData() << "ts" << logTimestamp() << "elapsedMs" << timer.elapsed() << "ok"
                   << ok;
    }
    return ok;
}

bool OperationRunner::applyTwistWith(double turns) {
    // These wrappers only fill a record; the limiting happens in runOperation.
    HistoryStepRecord values;
    values.turns = turns;
    return runOperation(twistOperation(), values);
}

bool OperationRunner::applySandCoreWith(double coreX, double coreY) {
    HistoryStepRecord values;
    values.coreX = coreX;
    values.coreY = coreY;
    return runOperation(sandCoreOperation(), values);
}

bool OperationRunner::applyBevelWith(int axis, double sideA, double sideB) {
    HistoryStepRecord values;
    values.axis = axis;
    values.sideA = sideA;
    values.sideB = sideB;
    return runOperation(bevelOperation(), values);
}

bool OperationRunner::stepHistory(bool forward) {
    if (!errors_.beginEngineCall())
        return false;
    // If the walk fails, the error key names the direction, and the preview and lists are left as
    // they were.
    if (!HistoryWalk(engine_).step(forward)) {
        errors_.reportError(forward ? QStringLiteral("hist.redo") : QStringLiteral("hist.undo"));
        return false;
    }
    const bool ok = preview_.renderPreview();
    history_.syncHistory(QString(), QString());
    return ok;
}

bool OperationRunner::jumpToHistoryIndex(int index) {
    if (!errors_.beginEngineCall())
        return false;
    const HistoryWalk walk(engine_);
    const std::optional<HistoryWalk::Cursor> cursor = walk.cursor();
    if (!cursor) {
        errors_.reportError(QStringLiteral("op.read_history"));
        return false;
    }
    // With an empty history there is no step to reach, so the call stops with "error.no_history".
    if (cursor->count == 0)
        return errors_.failWith(QStringLiteral("error.no_history"));
    // The target is clamped into the history. For example, with a count of 5, index 9 becomes 4
    // and index -2 becomes 0.
    const int target = std::max(0, std::min(index, cursor->count - 1));
    int current = cursor->index;
    // The walk moves current toward the target as far as the engine allows. Comparing current with
    // the start tells whether any step was taken, even when the walk was refused.
    const bool refused = walk.walk(current, target) == HistoryWalk::End::Refused;
    const bool moved = current != cursor->index;
    if (refused) {
        errors_.reportError(QStringLiteral("op.goto_step"));
        // Show the step the engine stopped on, so operations never act on a state not on show.
        if (moved) {
            preview_.renderPreview();
            history_.syncHistory(QString(), QString());
        }
        return false;
    }
    // If nothing moved, there is no re-render and the result is true. The lists are still synced.
    const bool ok = !moved || preview_.renderPreview();
    history_.syncHistory(QString(), QString());
    return ok;
}
