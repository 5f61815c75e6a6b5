#version 450
// Nearest-voxel resample, four output voxels per invocation packed into one word. The arithmetic
// follows the CPU resample term for term in 32-bit floats; only an exact half rounds to even here.
layout(local_size_x = 256) in;

struct Params {
    uint in_nx, in_ny, in_nz;
    uint out_nx, out_ny, out_nz;
    uint start_voxel, voxel_count, dispatch_stride;
    float in_width, in_height, in_length, _pad2;
};

layout(std430, set = 0, binding = 0) readonly buffer InData { uint in_data[]; };
layout(std430, set = 0, binding = 1) buffer OutData { uint out_data[]; };
layout(std430, set = 0, binding = 2) readonly buffer ParamsBuf { Params p; };

// Float to index: NaN and everything below 0 give 0, the top is clamped, so the conversion never
// sees a value it cannot hold.
uint to_index(float v, float top) {
    if (!(v >= 0.0)) return 0u;
    return uint(min(v, top));
}

uint nearest_index(float normalized, uint size) {
    if (size <= 1u) return 0u;
    precise float scaled = clamp(normalized, 0.0, 1.0) * float(size) - 0.5;
    return to_index(roundEven(scaled), float(size - 1u));
}

uint read_byte(uint index) {
    return (in_data[index >> 2u] >> ((index & 3u) * 8u)) & 0xFFu;
}

void main() {
    uint gid = gl_GlobalInvocationID.x + gl_GlobalInvocationID.y * p.dispatch_stride;
    if (gid * 4u >= p.voxel_count) return;
    uint plane = p.out_nx * p.out_ny;
    uint word = 0u;
    for (uint lane = 0u; lane < 4u; ++lane) {
        uint local_index = gid * 4u + lane;
        if (local_index >= p.voxel_count) continue;
        uint voxel = p.start_voxel + local_index;
        uint iz = voxel / plane;
        uint rest = voxel - iz * plane;
        uint iy = rest / p.out_nx;
        uint ix = rest - iy * p.out_nx;

        precise float w = p.in_width;
        precise float h = p.in_height;
        precise float l = p.in_length;
        precise float pos_x = (float(ix) + 0.5) / float(max(p.out_nx, 1u));
        precise float pos_y = (float(iy) + 0.5) / float(max(p.out_ny, 1u));
        precise float pos_z = (float(iz) + 0.5) / float(max(p.out_nz, 1u));
        precise float half_w = w * 0.5;
        precise float half_h = h * 0.5;
        precise float u_x = ((pos_x * w - half_w) + half_w) / max(w, 0.000001);
        precise float u_y = ((pos_y * h - half_h) + half_h) / max(h, 0.000001);
        precise float u_z = (pos_z * l) / max(l, 0.000001);

        uint sx = nearest_index(u_x, p.in_nx);
        uint sy = nearest_index(u_y, p.in_ny);
        uint sz = nearest_index(u_z, p.in_nz);
        uint value = read_byte((sz * p.in_ny + sy) * p.in_nx + sx);
        word |= value << (lane * 8u);
    }
    out_data[gid] = word;
}
