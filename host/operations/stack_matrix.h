#pragma once

struct MatrixConfig;

// What opening a document asks of the stack configuration: the document's matrix, the one put back
// when the document cannot be shown, and the signals once it is.
class StackMatrix {
  public:
    virtual const MatrixConfig& matrix() const = 0;
    virtual void setMatrix(const MatrixConfig& matrix) = 0;
    virtual void restoreMatrix(const MatrixConfig& matrix) = 0;
    virtual void announceLayers() = 0;

  protected:
    ~StackMatrix() = default;
};
