#pragma once

// What a part that makes an engine of its own asks of the GPU switch: whether voxel operations run on
// the GPU, and to follow the engine that took the current one's place, an opened document's or a
// fresh one.
class EngineGpuChoice {
  public:
    virtual bool gpuForVoxelsEnabled() const = 0;
    virtual void followEngine() = 0;
    virtual void adoptFreshEngine() = 0;

  protected:
    ~EngineGpuChoice() = default;
};
