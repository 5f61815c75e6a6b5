#version 450
// Twist (1), sand core (2) and bevel (5) over one Z slab of the input, four output voxels per
// invocation packed into one word. The arithmetic follows the CPU kernels term for term in 32-bit
// floats; only an exact half rounds to even here. Any other op code copies.
layout(local_size_x = 256) in;

struct Params {
    uint nx, ny, nz, axis, peak_shape, op_code, slices_len;
    uint start_voxel, voxel_count, dispatch_stride, input_z_offset, input_nz, _pad_u32;
    float in_width, in_height, in_length, _pad0;
    float out_width, out_height, out_length, _pad1;
    float turns, core_x, core_y, _pad2;
    float scale_x, scale_y, scale_z, _pad3;
    float valley_width, peak_width, peak_height, press_factor;
    float bevel_a, bevel_b, round_power, _pad5;
};

layout(std430, set = 0, binding = 0) readonly buffer InData { uint in_data[]; };
layout(std430, set = 0, binding = 1) buffer OutData { uint out_data[]; };
layout(std430, set = 0, binding = 2) readonly buffer ParamsBuf { Params p; };
layout(std430, set = 0, binding = 3) readonly buffer Slices { vec4 slices[]; };

const float TWO_PI = 6.283185307179586;

uint read_input_global(uint ix, uint iy, uint iz) {
    if (iz < p.input_z_offset || iz >= p.input_z_offset + p.input_nz) return 0u;
    uint index = ((iz - p.input_z_offset) * p.ny + iy) * p.nx + ix;
    return (in_data[index >> 2u] >> ((index & 3u) * 8u)) & 0xFFu;
}

uint read_input_global_i32(int ix, int iy, int iz) {
    if (ix < 0 || iy < 0 || iz < 0) return 0u;
    if (uint(ix) >= p.nx || uint(iy) >= p.ny || uint(iz) >= p.nz) return 0u;
    return read_input_global(uint(ix), uint(iy), uint(iz));
}

// Saturating float to i32 with NaN to 0, as the CPU kernels convert.
int to_i32(float v) {
    if (!(v == v)) return 0;
    return int(clamp(v, -2147483648.0, 2147483520.0));
}

float center_x(uint ix) {
    precise float w = p.in_width;
    precise float c = ((float(ix) + 0.5) / float(max(p.nx, 1u))) * w - w * 0.5;
    return c;
}

float center_y(uint iy) {
    precise float h = p.in_height;
    precise float c = ((float(iy) + 0.5) / float(max(p.ny, 1u))) * h - h * 0.5;
    return c;
}

float center_z(uint iz) {
    precise float c = ((float(iz) + 0.5) / float(max(p.nz, 1u))) * p.in_length;
    return c;
}

int idx_x_i32_unclamped(float x) {
    precise float w = p.in_width;
    precise float v = ((x + w * 0.5) / max(w, 0.000001)) * float(p.nx) - 0.5;
    return to_i32(roundEven(v));
}

int idx_y_i32_unclamped(float y) {
    precise float h = p.in_height;
    precise float v = ((y + h * 0.5) / max(h, 0.000001)) * float(p.ny) - 0.5;
    return to_i32(roundEven(v));
}

int idx_z_i32_unclamped(float z) {
    precise float v = (z / max(p.in_length, 0.000001)) * float(p.nz) - 0.5;
    return to_i32(roundEven(v));
}

// The twist sample of output voxel (ix, iy, iz): its source byte, or 0 when the outline cuts it.
uint twist_voxel(uint ix, uint iy, uint iz) {
    precise float w = p.in_width;
    precise float h = p.in_height;
    precise float l = p.in_length;
    precise float rf = clamp(p.valley_width, 0.0, 1.0);
    precise float cf = clamp(p.peak_width, 0.0, 1.0);
    precise float rp = p.round_power;
    precise float hw = w * 0.5;
    precise float hh = h * 0.5;
    precise float r_cap = min(hw, hh);
    precise float r_corner = sqrt(hh * hh + hw * hw);
    precise float corner_excess_max = max(r_corner - r_cap, 0.0);
    precise float ta = abs(p.turns);
    precise float round_curve = min(max((ta - 0.3) / 1.7, 0.0), 1.0);
    precise float g = min(max(ta * 0.25, 0.0), 1.0);
    precise float rb = (r_cap - r_corner) * round_curve + r_corner;

    precise float x = center_x(ix);
    precise float y = center_y(iy);
    precise float z = center_z(iz);
    precise float c;
    precise float s;
    precise float ridge;
    if (iz < p.slices_len) {
        vec4 slice = slices[iz];
        c = slice.x;
        s = slice.y;
        ridge = slice.z;
    } else {
        precise float phi = (TWO_PI * p.turns * z) / max(l, 0.000001);
        c = cos(-phi);
        s = sin(-phi);
        ridge = clamp(1.0 + g * 0.048 * sin(phi + TWO_PI * z / max(l, 0.000001)), 0.88, 1.12);
    }

    precise float src_y_rot = s * x + c * y;
    precise float px = c * x - s * y;
    precise float py;
    precise float r = sqrt(px * px + src_y_rot * src_y_rot);
    if (corner_excess_max > 0.0 && r > 0.0 && max(r - r_cap, 0.0) > 0.0) {
        precise float e = max(r - r_cap, 0.0);
        precise float q = e * rp + r_cap;
        px = px * (q / r);
        py = (q / r) * src_y_rot;
        r = q;
    } else {
        py = src_y_rot;
    }
    if (r > 0.0) {
        precise float cornerness = min(min(abs(px) / max(hw, 0.000001), abs(py) / max(hh, 0.000001)), 1.0);
        precise float corner_round = (cornerness * rf) * (-0.22) + 1.0;
        px = px * corner_round;
        py = corner_round * py;
        r = sqrt(px * px + py * py);
        precise float compact_target = ((r * 0.9 + 0.1 * r_cap) - r) * cf + r;
        precise float compact_scale = compact_target / r;
        px = (px * compact_scale) * ridge;
        py = (compact_scale * py) * ridge;
    }
    precise float r_out = sqrt(x * x + y * y);
    precise float ridge_sin = src_y_rot / max(r_out, 0.000001);
    precise float r_out_max = ((ridge_sin * 0.5 + 0.5) * (g * 0.05) + 1.0) * rb;
    if (r_out > r_out_max) return 0u;
    int sx = idx_x_i32_unclamped(px);
    int sy = idx_y_i32_unclamped(py);
    int sz = idx_z_i32_unclamped(z);
    return read_input_global_i32(sx, sy, sz);
}

bool sand_core_keeps(uint ix, uint iy) {
    precise float x = center_x(ix);
    precise float y = center_y(iy);
    bool keep_x = !(p.core_x > 0.0) || abs(x) <= p.core_x;
    bool keep_y = !(p.core_y > 0.0) || abs(y) <= p.core_y;
    return keep_x && keep_y;
}

bool bevel_keeps(uint ix, uint iy) {
    bool along_y = p.axis == 1u;
    uint index = along_y ? iy : ix;
    uint n = along_y ? p.ny : p.nx;
    precise float t = n < 2u ? 0.5 : float(index) / (float(n) - 1.0);
    precise float d = p.bevel_b - p.bevel_a;
    precise float bound = along_y ? p.in_width : p.in_height;
    precise float v = min(max(t, 0.0), 1.0) * d + p.bevel_a;
    precise float keep = min(max(v, 0.001), bound);
    precise float half_keep = keep * 0.5;
    return along_y ? abs(center_x(ix)) <= half_keep : abs(center_y(iy)) <= half_keep;
}

void main() {
    uint gid = gl_GlobalInvocationID.x + gl_GlobalInvocationID.y * p.dispatch_stride;
    if (gid * 4u >= p.voxel_count) return;
    uint plane = p.nx * p.ny;
    uint word = 0u;
    for (uint lane = 0u; lane < 4u; ++lane) {
        uint local_index = gid * 4u + lane;
        if (local_index >= p.voxel_count) continue;
        uint voxel = p.start_voxel + local_index;
        uint iz = voxel / plane;
        uint rest = voxel - iz * plane;
        uint iy = rest / p.nx;
        uint ix = rest - iy * p.nx;
        uint value;
        if (p.op_code == 1u) {
            value = twist_voxel(ix, iy, iz);
        } else if (p.op_code == 2u) {
            if (!sand_core_keeps(ix, iy)) continue;
            value = read_input_global(ix, iy, iz);
        } else if (p.op_code == 5u) {
            if (!bevel_keeps(ix, iy)) continue;
            value = read_input_global(ix, iy, iz);
        } else {
            value = read_input_global(ix, iy, iz);
        }
        word |= value << (lane * 8u);
    }
    out_data[gid] = word;
}
