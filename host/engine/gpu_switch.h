#pragma once

#include "engine/engine_gpu_choice.h"

#include <QObject>
#include <QString>

class EngineHandle;
class ErrorReport;

// Whether the engine has a usable GPU and whether voxel operations run on it.
class GpuSwitch : public QObject, public EngineGpuChoice {
    Q_OBJECT

  public:
    GpuSwitch(EngineHandle& engine, ErrorReport& errors);

    bool gpuAvailable() const { return gpuAvailable_; }
    const QString& gpuAdapter() const { return gpuAdapter_; }
    bool gpuForVoxelsEnabled() const override { return gpuForVoxelsEnabled_; }

    // At start: what the engine reports, without signals.
    void readGpuInfo();
    // The GPU is used at every start when one is available, whatever the stored choice.
    void switchGpuOnWhenAvailable();
    // False when nothing changed (the same flag, or the engine refused it).
    bool setGpuForVoxelsEnabled(bool value);
    // A fresh engine: its GPU is described anew and switched on when it was before and can be.
    void adoptFreshEngine() override;
    // An opened document's engine may have dropped the GPU the old one used.
    void followEngine() override;

  signals:
    void gpuInfoChanged();
    void gpuForVoxelsEnabledChanged();

  private:
    EngineHandle& engine_;
    ErrorReport& errors_;
    bool gpuAvailable_ = false;
    QString gpuBackend_;
    QString gpuAdapter_;
    bool gpuForVoxelsEnabled_ = false;
};
