#include "operation_runner.h"

#include "engine_handle.h"
#include "error_report.h"
#include "gpu_switch.h"
#include "history_step_lists.h"
#include "interface_language.h"
#include "preview_publisher.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>

#include <brakmor_engine.h>

#include <algorithm>

QString OperationRunner::timestamp() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// "[Native] <logName> <what>".
static QByteArray logLine(const OperationKind& kind, const char* what) {
    return QByteArray("[Native] ") + QByteArray(kind.logName.data(), kind.logName.size()) + ' ' + what;
}

OperationRunner::OperationRunner(Parts parts, std::function<int()> resolution,
                                 std::function<void()> saveSettings)
    : parts_(parts), resolution_(std::move(resolution)), saveSettings_(std::move(saveSettings)) {}

void OperationRunner::logOperationMetrics(const char* computeLine) const {
    OpMetrics metrics{};
    if (!engine_last_metrics(parts_.engine.get(), &metrics))
        return;
    qInfo() << computeLine << "backend" << backendName(static_cast<int>(metrics.exec_mode)) << "opMs"
            << metrics.op_ms << "totalMs" << metrics.total_ms << "grid" << metrics.nx << metrics.ny
            << metrics.nz;
}

QString OperationRunner::backendName(int execMode) const {
    switch (execMode) {
    case 1:
        return parts_.language.tr(QStringLiteral("backend.cpu"));
    case 2:
        return parts_.language.tr(QStringLiteral("backend.gpu"));
    case 3:
        return parts_.language.tr(QStringLiteral("backend.fallback"));
    default:
        return parts_.language.tr(QStringLiteral("backend.unknown"));
    }
}

bool OperationRunner::runOperation(const OperationKind& kind, HistoryStepRecord values) {
    ErrorReport& errors = parts_.errors;
    if (!errors.beginEngineCall())
        return false;
    values.kind = kind.recordKind;
    kind.limitTo(values, parts_.preview.crossSection());
    const GridSize grid = resolutionToGrid(resolution_());
    QElapsedTimer timer;
    timer.start();
    {
        QDebug line = qWarning();
        line << logLine(kind, "start").constData() << "ts" << timestamp();
        kind.logValues(line, values);
        line << "grid" << grid.nx << grid.ny << grid.nz;
    }
    const QByteArray endLine = logLine(kind, "end");
    if (!kind.runOnEngine(parts_.engine.get(), values, grid)) {
        if (kind.endLineOnRefusal)
            qWarning() << endLine.constData() << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok"
                       << false;
        errors.reportError(kind.labelKey);
        return false;
    }
    logOperationMetrics(logLine(kind, "compute").constData());
    QElapsedTimer previewTimer;
    previewTimer.start();
    const bool ok = parts_.preview.renderPreview();
    const qint64 previewMs = previewTimer.elapsed();
    parts_.history.addOperationStep(values);
    if (kind.logsPreviewTime) {
        qInfo() << logLine(kind, "preview").constData() << "elapsedMs" << previewMs << "meshMaxDim"
                << parts_.preview.previewMaxDim();
        qWarning() << endLine.constData() << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok"
                   << ok << "opOk" << true;
    } else {
        qWarning() << endLine.constData() << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok"
                   << ok;
    }
    return ok;
}

bool OperationRunner::applyTwistWith(double turns) {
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
    EngineHandle& engine = parts_.engine;
    if (!parts_.errors.beginEngineCall())
        return false;
    if (!(forward ? engine_redo(engine.get()) : engine_undo(engine.get()))) {
        parts_.errors.reportError(forward ? QStringLiteral("hist.redo") : QStringLiteral("hist.undo"));
        return false;
    }
    const bool ok = parts_.preview.renderPreview();
    parts_.history.syncHistory(QString(), QString());
    return ok;
}

bool OperationRunner::jumpToHistoryIndex(int index) {
    EngineHandle& engine = parts_.engine;
    ErrorReport& errors = parts_.errors;
    HistoryStepLists& history = parts_.history;
    if (!errors.beginEngineCall())
        return false;
    uint32_t cursor = 0;
    uint32_t count = 0;
    if (!engine_history_cursor(engine.get(), &cursor, &count)) {
        errors.reportError(QStringLiteral("op.read_history"));
        return false;
    }
    if (count == 0)
        return errors.failWith(QStringLiteral("error.no_history"));
    const int target = std::max(0, std::min(index, static_cast<int>(count) - 1));
    int current = static_cast<int>(cursor);
    bool moved = false;
    while (current != target) {
        const bool back = current > target;
        if (!(back ? engine_undo(engine.get()) : engine_redo(engine.get()))) {
            errors.reportError(QStringLiteral("op.goto_step"));
            // Show the step the engine stopped on, so operations never act on a state not on show.
            if (moved) {
                parts_.preview.renderPreview();
                history.syncHistory(QString(), QString());
            }
            return false;
        }
        current += back ? -1 : 1;
        moved = true;
    }
    if (!moved) {
        history.syncHistory(QString(), QString());
        return true;
    }
    const bool ok = parts_.preview.renderPreview();
    history.syncHistory(QString(), QString());
    return ok;
}

bool OperationRunner::discardCurrentStack() {
    parts_.engine.renew();
    if (!parts_.engine)
        return false;
    parts_.gpu.adoptFreshEngine();
    parts_.preview.discard();
    parts_.history.discard();
    return true;
}
