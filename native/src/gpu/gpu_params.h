/*
 * Host code fills one of these records, copies it with memcpy into a byte array and uploads it, so
 * the static_asserts pin the size and offsets that the shaders rely on. OpCode values are written
 * into op_code to select the op shader's operation. packed_size gives the byte size of voxel
 * storage rounded to whole 32-bit words.
 */
#pragma once

// The parameter records of the two shaders, byte for byte as the shaders read them.
#include <cstddef>
#include <cstdint>

namespace brakmor::gpu {

// Holds the input and output counts, the chunk window (start_voxel, voxel_count, dispatch_stride)
// and the input sizes in mm; _pad2 fills out the last group of four floats.
struct ResampleParams {
    uint32_t in_nx = 0, in_ny = 0, in_nz = 0;
    uint32_t out_nx = 0, out_ny = 0, out_nz = 0;
    uint32_t start_voxel = 0, voxel_count = 0, dispatch_stride = 0;
    float in_width = 0.0f, in_height = 0.0f, in_length = 0.0f, _pad2 = 0.0f;
};
static_assert(sizeof(ResampleParams) == 52);
static_assert(offsetof(ResampleParams, start_voxel) == 24);
static_assert(offsetof(ResampleParams, dispatch_stride) == 32);
static_assert(offsetof(ResampleParams, in_width) == 36);
static_assert(offsetof(ResampleParams, _pad2) == 48);

// These values go into OpParams::op_code and must match the codes the op shader tests for.
enum OpCode : uint32_t { op_twist = 1, op_sand_core = 2, op_bevel = 5 };

// Holds grid counts, per-operation selectors, the chunk window, the slab window (input_z_offset,
// input_nz), then six groups of four floats whose _pad fields keep each group four wide.
struct OpParams {
    uint32_t nx = 0, ny = 0, nz = 0;
    uint32_t axis = 0, peak_shape = 0, op_code = 0, slices_len = 0;
    uint32_t start_voxel = 0, voxel_count = 0, dispatch_stride = 0;
    uint32_t input_z_offset = 0, input_nz = 0, _pad_u32 = 0;
    float in_width = 0.0f, in_height = 0.0f, in_length = 0.0f, _pad0 = 0.0f;
    float out_width = 0.0f, out_height = 0.0f, out_length = 0.0f, _pad1 = 0.0f;
    float turns = 0.0f, core_x = 0.0f, core_y = 0.0f, _pad2 = 0.0f;
    float scale_x = 1.0f, scale_y = 1.0f, scale_z = 1.0f, _pad3 = 0.0f;
    float valley_width = 0.0f, peak_width = 0.0f, peak_height = 0.0f, press_factor = 0.0f;
    float bevel_a = 0.0f, bevel_b = 0.0f, round_power = 0.0f, _pad5 = 0.0f;
};
static_assert(sizeof(OpParams) == 148);
static_assert(offsetof(OpParams, axis) == 12);
static_assert(offsetof(OpParams, op_code) == 20);
static_assert(offsetof(OpParams, slices_len) == 24);
static_assert(offsetof(OpParams, start_voxel) == 28);
static_assert(offsetof(OpParams, dispatch_stride) == 36);
static_assert(offsetof(OpParams, input_z_offset) == 40);
static_assert(offsetof(OpParams, input_nz) == 44);
static_assert(offsetof(OpParams, in_width) == 52);
static_assert(offsetof(OpParams, out_width) == 68);
static_assert(offsetof(OpParams, turns) == 84);
static_assert(offsetof(OpParams, core_x) == 88);
static_assert(offsetof(OpParams, scale_x) == 100);
static_assert(offsetof(OpParams, valley_width) == 116);
static_assert(offsetof(OpParams, press_factor) == 128);
static_assert(offsetof(OpParams, bevel_a) == 132);
static_assert(offsetof(OpParams, round_power) == 140);
static_assert(offsetof(OpParams, _pad5) == 144);

// Bytes of n voxels packed four to a 32-bit word: the bytes themselves, zero-padded.
constexpr uint64_t packed_size(uint64_t voxels) {
    // 10 voxels give 12 bytes and 0 voxels give 0, which is why the callers raise buffer sizes to
    // at least 4.
    return (voxels + 3) / 4 * 4;
}

} // namespace brakmor::gpu
