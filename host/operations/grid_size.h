#pragma once

#include <QString>

#include <algorithm>
#include <cmath>

// Grid size of a voxel resolution 0..200: the host computes every grid it passes to the engine here,
// and the grid the stack card shows for a resolution.
struct GridSize {
    int nx = 0;
    int ny = 0;
    int nz = 0;
};

// The resolution a first start holds.
inline constexpr int defaultResolution = 55;

// A resolution as a slider or a field gives it: to the nearest whole (halves up), held to 0..200;
// no number reads as 0.
inline int resolutionOf(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::floor(value + 0.5), 0.0, 200.0));
}

inline double resolutionCurve(int resolution) {
    const double t = std::max(0.0, std::min(resolution / 200.0, 1.0));
    return std::pow(t, 1.35);
}

// std::round takes halves away from zero.
inline GridSize resolutionToGrid(int resolution) {
    const double p = resolutionCurve(resolution);
    return {static_cast<int>(std::round(64.0 + 448.0 * p)), static_cast<int>(std::round(80.0 + 560.0 * p)),
            static_cast<int>(std::round(256.0 + 1792.0 * p))};
}

inline int previewMeshResolution(int resolution) {
    return static_cast<int>(std::round(96.0 + 1184.0 * resolutionCurve(resolution)));
}

inline QString gridSizeLabel(const GridSize& grid) {
    return QStringLiteral("%1x%2x%3").arg(grid.nx).arg(grid.ny).arg(grid.nz);
}
