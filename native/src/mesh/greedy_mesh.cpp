// write_material_meshes: greedy quads over the faces between each material and empty space, all
// materials found in one pass over the grid.
#include "core/stopwatch.h"
#include "mesh/bk3d_writer.h"
#include "mesh/filled_bits.h"
#include "mesh/mesh_export.h"
#include "mesh/mesh_scratch.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace brakmor {

// The kinds of the kept memory, named outside this file only by MeshScratch::Greedy.
namespace greedy {

// Axis a's grid coordinate c in millimetres, centred on the grid.
struct AxisMap {
    double scale = 0.0, offset = 0.0;
    double operator()(uint32_t c) const { return c * scale + offset; }
};

// One rectangle of equal face cells in a plane: columns i to i + w - 1 of rows j to j + h - 1, and
// their code. The file records are made from it only when its material's file is written.
struct Quad {
    uint32_t i, j, w, h;
    uint16_t code;
};

// The quads of one plane, every material's, in scan order.
using PlaneQuads = std::vector<Quad>;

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

} // namespace greedy

namespace {

using namespace greedy;

// Large enough that a file sees few writes; a small mesh touches only the pages it fills, which
// matters on the virtual machines the program runs on, where a first touch costs more than the copy.
constexpr size_t mesh_buffer_bytes = size_t{1} << 20;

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

// Calls visit(x) for every set bit x of word w, in ascending order.
template <class Visit> inline void for_each_bit(uint64_t word, uint32_t w, Visit visit) {
    for (; word != 0; word &= word - 1)
        visit(w * 64 + static_cast<uint32_t>(__builtin_ctzll(word)));
}

// Faces between two rows of equal length, reported as emit(column, 1, code) in column order. A face
// lies where exactly one of the two voxels is filled, so only the columns whose filled bits differ are
// read.
template <class Emit>
void row_faces(const uint8_t* a, const uint8_t* b, const uint64_t* a_bits, const uint64_t* b_bits,
               uint32_t words, const Slots& slots, Emit emit) {
    for (uint32_t w = 0; w < words; ++w)
        for_each_bit(a_bits[w] ^ b_bits[w], w, [&](uint32_t x) {
            if (const uint16_t c = face_code(a[x], b[x], slots))
                emit(x, 1u, c);
        });
}

// Faces across a row of n voxels, plane s lying between x = s - 1 and x = s (empty beyond both ends):
// where the filled bit changes from one column to the next.
template <class Emit>
void across_row_faces(const uint8_t* r, const uint64_t* bits, uint32_t words, uint32_t n, const Slots& slots,
                      Emit emit) {
    uint64_t carry = 0;
    for (uint32_t w = 0; w < words; ++w) {
        const uint64_t word = bits[w];
        for_each_bit(word ^ ((word << 1) | carry), w, [&](uint32_t s) {
            if (const uint16_t c = face_code(s > 0 ? r[s - 1] : 0, s < n ? r[s] : 0, slots))
                emit(s, c);
        });
        carry = word >> 63;
    }
}

// What every axis reads: the grid, its filled bits, the meshed materials' slots and a row of empty
// voxels.
struct FaceSource {
    const GridView& g;
    const FilledBits& filled;
    const Slots& slots;
    const uint8_t* zeros;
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
void merge_plane(const FaceRuns& runs, uint16_t* mask, uint32_t nu, uint32_t nv, PlaneQuads& out) {
    for (const FaceRun& r : runs)
        std::fill_n(mask + size_t{r.j} * nu + r.i, r.n, r.code);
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
            out.push_back({i, j, w, h, c});
            i += w;
        }
    }
}

// Face runs of z plane s (mask rows y, columns x), already in row order.
void z_plane_runs(const FaceSource& f, uint32_t s, FaceRuns& runs) {
    const GridView& g = f.g;
    runs.clear();
    for (uint32_t y = 0; y < g.ny; ++y) {
        const bool has_before = s > 0, has_after = s < g.nz;
        row_faces(has_before ? g.row(y, s - 1) : f.zeros, has_after ? g.row(y, s) : f.zeros,
                  has_before ? f.filled.row(y, s - 1) : f.filled.empty(),
                  has_after ? f.filled.row(y, s) : f.filled.empty(), f.filled.words(), f.slots,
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
// side. A run ends where a column's code changes; only the columns with a face now or in the last slice
// are visited. Each plane's runs come in column (z) order for every x.
void y_plane_runs(const FaceSource& f, uint32_t s0, uint32_t count, std::vector<YPlane>& planes) {
    const GridView& g = f.g;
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
            const bool has_before = s > 0, has_after = s < g.ny;
            p.next_open.clear();
            row_faces(has_before ? g.row(s - 1, z) : f.zeros, has_after ? g.row(s, z) : f.zeros,
                      has_before ? f.filled.row(s - 1, z) : f.filled.empty(),
                      has_after ? f.filled.row(s, z) : f.filled.empty(), f.filled.words(), f.slots,
                      [&](uint32_t x0, uint32_t n, uint16_t c) {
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
// chunks follow each other in z.
constexpr uint32_t slices_per_chunk = 8;

using ChunkRuns = std::vector<std::vector<FaceRuns>>;

void x_plane_runs(const FaceSource& f, ChunkRuns& found) {
    const GridView& g = f.g;
    const uint32_t chunks = (g.nz + slices_per_chunk - 1) / slices_per_chunk;
    found.resize(chunks);
    tbb::parallel_for(uint32_t{0}, chunks, [&](uint32_t k) {
        std::vector<FaceRuns>& planes = found[k];
        planes.resize(size_t{g.nx} + 1);
        for (FaceRuns& runs : planes)
            runs.clear();
        const uint32_t z1 = std::min(g.nz, (k + 1) * slices_per_chunk);
        for (uint32_t z = k * slices_per_chunk; z < z1; ++z)
            for (uint32_t y = 0; y < g.ny; ++y)
                across_row_faces(g.row(y, z), f.filled.row(y, z), f.filled.words(), g.nx, f.slots,
                                 [&](uint32_t s, uint16_t c) { add_run(planes[s], z, y, 1, c); });
    });
}

} // namespace

// Kept between exports: each thread's scratch, the x planes' runs by chunk and the quads of every plane
// of the three axes, and one write buffer per file.
struct MeshScratch::Greedy {
    tbb::enumerable_thread_specific<Scratch> threads;
    ChunkRuns x_runs;
    std::vector<PlaneQuads> axes[3];
    std::vector<std::unique_ptr<char[]>> buffers;
};

MeshScratch::MeshScratch() : greedy_(std::make_unique<Greedy>()) {}
MeshScratch::~MeshScratch() = default;

namespace {

// The quads of every plane along axis d into out, one list per plane.
void mesh_axis(const FaceSource& f, int d, size_t plane_cells, MeshScratch::Greedy& keep,
               std::vector<PlaneQuads>& out) {
    const GridView& g = f.g;
    const uint32_t n[3] = {g.nx, g.ny, g.nz};
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    const uint32_t planes = n[d] + 1;
    out.resize(planes);
    for (PlaneQuads& quads : out)
        quads.clear();
    if (d == 0)
        x_plane_runs(f, keep.x_runs);
    const ChunkRuns& x_runs = keep.x_runs;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, planes), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& t = keep.threads.local();
        if (t.mask.size() < plane_cells)
            t.mask.resize(plane_cells); // the new cells are zero like the old ones
        if (d == 1) {
            for (uint32_t s0 = r.begin(); s0 < r.end(); s0 += y_planes_per_batch) {
                const uint32_t count = std::min(y_planes_per_batch, r.end() - s0);
                y_plane_runs(f, s0, count, t.y_planes);
                for (uint32_t k = 0; k < count; ++k) {
                    sort_by_row(t.y_planes[k].runs, g.nx, t);
                    merge_plane(t.sorted, t.mask.data(), n[u], n[v], out[s0 + k]);
                }
            }
            return;
        }
        for (uint32_t s = r.begin(); s != r.end(); ++s) {
            if (d == 2) {
                z_plane_runs(f, s, t.runs);
            } else {
                t.runs.clear();
                for (const std::vector<FaceRuns>& chunk : x_runs)
                    t.runs.insert(t.runs.end(), chunk[s].begin(), chunk[s].end());
            }
            merge_plane(t.runs, t.mask.data(), n[u], n[v], out[s]);
        }
    });
}

} // namespace

std::vector<MaterialMeshResult> write_material_meshes(const std::string& dir, std::string_view prefix,
                                                      const GridView& grid, const FilledBits& filled,
                                                      std::span<const uint8_t> ids, MeshScratch& scratch) {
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
    MeshScratch::Greedy& keep = scratch.greedy();
    std::vector<PlaneQuads>(&axes)[3] = keep.axes;
    if (!grid.has_zero_count() && !ids.empty()) {
        const size_t plane =
            std::max({size_t{grid.nx} * grid.ny, size_t{grid.ny} * grid.nz, size_t{grid.nx} * grid.nz});
        const std::vector<uint8_t> zeros(grid.nx, 0);
        const FaceSource source{grid, filled, slots, zeros.data()};
        try {
            for (int d = 0; d < 3; ++d)
                mesh_axis(source, d, plane, keep, axes[d]);
        } catch (...) {
            // A merge cut short leaves cells in its mask, which the next export would take for faces.
            keep.threads.clear();
            throw;
        }
    } else {
        for (std::vector<PlaneQuads>& axis : axes)
            axis.clear();
    }

    // One file per material, written in axis and plane order whatever order the planes were meshed in.
    if (keep.buffers.size() < ids.size())
        keep.buffers.resize(ids.size());
    for (size_t k = 0; k < ids.size(); ++k)
        if (!keep.buffers[k])
            keep.buffers[k] = std::make_unique_for_overwrite<char[]>(mesh_buffer_bytes);
    std::vector<MaterialMeshResult> results(ids.size());
    tbb::parallel_for(size_t{0}, ids.size(), [&](size_t k) {
        const auto mine = [&](const Quad& q) { return static_cast<size_t>(slots[q.code >> 1]) == k; };
        const std::string path = mesh_file_path(dir, prefix, ids[k]);
        Bk3dWriter writer(path, ids[k], std::span<char>(keep.buffers[k].get(), mesh_buffer_bytes));
        for (int d = 0; d < 3; ++d) {
            const int u = (d + 1) % 3, v = (d + 2) % 3;
            for (uint32_t s = 0; s < axes[d].size(); ++s)
                for (const Quad& q : axes[d][s]) {
                    if (!mine(q))
                        continue;
                    Point3 p[4];
                    const uint32_t us[4] = {q.i, q.i + q.w, q.i + q.w, q.i};
                    const uint32_t vs[4] = {q.j, q.j, q.j + q.h, q.j + q.h};
                    for (int c = 0; c < 4; ++c) {
                        p[c][d] = map[d](s);
                        p[c][u] = map[u](us[c]);
                        p[c][v] = map[v](vs[c]);
                    }
                    writer.write_quad(p[0], p[1], p[2], p[3], (q.code & 1) != 0);
                }
        }
        writer.finish();
        results[k] = {path, ids[k], writer.triangle_count(), writer.vertex_count(), clock.elapsed_ms()};
    });
    return results;
}

} // namespace brakmor
