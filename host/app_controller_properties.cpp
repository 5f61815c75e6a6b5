#include "app_controller.h"

#include "grid_size.h"

#include <QSettings>

#include <brakmor_engine.h>

#include <algorithm>
#include <cmath>

// Upper bound first, then lower, so NaN lands on the lower bound.
static double limited(double value, double low, double high) {
    if (std::isnan(value))
        return low;
    return std::max(low, std::min(value, high));
}

static int limited(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// qFuzzyCompare is relative, so values near 0 are compared shifted by one.
static bool fuzzyEqualShifted(double a, double b) {
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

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
    const double v = limited(value, 1.0, 2000.0);
    if (qFuzzyCompare(stackWidthMm_, v))
        return;
    stackWidthMm_ = v;
    emit stackConfigChanged();
}

void AppController::setStackLengthMm(double value) {
    const double v = limited(value, 1.0, 5000.0);
    if (qFuzzyCompare(stackLengthMm_, v))
        return;
    stackLengthMm_ = v;
    emit stackConfigChanged();
}

void AppController::setStackLayers(int value) {
    const int v = limited(value, 2, 200);
    if (stackLayers_ == v)
        return;
    stackLayers_ = v;
    rebuildLayerLists();
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

void AppController::setStackLayerThicknessMm(double value) {
    const double v = limited(value, 0.1, 20.0);
    if (qFuzzyCompare(stackLayerThicknessMm_, v))
        return;
    stackLayerThicknessMm_ = v;
    rebuildLayerLists();
    emit stackConfigChanged();
    emit stackLayersJsonChanged();
}

void AppController::applyResolution(int value) {
    const int v = limited(value, 0, 200);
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
    const double v = limited(value, 0.0, 50.0);
    if (qFuzzyCompare(twistTurns_, v))
        return;
    twistTurns_ = v;
    emit twistTurnsChanged();
    saveSettings();
}

void AppController::setSandCoreX(double value) {
    const double v = limited(value, 0.0, std::max(currentWidthMm_ / 2.0, 0.0));
    if (fuzzyEqualShifted(sandCoreX_, v))
        return;
    sandCoreX_ = v;
    emit sandCoreXChanged();
    saveSettings();
}

void AppController::setSandCoreY(double value) {
    const double v = limited(value, 0.0, std::max(currentHeightMm_ / 2.0, 0.0));
    if (fuzzyEqualShifted(sandCoreY_, v))
        return;
    sandCoreY_ = v;
    emit sandCoreYChanged();
    saveSettings();
}

void AppController::setBevelAxis(int value) {
    const int v = limited(value, 0, 1);
    if (bevelAxis_ == v)
        return;
    bevelAxis_ = v;
    emit bevelAxisChanged();
    applyBevelRule(bevelSideAThicknessMm_, bevelSideBThicknessMm_);
    saveSettings();
}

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
    const double limit = bevelAxis_ == 1 ? std::max(currentWidthMm_, 0.0) : std::max(currentHeightMm_, 0.0);
    const double a = limited(sideA, 0.0, limit);
    const double b = limited(sideB, 0.0, limit);
    const double smaller = std::min(a, b);
    const double larger = std::max(a, b);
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
    const double value = unitsImperial() ? mm / 25.4 : mm;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + lengthUnitSuffix();
}
