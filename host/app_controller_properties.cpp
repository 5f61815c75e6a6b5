/*
 * Holds the stack, resolution, GPU, unit and operation parameters that the operations read. Each
 * setter clamps its value to a limit and returns early when the value is unchanged; otherwise it
 * stores the value and emits the matching change signal, and most setters also save settings. Sand
 * core and bevel limits follow the current width and height, and both bevel sides pass through one
 * rule that fits them to the limit for the axis.
 */
#include "app_controller.h"

#include "grid_size.h"
#include "parameter_limits.h"

#include <QSettings>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>

// Sums the per-layer thicknesses when there are any. An empty list, or a total of zero or less,
// falls back to layers times the uniform thickness, for example 4 times 1.5 gives 6.
double AppController::stackHeightMm() const {
    if (!layerThicknessesMm_.isEmpty()) {
        double sum = 0.0;
        for (double t : layerThicknessesMm_)
            sum += t;
        if (sum > 0.0)
            return sum;
    }
    return stackLayers_ * stackLayerThicknessMm_;
}

QString AppController::resolutionLabel() const {
    return gridSizeLabel(resolutionToGrid(resolution_));
}

void AppController::setStackWidthMm(double value) {
    const double v = clampedTo(value, limits::stackWidthMm);
    if (qFuzzyCompare(stackWidthMm_, v))
        return;
    stackWidthMm_ = v;
    emit stackConfigChanged();
}

void AppController::setStackLengthMm(double value) {
    const double v = clampedTo(value, limits::stackLengthMm);
    if (qFuzzyCompare(stackLengthMm_, v))
        return;
    stackLengthMm_ = v;
    emit stackConfigChanged();
}

// Changing the count or the uniform thickness regenerates the per-layer lists through
// rebuildLayerLists, so the layers JSON signal fires as well.
void AppController::setStackLayers(int value) {
    const int v = clampedTo(value, limits::stackLayers);
    if (stackLayers_ == v)
        return;
    stackLayers_ = v;
    rebuildLayerLists();
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

void AppController::setStackLayerThicknessMm(double value) {
    const double v = clampedTo(value, limits::layerThicknessMm);
    if (qFuzzyCompare(stackLayerThicknessMm_, v))
        return;
    stackLayerThicknessMm_ = v;
    rebuildLayerLists();
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

// Applies without checking whether a stack exists; the two callers below decide whether a change
// is allowed.
void AppController::applyResolution(int value) {
    const int v = clampedTo(value, limits::resolution);
    if (resolution_ == v)
        return;
    resolution_ = v;
    emit resolutionChanged();
    saveSettings();
}

// The grid size of a created stack is fixed; a new value waits for the next stack.
void AppController::setResolution(int value) {
    if (historyStepCount_ > 0)
        return;
    applyResolution(value);
}

void AppController::setResolutionForNewStack(int value) {
    applyResolution(value);
}

void AppController::setGpuForVoxelsEnabled(bool value) {
    // GPU use can be turned on only when a GPU is available. If the engine refuses, the flag and
    // the settings stay unchanged; without an engine, the flag is stored directly.
    const bool wanted = value && gpuAvailable_;
    if (wanted == gpuForVoxelsEnabled_)
        return;
    if (engine_ && !engine_set_gpu_enabled(engine_.get(), wanted)) {
        reportError(QStringLiteral("op.config_gpu"));
        return;
    }
    gpuForVoxelsEnabled_ = wanted;
    emit gpuForVoxelsEnabledChanged();
    saveSettings();
}

void AppController::setTwistTurns(double value) {
    const double v = clampedTo(value, limits::twistTurns);
    if (qFuzzyCompare(twistTurns_, v))
        return;
    twistTurns_ = v;
    emit twistTurnsChanged();
    saveSettings();
}

// Clamped between zero and a limit from the current width; the Y setter uses the current height
// the same way.
void AppController::setSandCoreX(double value) {
    const double v = clampedTo(value, 0.0, sandCoreLimitMm(currentWidthMm_));
    if (fuzzyEqualShifted(sandCoreX_, v))
        return;
    sandCoreX_ = v;
    emit sandCoreXChanged();
    saveSettings();
}

void AppController::setSandCoreY(double value) {
    const double v = clampedTo(value, 0.0, sandCoreLimitMm(currentHeightMm_));
    if (fuzzyEqualShifted(sandCoreY_, v))
        return;
    sandCoreY_ = v;
    emit sandCoreYChanged();
    saveSettings();
}

void AppController::setBevelAxis(int value) {
    const int v = clampedTo(value, limits::bevelAxis);
    if (bevelAxis_ == v)
        return;
    bevelAxis_ = v;
    emit bevelAxisChanged();
    applyBevelRule(bevelSideAThicknessMm_, bevelSideBThicknessMm_);
    saveSettings();
}

// Settings are saved only if the rule changed a side. The rule can also adjust the other side, so
// both are compared.
void AppController::setBevelSideAThicknessMm(double value) {
    const double oldA = bevelSideAThicknessMm_;
    const double oldB = bevelSideBThicknessMm_;
    applyBevelRule(value, bevelSideBThicknessMm_);
    if (oldA != bevelSideAThicknessMm_ || oldB != bevelSideBThicknessMm_)
        saveSettings();
}

void AppController::setBevelSideBThicknessMm(double value) {
    const double oldA = bevelSideAThicknessMm_;
    const double oldB = bevelSideBThicknessMm_;
    applyBevelRule(bevelSideAThicknessMm_, value);
    if (oldA != bevelSideAThicknessMm_ || oldB != bevelSideBThicknessMm_)
        saveSettings();
}

// Both sides limited to the thickness across the bevel axis; side A is always the smaller.
void AppController::applyBevelRule(double sideA, double sideB) {
    const BevelSides sides =
        bevelSidesWithin(sideA, sideB, bevelLimitMm(bevelAxis_, currentWidthMm_, currentHeightMm_));
    const double smaller = sides.a;
    const double larger = sides.b;
    // Each side is compared and written separately, and both are stored before any signal is sent,
    // so a handler of either signal reads the final pair.
    const bool aChanges = !fuzzyEqualShifted(bevelSideAThicknessMm_, smaller);
    const bool bChanges = !fuzzyEqualShifted(bevelSideBThicknessMm_, larger);
    if (aChanges)
        bevelSideAThicknessMm_ = smaller;
    if (bChanges)
        bevelSideBThicknessMm_ = larger;
    if (aChanges)
        emit bevelSideAThicknessMmChanged();
    if (bChanges)
        emit bevelSideBThicknessMmChanged();
}

void AppController::setUnits(const QString& value) {
    const QString wanted = value.trimmed().toLower();
    // Anything other than imperial after trimming and lowercasing falls back to metric: " Imperial
    // " stores imperial, and "yards" stores metric. The value is written straight to the ui/units
    // setting.
    const QString v = wanted == QLatin1String("imperial") ? wanted : QStringLiteral("metric");
    if (v == units_)
        return;
    units_ = v;
    QSettings().setValue(QStringLiteral("ui/units"), units_);
    emit unitsChanged();
}

bool AppController::unitsImperial() const {
    return units_ == QLatin1String("imperial");
}

QString AppController::lengthUnitSuffix() const {
    return unitsImperial() ? QStringLiteral("in") : QStringLiteral("mm");
}

QString AppController::formatLength(double mm, int decimals) const {
    // Millimetres are divided by 25.4 for inches; 50.8 mm with 1 decimal gives "2.0 in".
    const double value = unitsImperial() ? mm / 25.4 : mm;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + lengthUnitSuffix();
}
