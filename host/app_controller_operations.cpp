/*
 * Drives each shape operation and each stack creation through the native engine, then refreshes
 * the preview and the history list. Every entry point clears the last error, fails without an
 * engine, clamps its inputs and calls the engine with the grid derived from resolution_. Only on
 * engine success does it render the preview and record a HistoryStepRecord; an engine failure
 * returns false without touching stored state or history. Stack creation also stores the new width
 * and length as defaults, clears previewCache_, saves settings and starts a new history seeded
 * with the stack's size. Undo, redo and jumps move the engine's history one step at a time and
 * then resync the shown list.
 */
#include "app_controller.h"

#include "engine_gpu_info.h"
#include "grid_size.h"
#include "json_numbers.h"
#include "operation_kinds.h"
#include "parameter_limits.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Wall-clock time in ISO form with milliseconds, used to line up the start and end log lines of
// each operation.
static QString timestamp() {
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// Logs the engine's metrics for the last operation under the given prefix; if the engine reports
// none, nothing is logged. exec_mode goes through backendName, so an unlisted mode shows as
// unknown.
void AppController::logOperationMetrics(const char* computeLine) const {
    OpMetrics metrics{};
    if (!engine_last_metrics(engine_.get(), &metrics))
        return;
    qInfo() << computeLine << "backend" << backendName(static_cast<int>(metrics.exec_mode)) << "opMs"
            << metrics.op_ms << "totalMs" << metrics.total_ms << "grid" << metrics.nx << metrics.ny
            << metrics.nz;
}

// Maps the engine's execution mode to a translated label key; any value outside the three listed
// cases gets the unknown label.
QString AppController::backendName(int execMode) const {
    switch (execMode) {
    case 1:
        return tr(QStringLiteral("backend.cpu"));
    case 2:
        return tr(QStringLiteral("backend.gpu"));
    case 3:
        return tr(QStringLiteral("backend.fallback"));
    default:
        return tr(QStringLiteral("backend.unknown"));
    }
}

// The no-argument forms run the operation with the values currently held in the properties.
bool AppController::applyTwist() {
    return applyTwistWith(twistTurns_);
}

bool AppController::applySandCore() {
    return applySandCoreWith(sandCoreX_, sandCoreY_);
}

bool AppController::applyBevel() {
    return applyBevelWith(bevelAxis_, bevelSideAThicknessMm_, bevelSideBThicknessMm_);
}

bool AppController::applyTwistWith(double turns) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    // The grid is recomputed from resolution_ on every call, so the engine always gets the
    // dimensions for the current resolution.
    const GridSize grid = resolutionToGrid(resolution_);
    QElapsedTimer timer;
    timer.start();
    qWarning() << "[Native] twist start"
               << "ts" << timestamp() << "turns" << turns << "grid" << grid.nx << grid.ny << grid.nz;
    // On failure nothing is rendered or recorded, so the history keeps matching the engine.
    if (!engine_apply_twist(engine_.get(), turns, grid.nx, grid.ny, grid.nz)) {
        reportError(twistOperation().labelKey);
        return false;
    }
    logOperationMetrics("[Native] twist compute");
    QElapsedTimer previewTimer;
    previewTimer.start();
    // The preview result decides the return value, but the step is recorded even when rendering
    // fails, because the engine has already applied the twist.
    const bool ok = renderPreview();
    const qint64 previewMs = previewTimer.elapsed();
    HistoryStepRecord record = operationRecord(twistOperation());
    record.turns = turns;
    addOperationStep(record);
    qInfo() << "[Native] twist preview"
            << "elapsedMs" << previewMs << "meshMaxDim" << previewMaxDim();
    // opOk is always true here because the engine-failure path has already returned; ok reflects
    // only the preview.
    qWarning() << "[Native] twist end"
               << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok << "opOk" << true;
    return ok;
}

bool AppController::applySandCoreWith(double coreX, double coreY) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    // Both core sizes are clamped between zero and a limit derived from the current width or
    // height. The clamped values are what the engine and the history record receive, so a request
    // beyond the limit is recorded at the limit.
    const double x = clampedTo(coreX, 0.0, sandCoreLimitMm(currentWidthMm_));
    const double y = clampedTo(coreY, 0.0, sandCoreLimitMm(currentHeightMm_));
    const GridSize grid = resolutionToGrid(resolution_);
    QElapsedTimer timer;
    timer.start();
    qWarning() << "[Native] sandCore start"
               << "ts" << timestamp() << x << y << "grid" << grid.nx << grid.ny << grid.nz;
    if (!engine_apply_sand_core(engine_.get(), x, y, grid.nx, grid.ny, grid.nz)) {
        qWarning() << "[Native] sandCore end"
                   << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << false;
        reportError(sandCoreOperation().labelKey);
        return false;
    }
    logOperationMetrics("[Native] sandCore compute");
    const bool ok = renderPreview();
    HistoryStepRecord record = operationRecord(sandCoreOperation());
    record.coreX = x;
    record.coreY = y;
    addOperationStep(record);
    qWarning() << "[Native] sandCore end"
               << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok;
    return ok;
}

bool AppController::applyBevelWith(int axis, double sideA, double sideB) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    // Any axis below 1 becomes 0 and every other value becomes 1, so the engine sees only those
    // two axes; for example -3 gives 0 and 7 gives 1.
    axis = axis < 1 ? 0 : 1;
    // Both sides are fitted to the thickness limit for that axis. The resulting a and b are what
    // the engine gets and what the history records.
    const BevelSides sides =
        bevelSidesWithin(sideA, sideB, bevelLimitMm(axis, currentWidthMm_, currentHeightMm_));
    const double first = sides.a;
    const double second = sides.b;
    const GridSize grid = resolutionToGrid(resolution_);
    QElapsedTimer timer;
    timer.start();
    qWarning() << "[Native] bevel start"
               << "ts" << timestamp() << "axis" << qPrintable(bevelAxisLetter(axis)) << "probableSide"
               << "A(tip)"
               << "sideA" << first << "sideB" << second << "grid" << grid.nx << grid.ny << grid.nz;
    if (!engine_apply_bevel(engine_.get(), static_cast<uint32_t>(axis), first, second, grid.nx, grid.ny,
                            grid.nz)) {
        qWarning() << "[Native] bevel end"
                   << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << false;
        reportError(bevelOperation().labelKey);
        return false;
    }
    logOperationMetrics("[Native] bevel compute");
    const bool ok = renderPreview();
    HistoryStepRecord record = operationRecord(bevelOperation());
    record.axis = axis;
    record.sideA = first;
    record.sideB = second;
    addOperationStep(record);
    qWarning() << "[Native] bevel end"
               << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok;
    return ok;
}

bool AppController::createStackFromConfig() {
    return createStackFromConfigValues(stackWidthMm_, stackLengthMm_, stackLayers_, stackLayerThicknessMm_);
}

bool AppController::createStackFromConfigValues(double widthMm, double lengthMm, int layers,
                                                double layerThicknessMm) {
    QList<double> thicknesses;
    QList<int> materialIds;
    // Every layer gets the same thickness, and materials alternate starting with id 2; 3 layers
    // give ids 2, 1, 2. A count below 2 is rejected by createStackCustom.
    for (int i = 0; i < layers; ++i) {
        thicknesses.append(layerThicknessMm);
        materialIds.append(i % 2 == 0 ? 2 : 1);
    }
    return createStackCustom(widthMm, lengthMm, thicknesses, materialIds, tr(QStringLiteral("hist.stack")));
}

bool AppController::createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                                      const QList<int>& materialIds, const QString& label) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    // At least two layers are needed, and every layer needs a material id; otherwise nothing is
    // sent to the engine.
    if (thicknesses.size() < 2 || materialIds.size() != thicknesses.size())
        return failWith(QStringLiteral("error.layers_invalid"));
    const int count = static_cast<int>(thicknesses.size());
    std::vector<double> clampedThicknesses;
    std::vector<uint8_t> ids;
    double height = 0.0;
    // Each thickness and material id is clamped to its limit, and the height is summed from the
    // clamped thicknesses; for example, 1.0, 2.0 and 1.5 within range give 4.5.
    for (int i = 0; i < count; ++i) {
        clampedThicknesses.push_back(clampedTo(thicknesses.at(i), limits::layerThicknessMm));
        ids.push_back(static_cast<uint8_t>(clampedTo(materialIds.at(i), limits::materialId)));
        height += clampedThicknesses.back();
    }
    const GridSize grid = resolutionToGrid(resolution_);
    QElapsedTimer timer;
    timer.start();
    // profile times the phases separately from timer. createMs covers the engine call, prepMs
    // covers the state updates and the settings save, and totalMs covers everything including
    // preview and history.
    QElapsedTimer profile;
    profile.start();
    qWarning() << "[Native] createStackCustom start"
               << "ts" << timestamp() << widthMm << lengthMm << "layers" << count << "grid" << grid.nx
               << grid.ny << grid.nz;
    if (!engine_create_stack_layers(engine_.get(), widthMm, lengthMm, static_cast<uint32_t>(count),
                                    clampedThicknesses.data(), ids.data(), grid.nx, grid.ny, grid.nz)) {
        qWarning() << "[Native] createStackCustom end"
                   << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << false;
        reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    const qint64 createMs = profile.elapsed();
    stackWidthMm_ = widthMm;
    stackLengthMm_ = lengthMm;
    stackLayers_ = count;
    // The stored uniform thickness is the mean of the clamped thicknesses, so layers times
    // thickness still gives the true height; 4.5 over 3 layers stores 1.5.
    stackLayerThicknessMm_ = height / count;
    layerThicknessesMm_ = QList<double>(clampedThicknesses.begin(), clampedThicknesses.end());
    layerMaterialIds_.clear();
    for (uint8_t id : ids)
        layerMaterialIds_.append(id);
    setCurrentDimensions(widthMm, height, lengthMm);
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
    previewCache_.clear();
    // The defaults are set from the new stack before saveSettings runs.
    defaultWidthMm_ = stackWidthMm_;
    defaultLengthMm_ = stackLengthMm_;
    defaultLayers_ = stackLayers_;
    defaultLayerThicknessMm_ = stackLayerThicknessMm_;
    saveSettings();
    const qint64 prepMs = profile.elapsed() - createMs;

    QElapsedTimer previewTimer;
    previewTimer.start();
    const bool ok = renderPreview();
    const qint64 previewMs = previewTimer.elapsed();

    // The engine holds the new stack whatever the preview gave, so the lists describe it in any case.
    QElapsedTimer historyTimer;
    historyTimer.start();
    const QString description =
        trf(QStringLiteral("desc.stack_seed"),
            {formatLength(widthMm, 1), formatLength(height, 1), formatLength(lengthMm, 1), count});
    HistoryStepRecord seed;
    seed.widthMm = widthMm;
    seed.heightMm = height;
    seed.lengthMm = lengthMm;
    seed.layers = count;
    // The new history is headed by this seed, which uses the clamped height and the layer count
    // actually sent to the engine.
    startHistory(label, description, seed);
    const qint64 historyMs = historyTimer.elapsed();

    qInfo() << "[Native] createStackCustom profile"
            << "createMs" << createMs << "prepMs" << prepMs << "previewMs" << previewMs << "metricsMs" << 0
            << "historyMs" << historyMs << "totalMs" << profile.elapsed();
    qWarning() << "[Native] createStackCustom end"
               << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok;
    return ok;
}

bool AppController::createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                                          const QString& cellsJson, int widthMm, int lengthMm) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    // The cells must be a JSON array with exactly cols times rows entries after both sides are
    // clamped; a clamped 4 by 3 matrix needs 12 cells.
    const QJsonDocument document = QJsonDocument::fromJson(cellsJson.toUtf8());
    if (!document.isArray())
        return failWith(QStringLiteral("error.cells_invalid"));
    const int cols = clampedTo(matrixCols, limits::matrixSide);
    const int rows = clampedTo(matrixRows, limits::matrixSide);
    const double thickness = clampedTo(cellThicknessMm, limits::cellThicknessMm);
    const QJsonArray array = document.array();
    // The product is taken in qsizetype, so multiplying the two clamped sides does not overflow
    // int.
    if (array.size() != qsizetype(cols) * rows)
        return failWith(QStringLiteral("error.cells_invalid"));
    QList<qint32> cells;
    std::vector<uint8_t> bytes;
    // Each cell goes through cellMaterial once. The value is kept as qint32 for cells_ and cast to
    // a byte for the engine.
    for (const QJsonValue& value : array) {
        cells.append(cellMaterial(value));
        bytes.push_back(static_cast<uint8_t>(cells.back()));
    }
    // Width and length are clamped to the whole-number form of the stack limits, since this path
    // takes integer millimetres.
    const int width = clampedTo(widthMm, limits::stackWidthMm.whole());
    const int length = clampedTo(lengthMm, limits::stackLengthMm.whole());
    const GridSize grid = resolutionToGrid(resolution_);
    qWarning() << "[Native] createStackMatrix start"
               << "matrixCols" << cols << "matrixRows" << rows << "cellThicknessMm" << thickness << "widthMm"
               << width << "lengthMm" << length << "grid" << grid.nx << grid.ny << grid.nz;
    // A refused stack changes nothing, so width and length are stored only once the engine took it.
    if (!engine_create_stack_matrix(engine_.get(), width, length, static_cast<uint32_t>(cols),
                                    static_cast<uint32_t>(rows), thickness, bytes.data(), grid.nx, grid.ny,
                                    grid.nz)) {
        reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    stackWidthMm_ = width;
    stackLengthMm_ = length;
    // Here the rows act as layers and the cell thickness as the layer thickness, so the height is
    // rows times thickness; 3 rows of 2 mm give 6 mm.
    stackLayers_ = rows;
    stackLayerThicknessMm_ = thickness;
    matrixCols_ = cols;
    matrixRows_ = rows;
    cellThicknessMm_ = thickness;
    cells_ = cells;
    const double height = rows * thickness;
    setCurrentDimensions(width, height, length);
    emit stackConfigChanged();
    emit stackMatrixJsonChanged();
    previewCache_.clear();
    // Only width and length become defaults here; the layer defaults are left as they were.
    defaultWidthMm_ = width;
    defaultLengthMm_ = length;
    saveSettings();

    const bool ok = renderPreview();
    const QString description =
        trf(QStringLiteral("desc.stack_matrix_seed"),
            {formatLength(width, 1), formatLength(height, 1), formatLength(length, 1), cols, rows});
    const QString label = tr(QStringLiteral("hist.stack"));
    HistoryStepRecord seed;
    seed.widthMm = width;
    seed.heightMm = height;
    seed.lengthMm = length;
    seed.matrixCols = cols;
    seed.matrixRows = rows;
    startHistory(label, description, seed);
    return ok;
}

bool AppController::undo() {
    return stepHistory(false);
}

bool AppController::redo() {
    return stepHistory(true);
}

// Undo and redo share this path: the engine moves one step, then the preview is redrawn and the
// history list is resynced from the engine. If the engine refuses, the undo or redo label is
// reported and nothing else changes.
bool AppController::stepHistory(bool forward) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    if (!(forward ? engine_redo(engine_.get()) : engine_undo(engine_.get()))) {
        reportError(forward ? QStringLiteral("hist.redo") : QStringLiteral("hist.undo"));
        return false;
    }
    const bool ok = renderPreview();
    syncHistory(QString(), QString());
    return ok;
}

bool AppController::jumpToHistoryIndex(int index) {
    clearLastError();
    if (!engine_)
        return failWith(QStringLiteral("error.engine_missing"));
    uint32_t cursor = 0;
    uint32_t count = 0;
    if (!engine_history_cursor(engine_.get(), &cursor, &count)) {
        reportError(QStringLiteral("op.read_history"));
        return false;
    }
    if (count == 0)
        return failWith(QStringLiteral("error.no_history"));
    // The index is clamped into the engine's history; with 5 steps, a request of 9 goes to 4 and
    // -2 goes to 0.
    const int target = std::max(0, std::min(index, static_cast<int>(count) - 1));
    int current = static_cast<int>(cursor);
    bool moved = false;
    // The engine moves one step per call, so the loop walks from the cursor to the target; cursor
    // 4 to target 1 takes three undos.
    while (current != target) {
        const bool back = current > target;
        if (!(back ? engine_undo(engine_.get()) : engine_redo(engine_.get()))) {
            reportError(QStringLiteral("op.goto_step"));
            // Show the step the engine stopped on, so operations never act on a state not on show.
            if (moved) {
                renderPreview();
                syncHistory(QString(), QString());
            }
            return false;
        }
        current += back ? -1 : 1;
        moved = true;
    }
    // When already at the target, only the list is resynced and no preview is rendered.
    if (!moved) {
        syncHistory(QString(), QString());
        return true;
    }
    const bool ok = renderPreview();
    syncHistory(QString(), QString());
    return ok;
}

// Replaces the engine with a new one instead of clearing the old stack, and the old engine is
// released first. Returns false only when no engine could be made, leaving engine_ empty so that
// every operation fails with the missing-engine error.
bool AppController::discardCurrentStack() {
    engine_.reset();
    engine_.reset(engine_new());
    if (!engine_)
        return false;

    const bool oldAvailable = gpuAvailable_;
    const QString oldBackend = gpuBackend_;
    const QString oldAdapter = gpuAdapter_;
    const bool oldEnabled = gpuForVoxelsEnabled_;
    // GPU details are read again from the new engine. If none are returned, the GPU counts as
    // unavailable, with an unknown backend and adapter.
    if (const std::optional<EngineGpuInfo> info = readEngineGpuInfo(engine_.get())) {
        gpuAvailable_ = info->available;
        gpuBackend_ = info->backend;
        gpuAdapter_ = info->adapter;
    } else {
        gpuAvailable_ = false;
        gpuBackend_ = QStringLiteral("Unknown");
        gpuAdapter_ = QStringLiteral("Unknown");
    }
    if (gpuAvailable_ != oldAvailable || gpuBackend_ != oldBackend || gpuAdapter_ != oldAdapter)
        emit gpuInfoChanged();
    // The earlier GPU choice carries over only if the new engine has a GPU. If the engine refuses
    // the setting, GPU use is off; otherwise the engine's own reported state is adopted.
    const bool wanted = oldEnabled && gpuAvailable_;
    gpuForVoxelsEnabled_ =
        engine_set_gpu_enabled(engine_.get(), wanted) ? engine_gpu_enabled(engine_.get()) : false;
    if (gpuForVoxelsEnabled_ != oldEnabled)
        emit gpuForVoxelsEnabledChanged();

    // Every preview output is emptied, so nothing of the discarded stack stays on show.
    previewCache_.clear();
    setPreviewPath(QString());
    setSingleMeshPaths(QString(), QString());
    setMaterialMeshesJson(QStringLiteral("[]"));
    setMaterialStats(0.0, 0.0);

    // historyChanged is emitted only if something was shown before, so an already empty history
    // sends no signal.
    const bool historyWasShown = historyStepCount_ != 0 || !historyStepLabels_.isEmpty() ||
                                 !historyStepDescriptions_.isEmpty() || historyCurrentIndex_ != 0;
    historyStepLabels_.clear();
    historyStepDescriptions_.clear();
    historyRecords_.clear();
    historyCurrentIndex_ = 0;
    historyStepCount_ = 0;
    if (historyWasShown)
        emit historyChanged();
    return true;
}
