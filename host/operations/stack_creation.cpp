// The two creates of the operation runner: a layered stack and a matrix stack.
#include "operation_runner.h"

#include "engine_handle.h"
#include "error_report.h"
#include "history_step_lists.h"
#include "interface_language.h"
#include "json_numbers.h"
#include "length_units.h"
#include "parameter_limits.h"
#include "preview_publisher.h"
#include "stack_config.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <brakmor_engine.h>

#include <vector>

bool OperationRunner::createStackFromConfigValues(double widthMm, double lengthMm, int layers,
                                                  double layerThicknessMm) {
    QList<double> thicknesses;
    QList<int> materialIds;
    for (int i = 0; i < layers; ++i) {
        thicknesses.append(layerThicknessMm);
        materialIds.append(alternatingLayerMaterial(i));
    }
    return createStackCustom(widthMm, lengthMm, thicknesses, materialIds,
                             parts_.language.tr(QStringLiteral("hist.stack")));
}

bool OperationRunner::createStackCustom(double widthMm, double lengthMm, const QList<double>& thicknesses,
                                        const QList<int>& materialIds, const QString& label) {
    ErrorReport& errors = parts_.errors;
    const LengthUnits& units = parts_.units;
    if (!errors.beginEngineCall())
        return false;
    if (thicknesses.size() < 2 || materialIds.size() != thicknesses.size())
        return errors.failWith(QStringLiteral("error.layers_invalid"));
    const int count = static_cast<int>(thicknesses.size());
    std::vector<double> clampedThicknesses;
    std::vector<uint8_t> ids;
    double height = 0.0;
    for (int i = 0; i < count; ++i) {
        clampedThicknesses.push_back(clampedTo(thicknesses.at(i), limits::layerThicknessMm));
        ids.push_back(static_cast<uint8_t>(materialIdWithin(materialIds.at(i))));
        height += clampedThicknesses.back();
    }
    const GridSize grid = resolutionToGrid(resolution_());
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer profile;
    profile.start();
    qWarning() << "[Native] createStackCustom start"
               << "ts" << timestamp() << widthMm << lengthMm << "layers" << count << "grid" << grid.nx
               << grid.ny << grid.nz;
    if (!engine_create_stack_layers(parts_.engine.get(), widthMm, lengthMm, static_cast<uint32_t>(count),
                                    clampedThicknesses.data(), ids.data(), grid.nx, grid.ny, grid.nz)) {
        qWarning() << "[Native] createStackCustom end"
                   << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << false;
        errors.reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    const qint64 createMs = profile.elapsed();
    parts_.stack.takeLayeredStack(widthMm, lengthMm,
                                  QList<double>(clampedThicknesses.begin(), clampedThicknesses.end()),
                                  QList<qint32>(ids.begin(), ids.end()));
    parts_.preview.setCurrentDimensions(widthMm, height, lengthMm);
    parts_.stack.announceLayers();
    parts_.preview.previewCache().clear();
    parts_.stack.keepAsDefaults();
    saveSettings_();
    const qint64 prepMs = profile.elapsed() - createMs;

    QElapsedTimer previewTimer;
    previewTimer.start();
    const bool ok = parts_.preview.renderPreview();
    const qint64 previewMs = previewTimer.elapsed();

    // The engine holds the new stack whatever the preview gave, so the lists describe it in any case.
    QElapsedTimer historyTimer;
    historyTimer.start();
    const QString description = parts_.language.trf(
        QStringLiteral("desc.stack_seed"), {units.formatLength(widthMm, 1), units.formatLength(height, 1),
                                            units.formatLength(lengthMm, 1), count});
    HistoryStepRecord seed;
    seed.widthMm = widthMm;
    seed.heightMm = height;
    seed.lengthMm = lengthMm;
    seed.layers = count;
    parts_.history.startHistory(label, description, seed);
    const qint64 historyMs = historyTimer.elapsed();

    qInfo() << "[Native] createStackCustom profile"
            << "createMs" << createMs << "prepMs" << prepMs << "previewMs" << previewMs << "metricsMs" << 0
            << "historyMs" << historyMs << "totalMs" << profile.elapsed();
    qWarning() << "[Native] createStackCustom end"
               << "ts" << timestamp() << "elapsedMs" << timer.elapsed() << "ok" << ok;
    return ok;
}

bool OperationRunner::createStackFromMatrix(int matrixCols, int matrixRows, double cellThicknessMm,
                                            const QString& cellsJson, double widthMm, double lengthMm) {
    ErrorReport& errors = parts_.errors;
    const LengthUnits& units = parts_.units;
    if (!errors.beginEngineCall())
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(cellsJson.toUtf8());
    if (!document.isArray())
        return errors.failWith(QStringLiteral("error.cells_invalid"));
    MatrixConfig matrix;
    matrix.cols = clampedTo(matrixCols, limits::matrixSide);
    matrix.rows = clampedTo(matrixRows, limits::matrixSide);
    matrix.cellThicknessMm = clampedTo(cellThicknessMm, limits::cellThicknessMm);
    const int cols = matrix.cols;
    const int rows = matrix.rows;
    const double thickness = matrix.cellThicknessMm;
    const QJsonArray array = document.array();
    if (array.size() != qsizetype(cols) * rows)
        return errors.failWith(QStringLiteral("error.cells_invalid"));
    std::vector<uint8_t> bytes;
    for (const QJsonValue& value : array) {
        matrix.cells.append(materialIdOf(value));
        bytes.push_back(static_cast<uint8_t>(matrix.cells.back()));
    }
    const double width = clampedTo(toHundredthMm(widthMm), limits::stackWidthMm);
    const double length = clampedTo(toHundredthMm(lengthMm), limits::stackLengthMm);
    const GridSize grid = resolutionToGrid(resolution_());
    qWarning() << "[Native] createStackMatrix start"
               << "matrixCols" << cols << "matrixRows" << rows << "cellThicknessMm" << thickness << "widthMm"
               << width << "lengthMm" << length << "grid" << grid.nx << grid.ny << grid.nz;
    // A refused stack changes nothing, so width and length are stored only once the engine took it.
    if (!engine_create_stack_matrix(parts_.engine.get(), width, length, static_cast<uint32_t>(cols),
                                    static_cast<uint32_t>(rows), thickness, bytes.data(), grid.nx, grid.ny,
                                    grid.nz)) {
        errors.reportError(QStringLiteral("op.create_stack"));
        return false;
    }
    parts_.stack.takeMatrixStack(width, length, matrix);
    const double height = rows * thickness;
    parts_.preview.setCurrentDimensions(width, height, length);
    parts_.stack.announceMatrixStack();
    parts_.preview.previewCache().clear();
    parts_.stack.keepSizeAsDefaults();
    saveSettings_();

    const bool ok = parts_.preview.renderPreview();
    const QString description =
        parts_.language.trf(QStringLiteral("desc.stack_matrix_seed"),
                            {units.formatLength(width, 1), units.formatLength(height, 1),
                             units.formatLength(length, 1), cols, rows});
    const QString label = parts_.language.tr(QStringLiteral("hist.stack"));
    HistoryStepRecord seed;
    seed.widthMm = width;
    seed.heightMm = height;
    seed.lengthMm = length;
    seed.matrixCols = cols;
    seed.matrixRows = rows;
    parts_.history.startHistory(label, description, seed);
    return ok;
}
