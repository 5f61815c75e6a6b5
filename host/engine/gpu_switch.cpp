/*
 * Mirrors the engine's GPU description and voxel switch for the window. readGpuInfo and
 * adoptFreshEngine copy availability, backend and adapter; setGpuForVoxelsEnabled,
 * adoptFreshEngine and followEngine emit a signal when the mirrored switch changes, while
 * readGpuInfo and switchGpuOnWhenAvailable set it without one.
 */
#include "engine/gpu_switch.h"

#include "engine/engine_gpu_info.h"
#include "engine/engine_handle.h"
#include "engine/error_report.h"

#include <brakmor_engine.h>

GpuSwitch::GpuSwitch(EngineHandle& engine, ErrorReport& errors) : engine_(engine), errors_(errors) {}

void GpuSwitch::readGpuInfo() {
    const std::optional<EngineGpuInfo> info = readEngineGpuInfo(engine_.get());
    if (!info)
        return;
    gpuAvailable_ = info->available;
    gpuBackend_ = info->backend;
    gpuAdapter_ = info->adapter;
    gpuForVoxelsEnabled_ = engine_gpu_enabled(engine_.get());
}

void GpuSwitch::switchGpuOnWhenAvailable() {
    if (engine_ && gpuAvailable_) {
        gpuForVoxelsEnabled_ = engine_set_gpu_enabled(engine_.get(), true);
        return;
    }
    gpuForVoxelsEnabled_ = false;
}

bool GpuSwitch::setGpuForVoxelsEnabled(bool value) {
    // Asking for on without an available GPU means off: value true with gpuAvailable_ false gives
    // wanted false, and nothing happens if already off.
    const bool wanted = value && gpuAvailable_;
    if (wanted == gpuForVoxelsEnabled_)
        return false;
    // Without an engine the choice is only kept here, for adoptFreshEngine to apply to the next
    // one.
    if (engine_ && !engine_set_gpu_enabled(engine_.get(), wanted)) {
        errors_.reportError(QStringLiteral("op.config_gpu"));
        return false;
    }
    gpuForVoxelsEnabled_ = wanted;
    emit gpuForVoxelsEnabledChanged();
    return true;
}

void GpuSwitch::adoptFreshEngine() {
    const bool oldAvailable = gpuAvailable_;
    const QString oldBackend = gpuBackend_;
    const QString oldAdapter = gpuAdapter_;
    const bool oldEnabled = gpuForVoxelsEnabled_;
    if (const std::optional<EngineGpuInfo> info = readEngineGpuInfo(engine_.get())) {
        gpuAvailable_ = info->available;
        gpuBackend_ = info->backend;
        gpuAdapter_ = info->adapter;
    } else {
        gpuAvailable_ = false;
        gpuBackend_ = QStringLiteral("Unknown");
        gpuAdapter_ = QStringLiteral("Unknown");
    }
    if (gpuAvailable_ != oldAvailable || gpuBackend_ != oldBackend || gpuAdapter_ != oldAdapter)
        emit gpuInfoChanged();
    // The earlier choice carries over only when the new engine offers a GPU; the engine's own
    // answer then decides the switch.
    const bool wanted = oldEnabled && gpuAvailable_;
    gpuForVoxelsEnabled_ =
        engine_set_gpu_enabled(engine_.get(), wanted) ? engine_gpu_enabled(engine_.get()) : false;
    if (gpuForVoxelsEnabled_ != oldEnabled)
        emit gpuForVoxelsEnabledChanged();
}

void GpuSwitch::followEngine() {
    // Only a change from on to off is followed; an engine that turned its GPU on by itself is not
    // mirrored.
    if (gpuForVoxelsEnabled_ && !engine_gpu_enabled(engine_.get())) {
        gpuForVoxelsEnabled_ = false;
        emit gpuForVoxelsEnabledChanged();
    }
}
