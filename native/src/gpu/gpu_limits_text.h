/*
 * Builds the GpuFailure text for a buffer that exceeds the storage limit, naming the buffer by
 * label and giving both byte counts.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brakmor::gpu {

inline std::string too_large_for_gpu(std::string_view label, uint64_t size, uint64_t limit) {
    return std::string(label) + " demasiado grande para GPU: " + std::to_string(size) + " bytes > limite " +
           std::to_string(limit) + " bytes";
}

} // namespace brakmor::gpu
