// write_material_mesh: greedy quads over the faces between one material and empty space.
#include "bk3d_writer.h"
#include "c_boundary.h"
#include "mesh_export.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace brakmor {

namespace {

constexpr size_t mesh_buffer_bytes = size_t{8} << 20;
// Planes meshed by one task. Fixed, so the split (and so the output) never depends on the pool.
constexpr uint32_t planes_per_task = 16;

// +1: the material before the plane faces empty space after it; -1: the reverse.
inline int8_t face(uint8_t before, uint8_t after, uint8_t m) {
    return static_cast<int8_t>((before == m && after == 0) - (before == 0 && after == m));
}

// Axis a's grid coordinate c in millimetres, centred on the grid.
struct AxisMap {
    double scale = 0.0, offset = 0.0;
    double operator()(uint32_t c) const { return c * scale + offset; }
};

// The quads of a run of planes, already as file records.
struct PlaneRunOutput {
    std::vector<char> records;
    uint64_t quads = 0;
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
};

// First non-zero cell at or after i in [i, n), eight cells at a time over zeros.
inline uint32_t next_set(const int8_t* row, uint32_t i, uint32_t n) {
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        if (word != 0)
            break;
    }
    while (i < n && row[i] == 0)
        ++i;
    return i;
}

// Merges equal cells of one plane's mask into rectangles, in row then column order, and emits them.
void merge_plane(int8_t* mask, uint32_t nu, uint32_t nv, int d, uint32_t s, const AxisMap map[3],
                 PlaneRunOutput& out) {
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    for (uint32_t j = 0; j < nv; ++j) {
        int8_t* row = mask + size_t{j} * nu;
        uint32_t i = next_set(row, 0, nu);
        while (i < nu) {
            const int8_t c = row[i];
            uint32_t w = 1;
            while (i + w < nu && row[i + w] == c)
                ++w;
            uint32_t h = 1;
            for (; j + h < nv; ++h) {
                const int8_t* next = mask + size_t{j + h} * nu + i;
                bool same = true;
                for (uint32_t k = 0; k < w && same; ++k)
                    same = next[k] == c;
                if (!same)
                    break;
            }
            for (uint32_t k = 0; k < h; ++k)
                std::memset(mask + size_t{j + k} * nu + i, 0, w);
            Point3 p[4];
            const uint32_t us[4] = {i, i + w, i + w, i};
            const uint32_t vs[4] = {j, j, j + h, j + h};
            for (int q = 0; q < 4; ++q) {
                p[q][d] = map[d](s);
                p[q][u] = map[u](us[q]);
                p[q][v] = map[v](vs[q]);
            }
            QuadBytes::append(out.records, p[0], p[1], p[2], p[3], c == -1, out.lo, out.hi);
            ++out.quads;
            i = next_set(row, i + w, nu);
        }
    }
}

// Masks of planes [s0, s1) along one axis, filled in the grid's memory order.
void fill_masks(const GridView& g, uint8_t m, int d, uint32_t s0, uint32_t s1, std::vector<int8_t>& masks,
                size_t plane) {
    if (d == 0) {
        // Mask cell (y, z) of plane s compares x = s - 1 and x = s of row (y, z): one pass over the rows
        // serves every plane of the run.
        for (uint32_t z = 0; z < g.nz; ++z) {
            for (uint32_t y = 0; y < g.ny; ++y) {
                const uint8_t* row = g.row(y, z);
                const size_t cell = size_t{z} * g.ny + y;
                for (uint32_t s = s0; s < s1; ++s) {
                    const uint8_t before = s > 0 ? row[s - 1] : 0;
                    const uint8_t after = s < g.nx ? row[s] : 0;
                    masks[(s - s0) * plane + cell] = face(before, after, m);
                }
            }
        }
        return;
    }
    std::vector<uint8_t> zeros(g.nx, 0);
    for (uint32_t s = s0; s < s1; ++s) {
        int8_t* mask = masks.data() + (s - s0) * plane;
        if (d == 1) {
            // Mask cell (z, x) at x * nz + z.
            for (uint32_t z = 0; z < g.nz; ++z) {
                const uint8_t* before = s > 0 ? g.row(s - 1, z) : zeros.data();
                const uint8_t* after = s < g.ny ? g.row(s, z) : zeros.data();
                for (uint32_t x = 0; x < g.nx; ++x)
                    mask[size_t{x} * g.nz + z] = face(before[x], after[x], m);
            }
        } else {
            for (uint32_t y = 0; y < g.ny; ++y) {
                const uint8_t* before = s > 0 ? g.row(y, s - 1) : zeros.data();
                const uint8_t* after = s < g.nz ? g.row(y, s) : zeros.data();
                int8_t* out = mask + size_t{y} * g.nx;
                for (uint32_t x = 0; x < g.nx; ++x)
                    out[x] = face(before[x], after[x], m);
            }
        }
    }
}

} // namespace

MaterialMeshResult write_material_mesh(const std::string& dir, std::string_view prefix, const GridView& grid,
                                       uint8_t material_id) {
    const std::string path = mesh_file_path(dir, prefix, material_id);
    const Stopwatch clock;
    Bk3dWriter writer(path, material_id, mesh_buffer_bytes);

    const uint32_t n[3] = {grid.nx, grid.ny, grid.nz};
    const double e[3] = {grid.width_mm, grid.height_mm, grid.length_mm};
    AxisMap map[3];
    for (int a = 0; a < 3; ++a)
        map[a] = {e[a] / n[a], -0.5 * e[a]};

    if (!grid.has_zero_count()) {
        for (int d = 0; d < 3; ++d) {
            const int u = (d + 1) % 3, v = (d + 2) % 3;
            const size_t plane = size_t{n[u]} * n[v];
            const uint32_t planes = n[d] + 1;
            const uint32_t runs = (planes + planes_per_task - 1) / planes_per_task;
            std::vector<PlaneRunOutput> outputs(runs);
            tbb::parallel_for(uint32_t{0}, runs, [&](uint32_t r) {
                const uint32_t s0 = r * planes_per_task;
                const uint32_t s1 = std::min(planes, s0 + planes_per_task);
                std::vector<int8_t> masks(plane * (s1 - s0));
                fill_masks(grid, material_id, d, s0, s1, masks, plane);
                for (uint32_t s = s0; s < s1; ++s)
                    merge_plane(masks.data() + (s - s0) * plane, n[u], n[v], d, s, map, outputs[r]);
            });
            // Written in plane order whatever order the tasks ran in.
            for (PlaneRunOutput& out : outputs) {
                writer.write_records(out.records, out.quads, out.lo, out.hi);
                out = PlaneRunOutput{};
            }
        }
    }
    writer.finish();
    return {path, material_id, writer.triangle_count(), writer.vertex_count(), clock.elapsed_ms()};
}

} // namespace brakmor
