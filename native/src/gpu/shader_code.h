#pragma once

// SPIR-V of the two compute shaders, compiled from shaders/*.comp when the engine is built.
#include <cstdint>
#include <span>

namespace brakmor::gpu {

std::span<const uint32_t> resample_shader_spirv();
std::span<const uint32_t> op_shader_spirv();

} // namespace brakmor::gpu
