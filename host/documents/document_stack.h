#pragma once

#include "operations/stack_config.h"

#include <QJsonObject>

// A document's "stack" object as the host reads it: the size, the layers and, for a matrix stack, its
// cells. Engine documents write "width_mm", "layers", "layer_thickness_mm", "matrix_cols",
// "matrix_rows", "cell_thickness_mm" and "cells"; the matrix is read from these fields alone, and only
// when the engine builds one from them (at least 2 x 2 and a cell for each place): a matrix in the
// interface's spelling beside the layers is not the stack the engine made.
struct DocumentStack {
    double widthMm = 0.0;
    double lengthMm = 0.0;
    int layers = 0;
    double layerThicknessMm = 0.0;
    // Set only when the document holds a matrix the engine builds.
    MatrixConfig matrix;

    bool isMatrix() const { return matrix.cols > 0; }
    // The layered height: layers (none when negative) times their thickness.
    double layeredHeightMm() const;
    // A matrix stack has no layers: its height is its rows of cells.
    double heightMm() const;
};

// The size and layer fields alone, without the matrix.
DocumentStack readDocumentStackSize(const QJsonObject& stack);
DocumentStack readDocumentStack(const QJsonObject& stack);

// The tag of an op in a document's "ops", trimmed and lower-cased.
QString documentOpType(const QJsonObject& op);
