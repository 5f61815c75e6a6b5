#pragma once

#include "operations/parameter_limits.h"
#include "operations/parameter_reaches.h"
#include "operations/settings_writer.h"

#include <QObject>

#include <functional>

// The values the next twist, sand core and bevel take. Every change is saved. The sand core and the
// bevel sides stay as the smith set them: a narrower or thinner state bounds what an operation
// applies, not what is kept, so the next billet offers them again.
class OperationParameters : public QObject, public ParameterReaches {
    Q_OBJECT

  public:
    using Values = OperationValues;

    OperationParameters(std::function<CrossSection()> crossSection, SettingsWriter& settings);

    const Values& values() const override { return values_; }
    double twistTurns() const { return values_.twistTurns; }
    double sandCoreX() const { return values_.sandCoreX; }
    double sandCoreY() const { return values_.sandCoreY; }
    int bevelAxis() const { return values_.bevelAxis; }
    double bevelSideAThicknessMm() const { return values_.bevelSideAThicknessMm; }
    double bevelSideBThicknessMm() const { return values_.bevelSideBThicknessMm; }

    void setTwistTurns(double value);
    void setSandCoreX(double value);
    void setSandCoreY(double value);
    void setBevelAxis(int value);
    void setBevelSideAThicknessMm(double value);
    void setBevelSideBThicknessMm(double value);

    // The stored values, without signals; the state on show bounds only what an operation applies.
    void takeStored(const Values& values) { values_ = values; }
    // The sand core and bevel sides as they were before a document that could not be shown.
    void restoreReaches(const Values& saved) override;

  signals:
    void twistTurnsChanged();
    void sandCoreXChanged();
    void sandCoreYChanged();
    void bevelAxisChanged();
    void bevelSideAThicknessMmChanged();
    void bevelSideBThicknessMmChanged();

  private:
    void setSandCore(double& member, double value, double extentMm, void (OperationParameters::*changed)());
    double sideWithinState(double value) const;
    void setBevelSides(double sideA, double sideB);
    void applyBevelRule(double sideA, double sideB);

    std::function<CrossSection()> crossSection_;
    SettingsWriter& settings_;
    Values values_;
};
