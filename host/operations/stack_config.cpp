/*
 * Holds the stack's size, its per-layer lists and its matrix, and serialises layers and matrix as
 * compact JSON for the interface. The public setters clamp to the limits, skip unchanged values
 * and emit signals. A change of layer count or thickness rebuilds the layer lists as uniform
 * layers with alternating materials. The take methods load a whole stack without signals, leaving
 * the announce methods to emit once it is in place. defaults_ is what restoreDefaultStackConfig
 * returns to.
 */
#include "operations/stack_config.h"

#include "operations/parameter_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

double StackConfig::stackHeightMm() const {
    // Prefers the sum of per-layer thicknesses. For example, layers of 1, 2 and 1.5 give 4.5. It
    // falls back to layers × uniform thickness when the list is empty or sums to 0 or less.
    if (!layerThicknessesMm_.isEmpty()) {
        double sum = 0.0;
        for (double t : layerThicknessesMm_)
            sum += t;
        if (sum > 0.0)
            return sum;
    }
    return layers_ * layerThicknessMm_;
}

QString StackConfig::stackLayersJson() const {
    QJsonArray layers;
    // Uses the shorter list, so lists of unequal length are never read past their end.
    const qsizetype count = std::min(layerThicknessesMm_.size(), layerMaterialIds_.size());
    for (qsizetype i = 0; i < count; ++i) {
        layers.append(QJsonObject{{QStringLiteral("index"), qint64(i)},
                                  {QStringLiteral("thicknessMm"), layerThicknessesMm_.at(i)},
                                  {QStringLiteral("materialId"), layerMaterialIds_.at(i)}});
    }
    return QString::fromUtf8(QJsonDocument(layers).toJson(QJsonDocument::Compact));
}

QString StackConfig::stackMatrixJson() const {
    QJsonArray cells;
    // Cells are written in stored order, with cols, rows and thickness given alongside them.
    for (qint32 cell : matrix_.cells)
        cells.append(cell);
    const QJsonObject matrix{{QStringLiteral("matrixCols"), matrix_.cols},
                             {QStringLiteral("matrixRows"), matrix_.rows},
                             {QStringLiteral("cellThicknessMm"), matrix_.cellThicknessMm},
                             {QStringLiteral("cells"), cells}};
    return QString::fromUtf8(QJsonDocument(matrix).toJson(QJsonDocument::Compact));
}

void StackConfig::setStackWidthMm(double value) {
    // Width and length changes leave the layer lists untouched and emit only stackConfigChanged.
    const double v = clampedTo(value, limits::stackWidthMm);
    if (qFuzzyCompare(widthMm_, v))
        return;
    widthMm_ = v;
    emit stackConfigChanged();
}

void StackConfig::setStackLengthMm(double value) {
    const double v = clampedTo(value, limits::stackLengthMm);
    if (qFuzzyCompare(lengthMm_, v))
        return;
    lengthMm_ = v;
    emit stackConfigChanged();
}

void StackConfig::setStackLayers(int value) {
    const int v = clampedTo(value, limits::stackLayers);
    if (layers_ == v)
        return;
    layers_ = v;
    // Rebuilding discards any per-layer thicknesses and materials that a layered stack carried.
    rebuildLayerLists();
    announceLayers();
}

void StackConfig::setStackLayerThicknessMm(double value) {
    const double v = clampedTo(value, limits::layerThicknessMm);
    if (qFuzzyCompare(layerThicknessMm_, v))
        return;
    layerThicknessMm_ = v;
    rebuildLayerLists();
    announceLayers();
}

void StackConfig::rebuildLayerLists() {
    layerThicknessesMm_.clear();
    layerMaterialIds_.clear();
    for (int i = 0; i < layers_; ++i) {
        layerThicknessesMm_.append(layerThicknessMm_);
        layerMaterialIds_.append(alternatingLayerMaterial(i));
    }
}

void StackConfig::restoreDefaultStackConfig() {
    widthMm_ = defaults_.widthMm;
    lengthMm_ = defaults_.lengthMm;
    layers_ = defaults_.layers;
    layerThicknessMm_ = defaults_.layerThicknessMm;
    rebuildLayerLists();
    announceLayers();
}

void StackConfig::resetStackMatrixConfig() {
    // Clears the matrix to 0 columns, 0 rows, a cell thickness of 1.0 and no cells.
    matrix_ = MatrixConfig{0, 0, 1.0, {}};
    emit stackMatrixJsonChanged();
}

void StackConfig::takeStored(const StackDefaults& defaults, const MatrixConfig& matrix, const BarSize& bar,
                             bool cellsRead) {
    // Loads without stackConfigChanged or layer signals, and emits the matrix signal only when
    // cells were read. The bar size is clamped; the defaults are taken as given.
    defaults_ = defaults;
    takeBarSize(bar);
    layers_ = defaults_.layers;
    layerThicknessMm_ = defaults_.layerThicknessMm;
    matrix_ = matrix;
    if (cellsRead)
        emit stackMatrixJsonChanged();
    rebuildLayerLists();
}

void StackConfig::takeLayeredStack(double widthMm, double lengthMm, const QList<double>& thicknessesMm,
                                   const QList<qint32>& materialIds) {
    // Values are taken unclamped and without signals, and a non-empty list is expected.
    // layerThicknessMm_ becomes the average; for example, 2, 3 and 1 give 3 layers of 2.
    double height = 0.0;
    for (double t : thicknessesMm)
        height += t;
    widthMm_ = widthMm;
    lengthMm_ = lengthMm;
    layers_ = static_cast<int>(thicknessesMm.size());
    layerThicknessMm_ = height / layers_;
    layerThicknessesMm_ = thicknessesMm;
    layerMaterialIds_ = materialIds;
}

void StackConfig::announceLayers() {
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

void StackConfig::takeMatrixStack(double widthMm, double lengthMm, const MatrixConfig& matrix) {
    widthMm_ = widthMm;
    lengthMm_ = lengthMm;
    // Matrix rows become the layer count and the cell thickness becomes the uniform thickness. The
    // layer lists are left as they were.
    layers_ = matrix.rows;
    layerThicknessMm_ = matrix.cellThicknessMm;
    matrix_ = matrix;
}

void StackConfig::announceMatrixStack() {
    emit stackConfigChanged();
    emit stackMatrixJsonChanged();
}

void StackConfig::keepAsDefaults() {
    // Keeps all four size values, whereas keepSizeAsDefaults keeps only width and length.
    defaults_ = {widthMm_, lengthMm_, layers_, layerThicknessMm_};
}

void StackConfig::keepSizeAsDefaults() {
    defaults_.widthMm = widthMm_;
    defaults_.lengthMm = lengthMm_;
}

void StackConfig::setMatrix(const MatrixConfig& matrix) {
    matrix_ = matrix;
    emit stackMatrixJsonChanged();
}

void StackConfig::takeBarSize(const BarSize& size) {
    widthMm_ = clampedTo(size.widthMm, limits::stackWidthMm);
    lengthMm_ = clampedTo(size.lengthMm, limits::stackLengthMm);
}

void StackConfig::restoreMatrix(const MatrixConfig& matrix) {
    // Emits only when the matrix differs, as judged by MatrixConfig's inequality.
    if (matrix_ != matrix)
        setMatrix(matrix);
}
