// write_material_meshes: greedy quads over the faces between each material and empty space, all
// materials found in one pass over the grid.
#include "bk3d_writer.h"
#include "c_boundary.h"
#include "mesh_export.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace brakmor {

namespace {

constexpr size_t mesh_buffer_bytes = size_t{8} << 20;

// Axis a's grid coordinate c in millimetres, centred on the grid.
struct AxisMap {
    double scale = 0.0, offset = 0.0;
    double operator()(uint32_t c) const { return c * scale + offset; }
};

// The quads of one material in one plane, already as file records.
struct PlaneOutput {
    std::vector<char> records;
    uint64_t quads = 0;
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
};

// A face cell of one plane: row j and column i of the plane's mask and the cell's code, the material
// shifted left by one with bit 0 set when the face looks towards -d (the quad is flipped).
struct FaceCell {
    uint32_t j, i;
    uint16_t code;
};

using FaceCells = std::vector<FaceCell>;
// Output slot of every material id, -1 for materials not meshed.
using Slots = std::array<int16_t, 256>;

// The code of the face between before and after, 0 when there is none or its material is not meshed.
inline uint16_t face_code(uint8_t before, uint8_t after, const Slots& slots) {
    if ((before == 0) == (after == 0))
        return 0;
    const uint8_t m = before | after;
    return slots[m] < 0 ? 0 : static_cast<uint16_t>((m << 1) | (before == 0));
}

// Faces between two rows of equal length; words with equal bytes hold no face and are skipped whole.
template <class Emit>
void row_faces(const uint8_t* a, const uint8_t* b, uint32_t n, const Slots& slots, Emit emit) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + x, 8);
        std::memcpy(&wb, b + x, 8);
        if (wa == wb)
            continue;
        for (uint32_t k = x; k < x + 8; ++k)
            if (const uint16_t c = face_code(a[k], b[k], slots))
                emit(k, c);
    }
    for (; x < n; ++x)
        if (const uint16_t c = face_code(a[x], b[x], slots))
            emit(x, c);
}

// Faces across a row, plane s lying between x = s - 1 and x = s; equal neighbours are skipped a word
// at a time.
template <class Emit> void across_row_faces(const uint8_t* r, uint32_t n, const Slots& slots, Emit emit) {
    if (const uint16_t c = face_code(0, r[0], slots))
        emit(0, c);
    uint32_t x = 0;
    for (; x + 9 <= n; x += 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, r + x, 8);
        std::memcpy(&wb, r + x + 1, 8);
        if (wa == wb)
            continue;
        for (uint32_t k = x; k < x + 8; ++k)
            if (const uint16_t c = face_code(r[k], r[k + 1], slots))
                emit(k + 1, c);
    }
    for (; x + 1 < n; ++x)
        if (const uint16_t c = face_code(r[x], r[x + 1], slots))
            emit(x + 1, c);
    if (const uint16_t c = face_code(r[n - 1], 0, slots))
        emit(n, c);
}

// Per-thread scratch: a plane mask that is all zero between planes (the merge clears every cell it
// covers) and the face cells of the plane at hand.
struct Scratch {
    std::vector<uint16_t> mask;
    FaceCells cells, sorted;
    std::vector<uint32_t> row_starts;
};

// Merges equal cells of one plane into rectangles and emits each to its material's output. Visiting the
// face cells in row then column order and starting a rectangle at every cell not yet covered gives,
// for every material, exactly the rectangles and the order of a row-major scan of its own mask.
void merge_plane(const FaceCells& cells, uint16_t* mask, uint32_t nu, uint32_t nv, int d, uint32_t s,
                 const AxisMap map[3], const Slots& slots, PlaneOutput* out) {
    for (const FaceCell& f : cells)
        mask[size_t{f.j} * nu + f.i] = f.code;
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    for (const FaceCell& f : cells) {
        const uint32_t i = f.i, j = f.j;
        const uint16_t* row = mask + size_t{j} * nu;
        const uint16_t c = row[i];
        if (c == 0)
            continue;
        uint32_t w = 1;
        while (i + w < nu && row[i + w] == c)
            ++w;
        uint32_t h = 1;
        for (; j + h < nv; ++h) {
            const uint16_t* next = mask + size_t{j + h} * nu + i;
            bool same = true;
            for (uint32_t k = 0; k < w && same; ++k)
                same = next[k] == c;
            if (!same)
                break;
        }
        for (uint32_t k = 0; k < h; ++k)
            std::fill_n(mask + size_t{j + k} * nu + i, w, uint16_t{0});
        Point3 p[4];
        const uint32_t us[4] = {i, i + w, i + w, i};
        const uint32_t vs[4] = {j, j, j + h, j + h};
        for (int q = 0; q < 4; ++q) {
            p[q][d] = map[d](s);
            p[q][u] = map[u](us[q]);
            p[q][v] = map[v](vs[q]);
        }
        PlaneOutput& o = out[slots[c >> 1]];
        QuadBytes::append(o.records, p[0], p[1], p[2], p[3], (c & 1) != 0, o.lo, o.hi);
        ++o.quads;
    }
}

// Face cells of z plane s (mask rows y, columns x), already in row order.
void z_plane_cells(const GridView& g, uint32_t s, const Slots& slots, const uint8_t* zeros,
                   FaceCells& cells) {
    cells.clear();
    for (uint32_t y = 0; y < g.ny; ++y) {
        const uint8_t* before = s > 0 ? g.row(y, s - 1) : zeros;
        const uint8_t* after = s < g.nz ? g.row(y, s) : zeros;
        row_faces(before, after, g.nx, slots, [&](uint32_t x, uint16_t c) { cells.push_back({y, x, c}); });
    }
}

// Face cells of y plane s (mask rows x, columns z): found slice by slice, then put in row order by a
// stable counting sort on x.
void y_plane_cells(const GridView& g, uint32_t s, const Slots& slots, const uint8_t* zeros, Scratch& t) {
    t.cells.clear();
    for (uint32_t z = 0; z < g.nz; ++z) {
        const uint8_t* before = s > 0 ? g.row(s - 1, z) : zeros;
        const uint8_t* after = s < g.ny ? g.row(s, z) : zeros;
        row_faces(before, after, g.nx, slots, [&](uint32_t x, uint16_t c) { t.cells.push_back({x, z, c}); });
    }
    t.row_starts.assign(size_t{g.nx} + 1, 0);
    for (const FaceCell& f : t.cells)
        ++t.row_starts[f.j + 1];
    for (uint32_t x = 0; x < g.nx; ++x)
        t.row_starts[x + 1] += t.row_starts[x];
    t.sorted.resize(t.cells.size());
    for (const FaceCell& f : t.cells)
        t.sorted[t.row_starts[f.j]++] = f;
}

// The face cells of every x plane, found by chunks of z slices so that each row is read once, in memory
// order: chunk k's cells of plane s (mask rows z, columns y) are at [k][s], in row order, and the
// chunks follow each other in z.
constexpr uint32_t slices_per_chunk = 8;

std::vector<std::vector<FaceCells>> x_plane_cells(const GridView& g, const Slots& slots) {
    const uint32_t chunks = (g.nz + slices_per_chunk - 1) / slices_per_chunk;
    std::vector<std::vector<FaceCells>> found(chunks);
    tbb::parallel_for(uint32_t{0}, chunks, [&](uint32_t k) {
        std::vector<FaceCells>& planes = found[k];
        planes.resize(size_t{g.nx} + 1);
        const uint32_t z1 = std::min(g.nz, (k + 1) * slices_per_chunk);
        for (uint32_t z = k * slices_per_chunk; z < z1; ++z)
            for (uint32_t y = 0; y < g.ny; ++y)
                across_row_faces(g.row(y, z), g.nx, slots, [&](uint32_t s, uint16_t c) {
                    planes[s].push_back({z, y, c});
                });
    });
    return found;
}

// Every listed material's quads along axis d: [plane][material slot], each in scan order.
std::vector<std::vector<PlaneOutput>> mesh_axis(const GridView& g, const Slots& slots, size_t materials,
                                                const AxisMap map[3], int d,
                                                tbb::enumerable_thread_specific<Scratch>& scratch,
                                                const uint8_t* zeros) {
    const uint32_t n[3] = {g.nx, g.ny, g.nz};
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    const uint32_t planes = n[d] + 1;
    std::vector<std::vector<PlaneOutput>> out(planes, std::vector<PlaneOutput>(materials));
    std::vector<std::vector<FaceCells>> x_cells;
    if (d == 0)
        x_cells = x_plane_cells(g, slots);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, planes), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& t = scratch.local();
        for (uint32_t s = r.begin(); s != r.end(); ++s) {
            const FaceCells* cells = &t.cells;
            if (d == 2) {
                z_plane_cells(g, s, slots, zeros, t.cells);
            } else if (d == 1) {
                y_plane_cells(g, s, slots, zeros, t);
                cells = &t.sorted;
            } else {
                t.cells.clear();
                for (const std::vector<FaceCells>& chunk : x_cells)
                    t.cells.insert(t.cells.end(), chunk[s].begin(), chunk[s].end());
            }
            merge_plane(*cells, t.mask.data(), n[u], n[v], d, s, map, slots, out[s].data());
        }
    });
    return out;
}

} // namespace

std::vector<MaterialMeshResult> write_material_meshes(const std::string& dir, std::string_view prefix,
                                                      const GridView& grid, std::span<const uint8_t> ids) {
    const Stopwatch clock;
    Slots slots;
    slots.fill(-1);
    for (size_t k = 0; k < ids.size(); ++k)
        slots[ids[k]] = static_cast<int16_t>(k);

    const uint32_t n[3] = {grid.nx, grid.ny, grid.nz};
    const double e[3] = {grid.width_mm, grid.height_mm, grid.length_mm};
    AxisMap map[3];
    for (int a = 0; a < 3; ++a)
        map[a] = {e[a] / n[a], -0.5 * e[a]};

    // Every material's quads, axis by axis and plane by plane, before any file is opened.
    std::vector<std::vector<PlaneOutput>> axes[3];
    if (!grid.has_zero_count() && !ids.empty()) {
        const size_t plane =
            std::max({size_t{grid.nx} * grid.ny, size_t{grid.ny} * grid.nz, size_t{grid.nx} * grid.nz});
        tbb::enumerable_thread_specific<Scratch> scratch([plane] {
            return Scratch{std::vector<uint16_t>(plane), {}, {}, {}};
        });
        const std::vector<uint8_t> zeros(grid.nx, 0);
        for (int d = 0; d < 3; ++d)
            axes[d] = mesh_axis(grid, slots, ids.size(), map, d, scratch, zeros.data());
    }

    // One file per material, written in axis and plane order whatever order the planes were meshed in.
    std::vector<MaterialMeshResult> results(ids.size());
    tbb::parallel_for(size_t{0}, ids.size(), [&](size_t k) {
        const std::string path = mesh_file_path(dir, prefix, ids[k]);
        Bk3dWriter writer(path, ids[k], mesh_buffer_bytes);
        for (auto& axis : axes)
            for (auto& plane : axis) {
                PlaneOutput& o = plane[k];
                writer.write_records(o.records, o.quads, o.lo, o.hi);
                o = PlaneOutput{};
            }
        writer.finish();
        results[k] = {path, ids[k], writer.triangle_count(), writer.vertex_count(), clock.elapsed_ms()};
    });
    return results;
}

MaterialMeshResult write_material_mesh(const std::string& dir, std::string_view prefix, const GridView& grid,
                                       uint8_t material_id) {
    const uint8_t ids[1] = {material_id};
    return write_material_meshes(dir, prefix, grid, ids).front();
}

} // namespace brakmor
