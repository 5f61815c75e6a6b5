#pragma once

#include <QString>

#include <brakmor_engine.h>

#include <array>
#include <optional>

struct EngineGpuInfo {
    bool available = false;
    QString backend;
    QString adapter;
};

// The engine's GPU description, or nothing when it refuses to give it.
inline std::optional<EngineGpuInfo> readEngineGpuInfo(Engine* engine) {
    uint8_t available = 0;
    std::array<char, 128> backend{};
    std::array<char, 256> adapter{};
    if (engine == nullptr ||
        !engine_gpu_info(engine, &available, backend.data(), backend.size(), adapter.data(), adapter.size()))
        return std::nullopt;
    // Each text ends at its first NUL or at the end of its buffer.
    const auto text = [](const auto& buffer) {
        return QString::fromUtf8(buffer.data(), qstrnlen(buffer.data(), buffer.size()));
    };
    return EngineGpuInfo{available != 0, text(backend), text(adapter)};
}
