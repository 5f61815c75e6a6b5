#pragma once

#include "operations/created_stacks.h"
#include "operations/stack_matrix.h"

#include <QList>
#include <QObject>
#include <QString>

#include <brakmor_engine.h>

// The saved defaults of a layered stack; a first start holds these.
struct StackDefaults {
    double widthMm = 40.0;
    double lengthMm = 200.0;
    int layers = 12;
    double layerThicknessMm = 0.8;
    // The first start's 12 layers of 0.8 mm as the decimal: their product carries one more bit.
    static constexpr double firstHeightMm = 9.6;
};

// A matrix stack's configuration; 0 columns means no matrix.
struct MatrixConfig {
    int cols = 0;
    int rows = 0;
    double cellThicknessMm = 0.0;
    QList<qint32> cells; // material id per cell, row-major
    bool operator==(const MatrixConfig&) const = default;
};

// The material of layer i in a stack built from layers, by the engine's rule.
inline int alternatingLayerMaterial(int i) {
    return engine_layer_material_id(static_cast<uint32_t>(i));
}

// The stack the next create builds: the working copy the stack card edits, its layer lists, the
// matrix and the saved defaults.
class StackConfig : public QObject, public CreatedStacks, public StackMatrix {
    Q_OBJECT

  public:
    double stackWidthMm() const { return widthMm_; }
    double stackLengthMm() const { return lengthMm_; }
    int stackLayers() const { return layers_; }
    double stackLayerThicknessMm() const { return layerThicknessMm_; }
    double stackHeightMm() const;
    QString stackLayersJson() const;
    QString stackMatrixJson() const;
    const StackDefaults& defaults() const { return defaults_; }
    const MatrixConfig& matrix() const override { return matrix_; }

    void setStackWidthMm(double value);
    void setStackLengthMm(double value);
    void setStackLayers(int value);
    void setStackLayerThicknessMm(double value);
    void restoreDefaultStackConfig();
    void resetStackMatrixConfig();
    void rebuildLayerLists();

    // From the stored settings: the defaults, copied into the working copy but for the bar the matrix
    // is shown with, and the matrix (signalled only when its cells were read).
    void takeStored(const StackDefaults& defaults, const MatrixConfig& matrix, const BarSize& bar,
                    bool cellsRead);

    // A created layered stack, its mean thickness per layer; signals come with announceLayers.
    void takeLayeredStack(double widthMm, double lengthMm, const QList<double>& thicknessesMm,
                          const QList<qint32>& materialIds) override;
    void announceLayers() override;
    // A created matrix stack; signals come with announceMatrixStack.
    void takeMatrixStack(double widthMm, double lengthMm, const MatrixConfig& matrix) override;
    void announceMatrixStack() override;
    // The working copy becomes the saved defaults: all of it, or the size alone (a matrix stack).
    void keepAsDefaults() override;
    void keepSizeAsDefaults() override;
    // An opened document's matrix, or the one it replaced when the document could not be shown.
    void setMatrix(const MatrixConfig& matrix) override;
    void restoreMatrix(const MatrixConfig& matrix) override;
    BarSize barSize() const override { return {widthMm_, lengthMm_}; }
    void takeBarSize(const BarSize& size) override;

  signals:
    void stackConfigChanged();
    void stackLayersJsonChanged();
    void stackMatrixJsonChanged();

  private:
    double widthMm_ = StackDefaults{}.widthMm;
    double lengthMm_ = StackDefaults{}.lengthMm;
    int layers_ = StackDefaults{}.layers;
    double layerThicknessMm_ = StackDefaults{}.layerThicknessMm;
    StackDefaults defaults_;
    QList<double> layerThicknessesMm_;
    QList<qint32> layerMaterialIds_;
    MatrixConfig matrix_;
};
