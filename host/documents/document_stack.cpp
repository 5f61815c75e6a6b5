/*
 * Reads a document's "stack" object into a DocumentStack and derives its height. readDocumentStack
 * takes the size fields first, then adds the matrix only when its checks pass, so a partial or
 * mismatched matrix leaves the matrix fields as constructed.
 */
#include "documents/document_stack.h"

#include "operations/json_numbers.h"

#include <QJsonArray>

#include <algorithm>

double DocumentStack::layeredHeightMm() const {
    // Negative layers count as none: -3 layers of 0.5 mm give 0 mm, not -1.5 mm.
    return std::max(layers, 0) * layerThicknessMm;
}

double DocumentStack::heightMm() const {
    return isMatrix() ? matrix.rows * matrix.cellThicknessMm : layeredHeightMm();
}

DocumentStack readDocumentStackSize(const QJsonObject& stack) {
    DocumentStack read;
    read.widthMm = stack.value(QStringLiteral("width_mm")).toDouble();
    read.lengthMm = stack.value(QStringLiteral("length_mm")).toDouble();
    read.layers = stack.value(QStringLiteral("layers")).toInt();
    read.layerThicknessMm = stack.value(QStringLiteral("layer_thickness_mm")).toDouble();
    return read;
}

DocumentStack readDocumentStack(const QJsonObject& stack) {
    DocumentStack read = readDocumentStackSize(stack);
    const int cols = stack.value(QStringLiteral("matrix_cols")).toInt();
    const int rows = stack.value(QStringLiteral("matrix_rows")).toInt();
    const QJsonArray cells = stack.value(QStringLiteral("cells")).toArray();
    // Example: cols 3 and rows 2 need exactly 6 cells. With 5 or 7 cells, or with 1 column, only
    // the size is returned.
    if (cols < 2 || rows < 2 || cells.size() != qsizetype(cols) * rows)
        return read;
    read.matrix.cols = cols;
    read.matrix.rows = rows;
    read.matrix.cellThicknessMm = stack.value(QStringLiteral("cell_thickness_mm")).toDouble();
    for (const QJsonValue& cell : cells)
        read.matrix.cells.append(materialIdOf(cell));
    return read;
}

QString documentOpType(const QJsonObject& op) {
    return op.value(QStringLiteral("type")).toString().trimmed().toLower();
}
