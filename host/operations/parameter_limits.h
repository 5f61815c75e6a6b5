#pragma once

#include <QtGlobal>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>

// The ranges a stack and its operations are held to. The properties, the stored settings, the two
// creates, the operations and the re-limiting after a change of size all read them here; those a
// document must keep come from the engine, which refuses documents outside them.
template <class T> struct Range {
    T low;
    T high;
};

namespace limits {
inline constexpr Range<double> stackWidthMm{ENGINE_DOC_WIDTH_MM_MIN, ENGINE_DOC_WIDTH_MM_MAX};
inline constexpr Range<double> stackLengthMm{ENGINE_DOC_LENGTH_MM_MIN, ENGINE_DOC_LENGTH_MM_MAX};
inline constexpr Range<int> stackLayers{2, 200};
inline constexpr Range<double> layerThicknessMm{0.1, ENGINE_DOC_LAYER_THICKNESS_MM_MAX};
inline constexpr Range<int> matrixSide{2, static_cast<int>(ENGINE_DOC_MATRIX_SIDE_MAX)};
inline constexpr Range<double> cellThicknessMm{ENGINE_DOC_CELL_THICKNESS_MM_MIN,
                                               ENGINE_DOC_CELL_THICKNESS_MM_MAX};
inline constexpr Range<int> materialId{1, 255};
inline constexpr Range<int> resolution{0, 200};
inline constexpr Range<double> twistTurns{0.0, ENGINE_DOC_TWIST_TURNS_MAX};
inline constexpr Range<int> bevelAxis{0, 1};
} // namespace limits

// Upper bound first, then lower, so NaN lands on the lower bound.
inline double clampedTo(double value, double low, double high) {
    if (std::isnan(value))
        return low;
    return std::max(low, std::min(value, high));
}

inline int clampedTo(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

inline double clampedTo(double value, Range<double> range) {
    return clampedTo(value, range.low, range.high);
}

inline int clampedTo(int value, Range<int> range) {
    return clampedTo(value, range.low, range.high);
}

// A matrix stack's width and length are kept to a hundredth of a millimetre, fine enough for an
// inch value as typed; whole millimetres stay whole. NaN passes on for the clamp to catch.
inline double toHundredthMm(double mm) {
    return std::isfinite(mm) ? std::round(mm * 100.0) / 100.0 : mm;
}

// qFuzzyCompare is relative, so values near 0 are compared shifted by one.
inline bool fuzzyEqualShifted(double a, double b) {
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

// The cross-section the sand core and the bevel sides are held to: the current width and height.
struct CrossSection {
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// Every material id the host hands on or shows is one of the engine's 1..255.
inline int materialIdWithin(int id) {
    return clampedTo(id, limits::materialId);
}

// A sand core reaches at most half of the stack's width (X) or height (Y).
inline double sandCoreLimitMm(double extentMm) {
    return std::max(0.0, extentMm / 2.0);
}

inline double sandCoreWithin(double coreMm, double extentMm) {
    return clampedTo(coreMm, 0.0, sandCoreLimitMm(extentMm));
}

// A bevel side reaches at most the thickness across its axis: the width for Y (1), else the height.
inline double bevelLimitMm(int axis, double widthMm, double heightMm) {
    return std::max(0.0, axis == 1 ? widthMm : heightMm);
}

// Both sides limited; side A is always the smaller.
struct BevelSides {
    double a = 0.0;
    double b = 0.0;
};
inline BevelSides bevelSidesWithin(double sideA, double sideB, double limitMm) {
    const double a = clampedTo(sideA, 0.0, limitMm);
    const double b = clampedTo(sideB, 0.0, limitMm);
    return {std::min(a, b), std::max(a, b)};
}
