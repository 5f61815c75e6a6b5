// write_material_meshes: greedy quads over the faces between each material and empty space, all
// materials found in one pass over the grid, chunk of slices by chunk while its bytes are in cache.
#include "core/huge_pages.h"
#include "core/stopwatch.h"
#include "mesh/bk3d_writer.h"
#include "mesh/filled_bits.h"
#include "mesh/mesh_export.h"
#include "mesh/mesh_scratch.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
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

// A run of equal face cells along one row of a plane's mask: row j, columns i to i + n - 1, and the
// cells' code, the material shifted left by one with bit 0 set when the face looks towards -d (the quad
// is flipped).
struct FaceRun {
    uint32_t j, i, n;
    uint16_t code;
};

using FaceRuns = std::vector<FaceRun>;
// The arrays kept from one export to the next that grow large, in huge pages: a new engine's first
// export takes a few faults for them where 4 KiB pages would take thousands.
template <class T> using KeptArray = std::vector<T, HugePageAllocator<T>>;
using KeptRuns = KeptArray<FaceRun>;

// Room for extra more elements: doubling, and once the array lies in huge pages, up to the end of its
// last page, so that a growing array maps a few pages rather than every doubling anew.
template <class T> void make_room(KeptArray<T>& a, size_t extra) {
    const size_t need = a.size() + extra;
    if (need <= a.capacity())
        return;
    size_t capacity = std::max(need, 2 * a.capacity());
    if (capacity * sizeof(T) >= mapped_block_bytes)
        capacity = huge_mapping_length(capacity * sizeof(T)) / sizeof(T);
    a.reserve(capacity);
}

template <class T> void append(KeptArray<T>& a, const T& value) {
    make_room(a, 1);
    a.push_back(value);
}

using KeptQuads = KeptArray<Quad>;

// The quads of one plane, every material's, in scan order: a stretch of the quads of the thread that
// merged it.
struct PlaneQuads {
    const KeptQuads* quads = nullptr;
    size_t first = 0, last = 0;
    const Quad* begin() const { return quads ? quads->data() + first : nullptr; }
    const Quad* end() const { return quads ? quads->data() + last : nullptr; }
};
// Output slot of every material id, -1 for materials not meshed.
using Slots = std::array<int16_t, 256>;

// The face runs one chunk found for many planes, kept in a few arrays however many planes there are:
// cells are added in any order of planes, each joining the last run of its own plane when it
// continues it (as add_run joins them), then the runs are grouped by plane in the order they began.
// One per thread, started again for every chunk.
class PlaneRuns {
  public:
    void start(uint32_t planes) {
        tagged_.clear();
        last_.assign(planes, no_run);
    }
    void add(uint32_t plane, uint32_t j, uint32_t i, uint16_t code) {
        const uint32_t at = last_[plane];
        if (at != no_run) {
            FaceRun& last = tagged_[at].run;
            if (last.j == j && last.code == code && last.i + last.n == i) {
                ++last.n;
                return;
            }
        }
        last_[plane] = static_cast<uint32_t>(tagged_.size());
        append(tagged_, {plane, {j, i, 1, code}});
    }
    // Appends the runs grouped by plane to out; starts[s] is where plane s's runs begin among them.
    void group_into(KeptRuns& out, std::vector<uint32_t>& starts) const;

  private:
    static constexpr uint32_t no_run = UINT32_MAX;
    struct Tagged {
        uint32_t plane;
        FaceRun run;
    };
    KeptArray<Tagged> tagged_;
    std::vector<uint32_t> last_;
};

// The faces one chunk of slices found for the planes that cross it, among the runs of the thread that
// scanned it: the x planes (mask rows z, columns y), then the y planes (cells by slice z, then x).
struct ChunkFaces {
    const KeptRuns* runs = nullptr;
    size_t base = 0;
    std::vector<uint32_t> starts;
    const FaceRun* begin(uint32_t plane) const { return runs->data() + base + starts[plane]; }
    const FaceRun* end(uint32_t plane) const { return runs->data() + base + starts[plane + 1]; }
};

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
// covers), the face runs of the plane at hand, the y plane being found, the filled bits of the slice
// read and of the one before it, the materials seen, and the cells and runs of the chunks it scanned.
struct Scratch {
    KeptArray<uint16_t> mask;
    FaceRuns runs, sorted;
    std::vector<uint32_t> row_starts;
    YPlane y_plane;
    std::vector<uint64_t> bits, previous_bits;
    MaterialFlags materials{};
    PlaneRuns cells;
    KeptRuns chunk_runs;
    KeptQuads quads;
};

// A stable counting sort of the runs on their plane.
void PlaneRuns::group_into(KeptRuns& out, std::vector<uint32_t>& starts) const {
    const size_t planes = last_.size();
    starts.assign(planes + 1, 0);
    for (const Tagged& t : tagged_)
        ++starts[t.plane + 1];
    for (size_t s = 0; s < planes; ++s)
        starts[s + 1] += starts[s];
    const size_t base = out.size();
    make_room(out, tagged_.size());
    out.resize(base + tagged_.size());
    FaceRun* runs = out.data() + base;
    for (const Tagged& t : tagged_)
        runs[starts[t.plane]++] = t.run;
    for (size_t s = planes; s > 0; --s)
        starts[s] = starts[s - 1];
    starts[0] = 0;
}

} // namespace greedy

namespace {

using namespace greedy;

// Large enough that a file sees few writes, small enough that an engine's first export touches few
// new pages: on the virtual machines the program runs on, a first touch costs more than the copy.
constexpr size_t mesh_buffer_bytes = size_t{1} << 18;

// The code of the face between before and after, 0 when there is none. Every material the grid holds
// is meshed, so a face's material always has a file.
inline uint16_t face_code(uint8_t before, uint8_t after) {
    if ((before == 0) == (after == 0))
        return 0;
    const uint8_t m = before | after;
    return static_cast<uint16_t>((m << 1) | (before == 0));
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
               uint32_t words, Emit emit) {
    for (uint32_t w = 0; w < words; ++w)
        for_each_bit(a_bits[w] ^ b_bits[w], w, [&](uint32_t x) {
            if (const uint16_t c = face_code(a[x], b[x]))
                emit(x, 1u, c);
        });
}

// Faces across a row of n voxels, plane s lying between x = s - 1 and x = s (empty beyond both ends):
// where the filled bit changes from one column to the next.
template <class Emit>
void across_row_faces(const uint8_t* r, const uint64_t* bits, uint32_t words, uint32_t n, Emit emit) {
    uint64_t carry = 0;
    for (uint32_t w = 0; w < words; ++w) {
        const uint64_t word = bits[w];
        for_each_bit(word ^ ((word << 1) | carry), w, [&](uint32_t s) {
            if (const uint16_t c = face_code(s > 0 ? r[s - 1] : 0, s < n ? r[s] : 0))
                emit(s, c);
        });
        carry = word >> 63;
    }
}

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
void merge_plane(const FaceRuns& runs, uint16_t* mask, uint32_t nu, uint32_t nv, KeptQuads& out) {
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
            append(out, {i, j, w, h, c});
            i += w;
        }
    }
}

// Merges one plane's runs into the thread's quads.
void merge_plane_into(const FaceRuns& runs, uint32_t nu, uint32_t nv, Scratch& t, PlaneQuads& plane) {
    const size_t first = t.quads.size();
    merge_plane(runs, t.mask.data(), nu, nv, t.quads);
    plane = {&t.quads, first, t.quads.size()};
}

// Face runs of the z plane between the slices whose bytes are before and after (null: empty) and
// whose filled bits are given (mask rows y, columns x), in row order.
void z_plane_runs(const GridView& g, const uint8_t* before, const uint8_t* after, const uint64_t* before_bits,
                  const uint64_t* after_bits, const uint8_t* zeros, const uint64_t* empty, FaceRuns& runs) {
    const uint32_t words = filled_words(g.nx);
    runs.clear();
    for (uint32_t y = 0; y < g.ny; ++y) {
        const size_t at = size_t{y} * words;
        row_faces(before ? before + y * g.row_stride : zeros, after ? after + y * g.row_stride : zeros,
                  before ? before_bits + at : empty, after ? after_bits + at : empty, words,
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

// Slices read by one task, in order: each slice's bytes are read for its filled bits and at once, while
// in cache, for the faces within it and against the slice before it.
constexpr uint32_t slices_per_chunk = 16;

// What the chunks share: the grid, a row of empty voxels and of empty bits, the cells of the largest
// plane, and where the z planes' quads go.
struct ChunkScan {
    const GridView& g;
    const uint8_t* zeros;
    const uint64_t* empty;
    size_t plane_cells;
    FilledSliceFn filled_slice;
    std::vector<PlaneQuads>& z_quads;
};

void prepare_mask(Scratch& t, size_t plane_cells) {
    if (t.mask.size() < plane_cells)
        t.mask.resize(plane_cells); // the new cells are zero like the old ones
}

// Chunk k: the filled bits of its slices, its x and y planes' runs, and its z planes merged into quads
// (the plane before its first slice too, and the one after the grid's last slice).
void scan_chunk(const ChunkScan& c, uint32_t k, Scratch& t, ChunkFaces& out) {
    const GridView& g = c.g;
    const uint32_t words = filled_words(g.nx);
    prepare_mask(t, c.plane_cells);
    if (t.bits.size() < size_t{g.ny} * words) {
        t.bits.resize(size_t{g.ny} * words);
        t.previous_bits.resize(size_t{g.ny} * words);
    }
    const uint32_t x_planes = g.nx + 1;
    t.cells.start(x_planes + g.ny + 1);
    const uint32_t z0 = k * slices_per_chunk, z1 = std::min(g.nz, z0 + slices_per_chunk);
    if (z0 > 0)
        c.filled_slice(g, z0 - 1, t.previous_bits.data(), t.materials);
    for (uint32_t z = z0; z < z1; ++z) {
        const uint64_t* bits = t.bits.data();
        c.filled_slice(g, z, t.bits.data(), t.materials);
        for (uint32_t y = 0; y < g.ny; ++y)
            across_row_faces(g.row(y, z), bits + size_t{y} * words, words, g.nx,
                             [&](uint32_t s, uint16_t code) { t.cells.add(s, z, y, code); });
        for (uint32_t s = 0; s <= g.ny; ++s) {
            const bool has_before = s > 0, has_after = s < g.ny;
            row_faces(has_before ? g.row(s - 1, z) : c.zeros, has_after ? g.row(s, z) : c.zeros,
                      has_before ? bits + size_t{s - 1} * words : c.empty,
                      has_after ? bits + size_t{s} * words : c.empty, words,
                      [&](uint32_t x, uint32_t, uint16_t code) { t.cells.add(x_planes + s, z, x, code); });
        }
        const uint8_t* before = z > 0 ? g.row(0, z - 1) : nullptr;
        z_plane_runs(g, before, g.row(0, z), t.previous_bits.data(), bits, c.zeros, c.empty, t.runs);
        merge_plane_into(t.runs, g.nx, g.ny, t, c.z_quads[z]);
        if (z + 1 == g.nz) {
            z_plane_runs(g, g.row(0, z), nullptr, bits, nullptr, c.zeros, c.empty, t.runs);
            merge_plane_into(t.runs, g.nx, g.ny, t, c.z_quads[g.nz]);
        }
        t.bits.swap(t.previous_bits);
    }
    out.runs = &t.chunk_runs;
    out.base = t.chunk_runs.size();
    t.cells.group_into(t.chunk_runs, out.starts);
}

// Face runs of y plane s, plane number plane among the chunks' runs, slice by slice. A run ends where a
// column's code changes; only the columns with a face now or in the last slice are visited. The runs come in
// column (z) order for every x.
void y_plane_runs(const GridView& g, const std::vector<ChunkFaces>& chunks, uint32_t plane, YPlane& p) {
    const uint32_t nx = g.nx;
    p.runs.clear();
    p.previous.assign(nx, 0);
    p.opened.resize(nx);
    p.seen.assign(nx, std::numeric_limits<uint32_t>::max());
    p.open.clear();
    for (uint32_t k = 0; k < chunks.size(); ++k) {
        const FaceRun* next = chunks[k].begin(plane);
        const FaceRun* const end = chunks[k].end(plane);
        const uint32_t z0 = k * slices_per_chunk, z1 = std::min(g.nz, z0 + slices_per_chunk);
        for (uint32_t z = z0; z < z1; ++z) {
            p.next_open.clear();
            for (; next != end && next->j == z; ++next) {
                const FaceRun& r = *next;
                for (uint32_t x = r.i; x < r.i + r.n; ++x) {
                    p.seen[x] = z;
                    update_column(p, x, z, r.code);
                    p.next_open.push_back(x);
                }
            }
            for (const uint32_t x : p.open)
                if (p.seen[x] != z)
                    update_column(p, x, z, 0);
            p.open.swap(p.next_open);
        }
    }
    for (uint32_t x = 0; x < nx; ++x)
        if (p.previous[x] != 0)
            p.runs.push_back({x, p.opened[x], g.nz - p.opened[x], p.previous[x]});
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

} // namespace

// Kept between exports: each thread's scratch, every chunk's faces and the quads of every plane of the
// three axes, and the files' write buffers, one after the other.
struct MeshScratch::Greedy {
    tbb::enumerable_thread_specific<Scratch> threads;
    std::vector<ChunkFaces> chunks;
    std::vector<PlaneQuads> axes[3];
    KeptArray<char> buffers;
};

MeshScratch::MeshScratch() : greedy_(std::make_unique<Greedy>()) {}
MeshScratch::~MeshScratch() = default;

namespace {

void resize_planes(std::vector<PlaneQuads>& planes, size_t count) {
    planes.assign(count, PlaneQuads{});
}

// The quads of every plane of the three axes, and the materials the grid holds.
MaterialFlags mesh_planes(const GridView& g, MeshScratch::Greedy& keep) {
    std::vector<PlaneQuads>(&axes)[3] = keep.axes;
    const size_t plane = std::max({size_t{g.nx} * g.ny, size_t{g.ny} * g.nz, size_t{g.nx} * g.nz});
    for (Scratch& t : keep.threads) {
        t.materials.fill(0);
        t.chunk_runs.clear();
        t.quads.clear();
    }
    resize_planes(axes[0], size_t{g.nx} + 1);
    resize_planes(axes[1], size_t{g.ny} + 1);
    resize_planes(axes[2], size_t{g.nz} + 1);
    const std::vector<uint8_t> zeros(g.nx, 0);
    const std::vector<uint64_t> empty(filled_words(g.nx), 0);
    const ChunkScan scan{g, zeros.data(), empty.data(), plane, best_filled_slice(), axes[2]};
    keep.chunks.resize((g.nz + slices_per_chunk - 1) / slices_per_chunk);
    tbb::parallel_for(uint32_t{0}, static_cast<uint32_t>(keep.chunks.size()),
                      [&](uint32_t k) { scan_chunk(scan, k, keep.threads.local(), keep.chunks[k]); });
    // The x and y planes, each merged from the runs every chunk found for it.
    const uint32_t x_planes = g.nx + 1, planes = x_planes + g.ny + 1;
    tbb::parallel_for(uint32_t{0}, planes, [&](uint32_t p) {
        Scratch& t = keep.threads.local();
        prepare_mask(t, plane);
        if (p < x_planes) {
            t.runs.clear();
            for (const ChunkFaces& chunk : keep.chunks)
                t.runs.insert(t.runs.end(), chunk.begin(p), chunk.end(p));
            merge_plane_into(t.runs, g.ny, g.nz, t, axes[0][p]);
            return;
        }
        const uint32_t s = p - x_planes;
        y_plane_runs(g, keep.chunks, p, t.y_plane);
        sort_by_row(t.y_plane.runs, g.nx, t);
        merge_plane_into(t.sorted, g.nz, g.nx, t, axes[1][s]);
    });
    MaterialFlags present{};
    for (const Scratch& t : keep.threads)
        for (size_t id = 0; id < present.size(); ++id)
            present[id] |= t.materials[id];
    return present;
}

} // namespace

std::vector<MaterialMeshResult> write_material_meshes(const std::string& dir, std::string_view prefix,
                                                      const GridView& grid, MeshScratch& scratch) {
    const Stopwatch clock;
    const uint32_t n[3] = {grid.nx, grid.ny, grid.nz};
    const double e[3] = {grid.width_mm, grid.height_mm, grid.length_mm};
    AxisMap map[3];
    for (int a = 0; a < 3; ++a)
        map[a] = {e[a] / n[a], -0.5 * e[a]};

    // Every material's quads, axis by axis and plane by plane, before any file is opened.
    MeshScratch::Greedy& keep = scratch.greedy();
    std::vector<PlaneQuads>(&axes)[3] = keep.axes;
    std::vector<uint8_t> ids;
    if (!grid.has_zero_count()) {
        try {
            ids = flagged_materials(mesh_planes(grid, keep));
        } catch (...) {
            // A merge cut short leaves cells in its mask, which the next export would take for faces.
            keep.threads.clear();
            throw;
        }
    } else {
        for (std::vector<PlaneQuads>& axis : axes)
            axis.clear();
    }
    Slots slots;
    slots.fill(-1);
    for (size_t k = 0; k < ids.size(); ++k)
        slots[ids[k]] = static_cast<int16_t>(k);

    // One file per material, written in axis and plane order whatever order the planes were meshed in.
    if (keep.buffers.size() < ids.size() * mesh_buffer_bytes)
        keep.buffers.resize(ids.size() * mesh_buffer_bytes);
    std::vector<MaterialMeshResult> results(ids.size());
    // Each material's failure is kept and the lowest one thrown, so the threads do not choose it; a
    // material above one that failed is not written at all.
    std::vector<std::exception_ptr> failures(ids.size());
    std::atomic<size_t> lowest_failure{ids.size()};
    // One descriptor for the folder, whatever the count of files waiting for their commit.
    const files::SharedFolder folder = ids.empty() ? files::SharedFolder() : files::hold_folder(dir);
    const auto write_one = [&](size_t k) {
        const auto mine = [&](const Quad& q) { return static_cast<size_t>(slots[q.code >> 1]) == k; };
        const std::string path = mesh_file_path(dir, prefix, ids[k]);
        Bk3dWriter writer(path, ids[k],
                          std::span<char>(keep.buffers.data() + k * mesh_buffer_bytes, mesh_buffer_bytes),
                          folder);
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
        StagedFile file = writer.finish();
        const double ms = clock.elapsed_ms();
        results[k] = {path, ids[k], writer.triangle_count(), writer.vertex_count(), ms, std::move(file)};
    };
    tbb::parallel_for(size_t{0}, ids.size(), [&](size_t k) {
        if (k > lowest_failure.load(std::memory_order_relaxed))
            return;
        try {
            write_one(k);
        } catch (...) {
            failures[k] = std::current_exception();
            size_t lowest = lowest_failure.load(std::memory_order_relaxed);
            while (k < lowest &&
                   !lowest_failure.compare_exchange_weak(lowest, k, std::memory_order_relaxed)) {
            }
        }
    });
    if (lowest_failure.load() < ids.size())
        std::rethrow_exception(failures[lowest_failure.load()]);
    return results;
}

} // namespace brakmor
