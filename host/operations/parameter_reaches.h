#pragma once

// The values the next twist, sand core and bevel take.
struct OperationValues {
    double twistTurns = 2.0;
    double sandCoreX = 6.0;
    double sandCoreY = 0.0;
    int bevelAxis = 0;
    double bevelSideAThicknessMm = 8.0;
    double bevelSideBThicknessMm = 4.0;
};

// What opening a document asks of the operation values: the sand core and the bevel sides as they
// were before it, when the document cannot be shown.
class ParameterReaches {
  public:
    virtual const OperationValues& values() const = 0;
    virtual void restoreReaches(const OperationValues& saved) = 0;

  protected:
    ~ParameterReaches() = default;
};
