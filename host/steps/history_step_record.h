#pragma once

#include <QString>

// The values behind one history step's label and description, kept so both can be made again in
// another language. Fields a kind does not use stay 0.
struct HistoryStepRecord {
    QString kind; // "seed", "stack" or an operation's record kind; empty in a slot made by growing the list
    double turns = 0.0;
    double coreX = 0.0;
    double coreY = 0.0;
    int axis = 0;
    double sideA = 0.0;
    double sideB = 0.0;
    double widthMm = 0.0;
    double heightMm = 0.0;
    double lengthMm = 0.0;
    int layers = 0;
    int matrixCols = 0;
    int matrixRows = 0;
};
