// write_material_meshes: greedy quads over the faces between each material and empty space, all
// materials found in one pass over the grid.
#include "core/stopwatch.h"
#include "mesh/bk3d_writer.h"
#include "mesh/mesh_export.h"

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

// A run of equal face cells along one row of a plane's mask: row j, columns i to i + n - 1, and the
// cells' code, the material shifted left by one with bit 0 set when the face looks towards -d (the quad
// is flipped).
struct FaceRun {
    uint32_t j, i, n;
    uint16_t code;
};

using FaceRuns = std::vector<FaceRun>;
// Output slot of every material id, -1 for materials not meshed.
using Slots = std::array<int16_t, 256>;

constexpr uint64_t byte_lanes = 0x0101010101010101ull;

// The code of the face between before and after, 0 when there is none or its material is not meshed.
inline uint16_t face_code(uint8_t before, uint8_t after, const Slots& slots) {
    if ((before == 0) == (after == 0))
        return 0;
    const uint8_t m = before | after;
    return slots[m] < 0 ? 0 : static_cast<uint16_t>((m << 1) | (before == 0));
}

// Appends n cells of code at row j from column i, joining the last run when they continue it.
inline void add_run(FaceRuns& runs, uint32_t j, uint32_t i, uint32_t n, uint16_t code) {
    if (!runs.empty()) {
        FaceRun& last = runs.back();
        if (last.j == j && last.code == code && last.i + last.n == i) {
            last.n += n;
            return;
        }
    }
    runs.push_back({j, i, n, code});
}

// Faces between two rows of equal length, reported as emit(first column, count, code). Words with
// equal bytes hold no face; a word of one material against empty space is one face code.
template <class Emit>
void row_faces(const uint8_t* a, const uint8_t* b, uint32_t n, const Slots& slots, Emit emit) {
    if (std::memcmp(a, b, n) == 0)
        return;
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + x, 8);
        std::memcpy(&wb, b + x, 8);
        if (wa == wb)
            continue;
        if ((wb == 0 && wa == (wa & 0xff) * byte_lanes) || (wa == 0 && wb == (wb & 0xff) * byte_lanes)) {
            if (const uint16_t c = face_code(a[x], b[x], slots))
                emit(x, 8u, c);
            continue;
        }
        for (uint32_t k = x; k < x + 8; ++k)
            if (const uint16_t c = face_code(a[k], b[k], slots))
                emit(k, 1u, c);
    }
    for (; x < n; ++x)
        if (const uint16_t c = face_code(a[x], b[x], slots))
            emit(x, 1u, c);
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

// One y plane being found (mask rows x, columns z): its runs so far and, for every column x, the code
// it has held since slice opened[x].
struct YPlane {
    FaceRuns runs;
    std::vector<uint16_t> previous;
    std::vector<uint32_t> opened;
    std::vector<uint32_t> seen;            // the last slice in which column x had a face
    std::vector<uint32_t> open, next_open; // the columns with a face in the last slice read
};

// Per-thread scratch: a plane mask that is all zero between planes (the merge clears every cell it
// covers), the face runs of the plane at hand and the y planes being found.
struct Scratch {
    std::vector<uint16_t> mask;
    FaceRuns runs, sorted;
    std::vector<uint32_t> row_starts;
    std::vector<YPlane> y_planes;
};

// The first column in [i, end) whose cell is not zero, else end; four cells are tested at a time.
inline uint32_t first_set(const uint16_t* row, uint32_t i, uint32_t end) {
    for (; i + 4 <= end; i += 4) {
        uint64_t w;
        std::memcpy(&w, row + i, 8);
        if (w != 0)
            break;
    }
    while (i < end && row[i] == 0)
        ++i;
    return i;
}

// How many cells from column i on hold c, at most up to column n.
inline uint32_t run_width(const uint16_t* row, uint32_t i, uint32_t n, uint16_t c) {
    const uint64_t lanes = c * 0x0001000100010001ull;
    uint32_t k = i;
    for (; k + 4 <= n; k += 4) {
        uint64_t w;
        std::memcpy(&w, row + k, 8);
        if (w != lanes)
            break;
    }
    while (k < n && row[k] == c)
        ++k;
    return k - i;
}

// Merges equal cells of one plane into rectangles and emits each to its material's output. Visiting the
// face cells in row then column order and starting a rectangle at every cell not yet covered gives,
// for every material, exactly the rectangles and the order of a row-major scan of its own mask.
void merge_plane(const FaceRuns& runs, uint16_t* mask, uint32_t nu, uint32_t nv, int d, uint32_t s,
                 const AxisMap map[3], const Slots& slots, PlaneOutput* out) {
    for (const FaceRun& r : runs)
        std::fill_n(mask + size_t{r.j} * nu + r.i, r.n, r.code);
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    for (const FaceRun& r : runs) {
        const uint32_t j = r.j, end = r.i + r.n;
        const uint16_t* row = mask + size_t{j} * nu;
        for (uint32_t i = first_set(row, r.i, end); i < end; i = first_set(row, i, end)) {
            const uint16_t c = row[i];
            const uint32_t w = run_width(row, i, nu, c);
            uint32_t h = 1;
            while (j + h < nv &&
                   std::memcmp(mask + size_t{j + h} * nu + i, row + i, w * sizeof(uint16_t)) == 0)
                ++h;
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
            i += w;
        }
    }
}

// Face runs of z plane s (mask rows y, columns x), already in row order.
void z_plane_runs(const GridView& g, uint32_t s, const Slots& slots, const uint8_t* zeros, FaceRuns& runs) {
    runs.clear();
    for (uint32_t y = 0; y < g.ny; ++y) {
        const uint8_t* before = s > 0 ? g.row(y, s - 1) : zeros;
        const uint8_t* after = s < g.nz ? g.row(y, s) : zeros;
        row_faces(before, after, g.nx, slots,
                  [&](uint32_t x, uint32_t n, uint16_t c) { add_run(runs, y, x, n, c); });
    }
}

inline void update_column(YPlane& p, uint32_t x, uint32_t z, uint16_t now) {
    const uint16_t was = p.previous[x];
    if (was == now)
        return;
    if (was != 0)
        p.runs.push_back({x, p.opened[x], z - p.opened[x], was});
    p.opened[x] = z;
    p.previous[x] = now;
}

constexpr uint32_t y_planes_per_batch = 8;

// Face runs of y planes s0 to s0 + count - 1, found slice by slice with the slice's rows read side by
// side. A run ends where a column's code changes. A slice whose two rows repeat those of the slice
// before changes nothing; otherwise only the columns with a face now or in the last slice are visited.
// Each plane's runs come in column (z) order for every x.
void y_plane_runs(const GridView& g, uint32_t s0, uint32_t count, const Slots& slots, const uint8_t* zeros,
                  std::vector<YPlane>& planes) {
    const uint32_t nx = g.nx;
    if (planes.size() < count)
        planes.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        planes[k].runs.clear();
        planes[k].previous.assign(nx, 0);
        planes[k].opened.resize(nx);
        planes[k].seen.assign(nx, std::numeric_limits<uint32_t>::max());
        planes[k].open.clear();
    }
    for (uint32_t z = 0; z < g.nz; ++z)
        for (uint32_t k = 0; k < count; ++k) {
            YPlane& p = planes[k];
            const uint32_t s = s0 + k;
            const uint8_t* before = s > 0 ? g.row(s - 1, z) : zeros;
            const uint8_t* after = s < g.ny ? g.row(s, z) : zeros;
            const uint8_t* last_before = s > 0 && z > 0 ? g.row(s - 1, z - 1) : zeros;
            const uint8_t* last_after = s < g.ny && z > 0 ? g.row(s, z - 1) : zeros;
            if (std::memcmp(before, last_before, nx) == 0 && std::memcmp(after, last_after, nx) == 0)
                continue;
            p.next_open.clear();
            row_faces(before, after, nx, slots, [&](uint32_t x0, uint32_t n, uint16_t c) {
                for (uint32_t x = x0; x < x0 + n; ++x) {
                    p.seen[x] = z;
                    update_column(p, x, z, c);
                    p.next_open.push_back(x);
                }
            });
            for (const uint32_t x : p.open)
                if (p.seen[x] != z)
                    update_column(p, x, z, 0);
            p.open.swap(p.next_open);
        }
    for (uint32_t k = 0; k < count; ++k) {
        YPlane& p = planes[k];
        for (uint32_t x = 0; x < nx; ++x)
            if (p.previous[x] != 0)
                p.runs.push_back({x, p.opened[x], g.nz - p.opened[x], p.previous[x]});
    }
}

// runs put in row order by a stable counting sort on their row.
void sort_by_row(const FaceRuns& runs, uint32_t rows, Scratch& t) {
    t.row_starts.assign(size_t{rows} + 1, 0);
    for (const FaceRun& r : runs)
        ++t.row_starts[r.j + 1];
    for (uint32_t j = 0; j < rows; ++j)
        t.row_starts[j + 1] += t.row_starts[j];
    t.sorted.resize(runs.size());
    for (const FaceRun& r : runs)
        t.sorted[t.row_starts[r.j]++] = r;
}

// The face runs of every x plane, found by chunks of z slices so that each row is read once, in memory
// order: chunk k's runs of plane s (mask rows z, columns y) are at [k][s], in row order, and the
// chunks follow each other in z. A row equal to the one before it lengthens that row's runs by one.
constexpr uint32_t slices_per_chunk = 8;

std::vector<std::vector<FaceRuns>> x_plane_runs(const GridView& g, const Slots& slots) {
    const uint32_t chunks = (g.nz + slices_per_chunk - 1) / slices_per_chunk;
    std::vector<std::vector<FaceRuns>> found(chunks);
    tbb::parallel_for(uint32_t{0}, chunks, [&](uint32_t k) {
        std::vector<FaceRuns>& planes = found[k];
        planes.resize(size_t{g.nx} + 1);
        std::vector<uint32_t> touched;
        const uint32_t z1 = std::min(g.nz, (k + 1) * slices_per_chunk);
        for (uint32_t z = k * slices_per_chunk; z < z1; ++z)
            for (uint32_t y = 0; y < g.ny; ++y) {
                const uint8_t* r = g.row(y, z);
                if (y > 0 && std::memcmp(r, g.row(y - 1, z), g.nx) == 0) {
                    for (const uint32_t s : touched)
                        ++planes[s].back().n;
                    continue;
                }
                touched.clear();
                across_row_faces(r, g.nx, slots, [&](uint32_t s, uint16_t c) {
                    add_run(planes[s], z, y, 1, c);
                    touched.push_back(s);
                });
            }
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
    std::vector<std::vector<FaceRuns>> x_runs;
    if (d == 0)
        x_runs = x_plane_runs(g, slots);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, planes), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& t = scratch.local();
        if (d == 1) {
            for (uint32_t s0 = r.begin(); s0 < r.end(); s0 += y_planes_per_batch) {
                const uint32_t count = std::min(y_planes_per_batch, r.end() - s0);
                y_plane_runs(g, s0, count, slots, zeros, t.y_planes);
                for (uint32_t k = 0; k < count; ++k) {
                    sort_by_row(t.y_planes[k].runs, g.nx, t);
                    merge_plane(t.sorted, t.mask.data(), n[u], n[v], d, s0 + k, map, slots,
                                out[s0 + k].data());
                }
            }
            return;
        }
        for (uint32_t s = r.begin(); s != r.end(); ++s) {
            const FaceRuns* runs = &t.runs;
            if (d == 2) {
                z_plane_runs(g, s, slots, zeros, t.runs);
            } else {
                t.runs.clear();
                for (const std::vector<FaceRuns>& chunk : x_runs)
                    t.runs.insert(t.runs.end(), chunk[s].begin(), chunk[s].end());
            }
            merge_plane(*runs, t.mask.data(), n[u], n[v], d, s, map, slots, out[s].data());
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
            Scratch t;
            t.mask.resize(plane);
            return t;
        });
        const std::vector<uint8_t> zeros(grid.nx, 0);
        for (int d = 0; d < 3; ++d)
            axes[d] = mesh_axis(grid, slots, ids.size(), map, d, scratch, zeros.data());
    }

    // One file per material, written in axis and plane order whatever order the planes were meshed in.
    std::vector<MaterialMeshResult> results(ids.size());
    tbb::parallel_for(size_t{0}, ids.size(), [&](size_t k) {
        const std::string path = mesh_file_path(dir, prefix, ids[k]);
        // A small mesh gets a buffer of its own size: only the number of writes depends on it.
        size_t bytes = 36;
        for (const auto& axis : axes)
            for (const auto& plane : axis)
                bytes += plane[k].records.size();
        Bk3dWriter writer(path, ids[k], std::min(bytes, mesh_buffer_bytes));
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
