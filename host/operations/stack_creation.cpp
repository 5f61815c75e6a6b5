/*
 * Builds a new stack in the engine, either from a list of layers or from a matrix of cells, and
 * restarts everything that describes it. Each create clamps its inputs to the parameter limits and
 * asks the engine for the stack at the grid the current voxel resolution gives. It then hands the
 * result to the stack configuration, the preview, the saved settings and the history, in that
 * order. When the engine refuses a stack, nothing outside it changes. discardCurrentStack instead
 * swaps in a fresh engine and clears the preview and the history.
 */
#include "operations/stack_creation.h"

#include "engine/engine_gpu_choice.h"
#include "engine/engine_handle.h"
#include "engine/error_report.h"
#include "history/history_updates.h"
#include "language/interface_language.h"
#include "language/length_units.h"
#include "operations/created_stacks.h"
#include "operations/grid_size.h"
#include "operations/json_numbers.h"
#include "operations/log_timestamp.h"
#include "operations/parameter_limits.h"
#include "operations/settings_writer.h"
#include "operations/stack_config.h"
#include "operations/state_preview.h"
#include "operations/voxel_resolution.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <brakmor_engine.h>

#include <vector>

StackCreation::StackCreation(EngineHandle& engine, ErrorReport& errors, const InterfaceLanguage& language,
                             const LengthUnits& units, StatePreview& preview, HistoryUpdates& history,
                             CreatedStacks& stack, EngineGpuChoice& gpu, const VoxelResolution& resolution,
                             SettingsWriter& settings)
    : engine_(engine), errors_(errors), language_(language), units_(units), preview_(preview),
      history_(history), stack_(stack), gpu_(gpu), resolution_(std::move(resolution)), settings_(settings) {}

bool StackCreation::createStackFromConfigValues(double widthMm, double lengthMm, int layers,
                                                double layerThicknessMm) {
    QList<double> thicknesses;
    QList<int> materialIds;
    for (int i = 0; i < layers; ++i) {
        thicknesses.append(layerThicknessMm);
        materialIds.append(alternatingLayerMaterial(i));
    }
    return createStackCustom(widthMm, lengthMm, thicknesses, materialIds,
                             language_.tr(QStringLiteral("hist.stack")));
}

bool StackCreation::createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                                      const QList<int>& materialIds, const QString& label) {
    ErrorReport& errors = errors_;
    const LengthUnits& units = units_;
    if (!errors.beginEngineCall())
        return false;
    // At least two layers and exactly one material per layer are needed; otherwise the engine is
    // never called.
    if (thicknesses.size() < 2 || materialIds.size() != thicknesses.size())
        return errors.failWith(QStringLiteral("error.layers_invalid"));
    const int count = static_cast<int>(thicknesses.size());
    std::vector<double> clampedThicknesses;
    std::vector<uint8_t> ids;
    double height = 0.0;
    // Thicknesses are clamped one by one, and the height sums the clamped values, so the height,
    // preview and history describe what the engine got: three layers of 1.0 mm give a height of
    // 3.0 mm. Material ids are held to their range, then narrowed to the byte the engine takes.
    for (int i = 0; i < count; ++i) {
        clampedThicknesses.push_back(clampedTo(thicknesses.at(i), limits::layerThicknessMm));
        ids.push_back(static_cast<uint8_t>(materialIdWithin(materialIds.at(i))));
        height += clampedThicknesses.back();
    }
    const GridSize grid = resolutionToGrid(resolution_.value());
    // timer spans the whole call for the end log line; profile splits the call into the engine
    // step, the preparation step and the rest.
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer profile;
    profile.start();
    qWarning() << "[Native] createStackCustom start"
               << "ts" << logTimestamp() << widthMm << lengthMm << "layers" << count << "grid" << grid.nx
               << grid.ny << grid.nz;
    if (!engine_create_stack_layers(engine_.get(), widthMm, lengthMm, static_cast<uint32_t>(count),
                                    clampedThicknesses.data(), ids.data(), grid.nx, grid.ny, grid.nz)) {
        qWarning() << "[Native] createStackCustom end"
                   << "ts" << logTimestamp() << "elapsedMs" << timer.elapsed() << "ok" << false;
        errors.reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    const qint64 createMs = profile.elapsed();
    // The configuration takes the stack before the preview gets its dimensions and before the
    // layer signals go out, so listeners read the new lists. keepAsDefaults comes before
    // saveSettings so that the written settings hold the new defaults.
    stack_.takeLayeredStack(widthMm, lengthMm,
                            QList<double>(clampedThicknesses.begin(), clampedThicknesses.end()),
                            QList<qint32>(ids.begin(), ids.end()));
    preview_.setCurrentDimensions(widthMm, height, lengthMm);
    stack_.announceLayers();
    // Cached previews belong to the stack just replaced, so they are dropped before the render
    // below.
    preview_.forgetCachedStates();
    stack_.keepAsDefaults();
    settings_.saveSettings();
    const qint64 prepMs = profile.elapsed() - createMs;

    QElapsedTimer previewTimer;
    previewTimer.start();
    // A false here still leaves the stack created and the defaults saved; the caller's false then
    // only means that no preview is on show.
    const bool ok = preview_.renderPreview();
    const qint64 previewMs = previewTimer.elapsed();

    // The engine holds the new stack whatever the preview gave, so the lists describe it in any case.
    QElapsedTimer historyTimer;
    historyTimer.start();
    const QString description = language_.trf(QStringLiteral("desc.stack_seed"),
                                              {units.formatLength(widthMm, 1), units.formatLength(height, 1),
                                               units.formatLength(lengthMm, 1), count});
    HistoryStepRecord seed;
    seed.widthMm = widthMm;
    seed.heightMm = height;
    seed.lengthMm = lengthMm;
    seed.layers = count;
    history_.startHistory(label, description, seed);
    const qint64 historyMs = historyTimer.elapsed();

    qInfo() << "[Native] createStackCustom profile"
            << "createMs" << createMs << "prepMs" << prepMs << "previewMs" << previewMs << "metricsMs" << 0
            << "historyMs" << historyMs << "totalMs" << profile.elapsed();
    qWarning() << "[Native] createStackCustom end"
               << "ts" << logTimestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok;
    return ok;
}

bool StackCreation::createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                                          const QString& cellsJson, double widthMm, double lengthMm) {
    ErrorReport& errors = errors_;
    const LengthUnits& units = units_;
    if (!errors.beginEngineCall())
        return false;
    // The cells must come as a JSON array; malformed text or any other JSON value fails before the
    // engine is touched.
    const QJsonDocument document = QJsonDocument::fromJson(cellsJson.toUtf8());
    if (!document.isArray())
        return errors.failWith(QStringLiteral("error.cells_invalid"));
    MatrixConfig matrix;
    // The sides and the thickness are clamped first, so the cell count below is checked against
    // the clamped sides.
    matrix.cols = clampedTo(matrixCols, limits::matrixSide);
    matrix.rows = clampedTo(matrixRows, limits::matrixSide);
    matrix.cellThicknessMm = clampedTo(cellThicknessMm, limits::cellThicknessMm);
    const int cols = matrix.cols;
    const int rows = matrix.rows;
    const double thickness = matrix.cellThicknessMm;
    const QJsonArray array = document.array();
    // The product is taken in qsizetype so that large sides cannot overflow int. For example, 3
    // columns by 2 rows need exactly 6 values, read row-major.
    if (array.size() != qsizetype(cols) * rows)
        return errors.failWith(QStringLiteral("error.cells_invalid"));
    std::vector<uint8_t> bytes;
    // Each value becomes a material id kept in matrix.cells, and the same id, narrowed to a byte,
    // goes to the engine.
    for (const QJsonValue& value : array) {
        matrix.cells.append(materialIdOf(value));
        bytes.push_back(static_cast<uint8_t>(matrix.cells.back()));
    }
    // Width and length pass through toHundredthMm and are then clamped. The engine, the preview,
    // the history and the stored size all use these values rather than the arguments.
    const double width = clampedTo(toHundredthMm(widthMm), limits::stackWidthMm);
    const double length = clampedTo(toHundredthMm(lengthMm), limits::stackLengthMm);
    const GridSize grid = resolutionToGrid(resolution_.value());
    qWarning() << "[Native] createStackMatrix start"
               << "matrixCols" << cols << "matrixRows" << rows << "cellThicknessMm" << thickness << "widthMm"
               << width << "lengthMm" << length << "grid" << grid.nx << grid.ny << grid.nz;
    // A refused stack changes nothing, so width and length are stored only once the engine took it.
    if (!engine_create_stack_matrix(engine_.get(), width, length, static_cast<uint32_t>(cols),
                                    static_cast<uint32_t>(rows), thickness, bytes.data(), grid.nx, grid.ny,
                                    grid.nz)) {
        errors.reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    stack_.takeMatrixStack(width, length, matrix);
    // The height is rows times cell thickness: 4 rows of 0.5 mm give 2.0 mm.
    const double height = rows * thickness;
    preview_.setCurrentDimensions(width, height, length);
    stack_.announceMatrixStack();
    preview_.forgetCachedStates();
    // Only the size becomes the default; the layer defaults stay as they were.
    stack_.keepSizeAsDefaults();
    settings_.saveSettings();

    const bool ok = preview_.renderPreview();
    const QString description = language_.trf(QStringLiteral("desc.stack_matrix_seed"),
                                              {units.formatLength(width, 1), units.formatLength(height, 1),
                                               units.formatLength(length, 1), cols, rows});
    const QString label = language_.tr(QStringLiteral("hist.stack"));
    // The seed records the matrix sides instead of a layer count.
    HistoryStepRecord seed;
    seed.widthMm = width;
    seed.heightMm = height;
    seed.lengthMm = length;
    seed.matrixCols = cols;
    seed.matrixRows = rows;
    history_.startHistory(label, description, seed);
    return ok;
}

bool StackCreation::discardCurrentStack() {
    // Not under a call that holds the engine (a save walking the history).
    if (engine_.held())
        return false;
    // The handle is tested again after renew. When no engine came, the preview and the history are
    // left as they were.
    engine_.renew();
    if (!engine_)
        return false;
    // The GPU choice adopts the fresh engine before the preview and the history are cleared.
    gpu_.adoptFreshEngine();
    preview_.discard();
    history_.discard();
    return true;
}
