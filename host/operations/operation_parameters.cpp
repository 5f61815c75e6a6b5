/*
 * Holds the values the next twist, sand core and bevel take. Each setter clamps its value, returns
 * early when nothing changed, emits the matching signal and asks the settings writer to save. The
 * cross-section is fetched through the callback on every set, so the sand core and bevel sides are
 * bounded by the state at that moment, and a later state never rewrites them. takeStored loads
 * values without signals. restoreReaches puts back the sand core and bevel sides, saving once if
 * any of them changed.
 */
#include "operations/operation_parameters.h"

#include "operations/parameter_limits.h"

#include <algorithm>

OperationParameters::OperationParameters(std::function<CrossSection()> crossSection, SettingsWriter& settings)
    : crossSection_(std::move(crossSection)), settings_(settings) {}

void OperationParameters::setTwistTurns(double value) {
    // Turns are held to 0..ENGINE_DOC_TWIST_TURNS_MAX. A value within qFuzzyCompare's relative
    // tolerance of the current one emits nothing and saves nothing.
    const double v = clampedTo(value, limits::twistTurns);
    if (qFuzzyCompare(values_.twistTurns, v))
        return;
    values_.twistTurns = v;
    emit twistTurnsChanged();
    settings_.saveSettings();
}

// The value set is held to the state of that moment, as a bevel side is; a later state leaves it.
void OperationParameters::setSandCore(double& member, double value, double extentMm,
                                      void (OperationParameters::*changed)()) {
    // X and Y share this body: member is the field to write, and changed is a pointer to its
    // signal. For example, with width 20 a value of 15 becomes 10, and if the member is already 10
    // nothing is emitted.
    const double v = sandCoreWithin(value, extentMm);
    // The shifted comparison is used so that values near 0 still compare as equal.
    if (fuzzyEqualShifted(member, v))
        return;
    member = v;
    emit(this->*changed)();
    settings_.saveSettings();
}

void OperationParameters::setSandCoreX(double value) {
    // X is bounded by the current width and Y by the current height.
    setSandCore(values_.sandCoreX, value, crossSection_().widthMm, &OperationParameters::sandCoreXChanged);
}

void OperationParameters::setSandCoreY(double value) {
    setSandCore(values_.sandCoreY, value, crossSection_().heightMm, &OperationParameters::sandCoreYChanged);
}

void OperationParameters::setBevelAxis(int value) {
    // Changing the axis does not re-limit the stored sides. They are bounded by the new axis only
    // when next set, or when a bevel is applied.
    const int v = clampedTo(value, limits::bevelAxis);
    if (values_.bevelAxis == v)
        return;
    values_.bevelAxis = v;
    emit bevelAxisChanged();
    settings_.saveSettings();
}

// The side set is held to the thickness across the bevel axis now; the other side stays as it was
// set, which a thinner state only bounds when a bevel is applied.
double OperationParameters::sideWithinState(double value) const {
    const CrossSection section = crossSection_();
    // For example, with axis 1 and width 25, a side can be at most 25. Any other axis uses the
    // height.
    return clampedTo(value, 0.0, bevelLimitMm(values_.bevelAxis, section.widthMm, section.heightMm));
}

void OperationParameters::setBevelSideAThicknessMm(double value) {
    // The other side passes through unchanged, and both go through the ordering rule. For example,
    // with A=3 and B=10, setting A to 12 yields A=10 and B=12, and both signals fire.
    setBevelSides(sideWithinState(value), values_.bevelSideBThicknessMm);
}

void OperationParameters::setBevelSideBThicknessMm(double value) {
    setBevelSides(values_.bevelSideAThicknessMm, sideWithinState(value));
}

// Saved only when a side changed.
void OperationParameters::setBevelSides(double sideA, double sideB) {
    // The copy lets the save test see whether applyBevelRule wrote either side.
    const Values old = values_;
    applyBevelRule(sideA, sideB);
    if (old.bevelSideAThicknessMm != values_.bevelSideAThicknessMm ||
        old.bevelSideBThicknessMm != values_.bevelSideBThicknessMm)
        settings_.saveSettings();
}

// Side A is always the smaller.
void OperationParameters::applyBevelRule(double sideA, double sideB) {
    const BevelSides sides{std::min(sideA, sideB), std::max(sideA, sideB)};
    const bool aChanges = !fuzzyEqualShifted(values_.bevelSideAThicknessMm, sides.a);
    const bool bChanges = !fuzzyEqualShifted(values_.bevelSideBThicknessMm, sides.b);
    // Both fields are written before either signal fires, so a slot reading both sides on the
    // first signal sees the finished pair.
    if (aChanges)
        values_.bevelSideAThicknessMm = sides.a;
    if (bChanges)
        values_.bevelSideBThicknessMm = sides.b;
    if (aChanges)
        emit bevelSideAThicknessMmChanged();
    if (bChanges)
        emit bevelSideBThicknessMmChanged();
}

void OperationParameters::restoreReaches(const Values& saved) {
    bool written = false;
    // Uses an exact comparison so that the saved values come back exactly. Twist turns and axis
    // are not restored. Each changed member emits its own signal, but settings are saved only
    // once, at the end.
    const auto restore = [&](double& member, double value, void (OperationParameters::*changed)()) {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
        written = true;
    };
    restore(values_.sandCoreX, saved.sandCoreX, &OperationParameters::sandCoreXChanged);
    restore(values_.sandCoreY, saved.sandCoreY, &OperationParameters::sandCoreYChanged);
    restore(values_.bevelSideAThicknessMm, saved.bevelSideAThicknessMm,
            &OperationParameters::bevelSideAThicknessMmChanged);
    restore(values_.bevelSideBThicknessMm, saved.bevelSideBThicknessMm,
            &OperationParameters::bevelSideBThicknessMmChanged);
    if (written)
        settings_.saveSettings();
}
