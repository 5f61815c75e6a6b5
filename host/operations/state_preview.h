#pragma once

#include "operations/parameter_limits.h"

// What the parts that change the engine's state ask of the preview.
class StatePreview {
  public:
    // The current state on show, from the cache or rendered; false leaves nothing of an earlier state
    // on show.
    virtual bool renderPreview() = 0;
    virtual CrossSection crossSection() const = 0;
    virtual int previewMaxDim() const = 0;
    // A new stack: its dimensions, and no preview of an earlier state.
    virtual void setCurrentDimensions(double width, double height, double length) = 0;
    virtual void forgetCachedStates() = 0;
    // No stack: nothing on show and no statistics.
    virtual void discard() = 0;

  protected:
    ~StatePreview() = default;
};
