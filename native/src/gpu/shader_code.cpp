/*
 * Hands out the generated SPIR-V word arrays as spans, one per compute shader.
 */
#include "gpu/shader_code.h"

#include "op_spirv.h"
#include "resample_spirv.h"

namespace brakmor::gpu {

std::span<const uint32_t> resample_shader_spirv() {
    return resample_spirv;
}
std::span<const uint32_t> op_shader_spirv() {
    return op_spirv;
}

} // namespace brakmor::gpu
