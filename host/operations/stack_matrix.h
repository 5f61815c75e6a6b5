#pragma once

struct MatrixConfig;

// The width and length of the bar the stack card makes next.
struct BarSize {
    double widthMm = 0.0;
    double lengthMm = 0.0;
};

// What opening a document asks of the stack configuration: the document's matrix and its bar's
// size, those put back when the document cannot be shown, and the signals once it is.
class StackMatrix {
  public:
    virtual const MatrixConfig& matrix() const = 0;
    virtual void setMatrix(const MatrixConfig& matrix) = 0;
    virtual void restoreMatrix(const MatrixConfig& matrix) = 0;
    // The size goes with the matrix, so that the editor that takes the one takes the other; the
    // saved defaults stay. Signalled with announceLayers.
    virtual BarSize barSize() const = 0;
    virtual void takeBarSize(const BarSize& size) = 0;
    virtual void announceLayers() = 0;

  protected:
    ~StackMatrix() = default;
};
