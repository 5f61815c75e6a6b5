#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

// The billet the host and interface benchmarks make: an 8 x 12 matrix of three materials, 0.8 mm
// cells, 40 x 200 mm; and a message handler that keeps the benchmarks' output to their figures.
inline constexpr int kCols = 8;
inline constexpr int kRows = 12;
inline constexpr double kCellMm = 0.8;
inline constexpr int kWidthMm = 40;
inline constexpr int kLengthMm = 200;

inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

inline std::vector<uint8_t> matrixCells() {
    std::vector<uint8_t> cells;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            cells.push_back(static_cast<uint8_t>(1 + (row + col) % 3));
    return cells;
}

inline QString cellsJson();

// The interface's call that creates the billet, as a script given the controller as c.
inline QString createStackCall() {
    return QStringLiteral("c.createStackFromMatrix(%1, %2, %3, '%4', %5, %6)")
        .arg(kCols)
        .arg(kRows)
        .arg(kCellMm)
        .arg(cellsJson())
        .arg(kWidthMm)
        .arg(kLengthMm);
}

inline QString cellsJson() {
    QJsonArray array;
    for (uint8_t cell : matrixCells())
        array.append(cell);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
