#pragma once

#include <QList>

struct MatrixConfig;

// Where a created stack is kept: the stack card's values, its layer lists or matrix, and the saved
// defaults. The take calls change the values; the announce calls signal them.
class CreatedStacks {
  public:
    virtual void takeLayeredStack(double widthMm, double lengthMm, const QList<double>& thicknessesMm,
                                  const QList<qint32>& materialIds) = 0;
    virtual void announceLayers() = 0;
    virtual void takeMatrixStack(double widthMm, double lengthMm, const MatrixConfig& matrix) = 0;
    virtual void announceMatrixStack() = 0;
    // The card's values become the saved defaults: all of them, or the size alone (a matrix stack).
    virtual void keepAsDefaults() = 0;
    virtual void keepSizeAsDefaults() = 0;

  protected:
    ~CreatedStacks() = default;
};
