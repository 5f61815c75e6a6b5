// The fast road for an untouched layer stack: one exact box per run of equal layers.
#include "core/stopwatch.h"
#include "core/voxelize.h"
#include "mesh/bk3d_writer.h"
#include "mesh/mesh_export.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>

namespace brakmor {

namespace {

// Passed to each Bk3dWriter as its buffer size: 512 << 10 = 524288 bytes.
constexpr size_t seed_buffer_bytes = size_t{512} << 10;

// True when all n bytes of the row equal value; a row of n = 0 passes.
bool row_is(const uint8_t* row, uint32_t n, uint8_t value) {
    for (uint32_t x = 0; x < n; ++x)
        if (row[x] != value)
            return false;
    return true;
}

// The box [B, A] x [y0, y1] x [Z0, Z1] as six outward quads.
void write_box(Bk3dWriter& w, double b, double a, double y0, double y1, double z0, double z1) {
    // A run of zero height writes no quads. The six quads are, in order, the faces at X = a, X =
    // b, top Y, bottom Y, far Z and near Z.
    if (y0 >= y1)
        return;
    w.write_quad({a, y0, z0}, {a, y1, z0}, {a, y1, z1}, {a, y0, z1}, false);
    w.write_quad({b, y0, z0}, {b, y0, z1}, {b, y1, z1}, {b, y1, z0}, false);
    w.write_quad({b, y1, z0}, {b, y1, z1}, {a, y1, z1}, {a, y1, z0}, false);
    w.write_quad({b, y0, z0}, {a, y0, z0}, {a, y0, z1}, {b, y0, z1}, false);
    w.write_quad({b, y0, z1}, {a, y0, z1}, {a, y1, z1}, {b, y1, z1}, false);
    w.write_quad({b, y0, z0}, {b, y1, z0}, {a, y1, z0}, {a, y0, z0}, false);
}

} // namespace

// True only when the grid has the recipe's counts and sizes (within 1e-6 mm) and each row of every
// Z slice holds only the material the layer rule gives that row. This is the same rule
// voxelize_layers follows, so the grid is what voxelizing the recipe would build, and the box road
// can stand in for the voxel mesher.
bool matches_seed_layers(const StackRecipe& recipe, const VoxelGrid& grid) {
    if (grid.nx != recipe.nx || grid.ny != recipe.ny || grid.nz != recipe.nz)
        return false;
    // Written so that a NaN difference passes.
    if (std::fabs(grid.width_mm - recipe.width_mm) > 1e-6 ||
        std::fabs(grid.length_mm - recipe.length_mm) > 1e-6)
        return false;
    // effective_layers has already raised each thickness to at least 0.1 mm and each id to at
    // least 1; a recipe with no layers never matches.
    const std::vector<StackLayerRecipe> layers = effective_layers(recipe);
    if (layers.empty())
        return false;
    std::vector<double> tops;
    tops.reserve(layers.size());
    double h = -0.0;
    for (const StackLayerRecipe& layer : layers) {
        h += layer.thickness_mm;
        tops.push_back(h);
    }
    // The grid's height must be the sum of the layer thicknesses, the height voxelize_layers gives
    // the grid.
    if (std::fabs(grid.height_mm - h) > 1e-6)
        return false;
    // A grid with a zero count, whose counts and sizes already match, has no voxel to check.
    if (grid.voxel_count() == 0)
        return true;
    std::vector<uint8_t> row_material(grid.ny);
    for (uint32_t y = 0; y < grid.ny; ++y) {
        // f is the height of the row's centre above the bottom, written as voxelize_layers writes
        // it so that both round alike. With ny = 4 and h = 2, row 0 gives 0.25 and row 3 gives
        // 1.75. upper_bound finds the first top above f, so a centre exactly on a top goes to the
        // layer above.
        const double f = (y + 0.5) / grid.ny * h - h / 2 + h / 2;
        const auto above = std::upper_bound(tops.begin(), tops.end(), f);
        // Caps the index at the last layer for a centre that rounding puts at or past the top of
        // the stack.
        const size_t layer = std::min(static_cast<size_t>(above - tops.begin()), layers.size() - 1);
        row_material[y] = layers[layer].material_id;
    }
    // Z slices are checked in parallel chunks, and a chunk stops at its first row that differs.
    // The chunk results are joined with AND, starting from true.
    return tbb::parallel_reduce(
        tbb::blocked_range<uint32_t>(0, grid.nz), true,
        [&](const tbb::blocked_range<uint32_t>& r, bool ok) {
            for (uint32_t z = r.begin(); z != r.end() && ok; ++z)
                for (uint32_t y = 0; y < grid.ny && ok; ++y)
                    ok = row_is(grid.data() + grid.index(0, y, z), grid.nx, row_material[y]);
            return ok;
        },
        [](bool a, bool b) { return a && b; });
}

// Writes one BK3D file per material used in the stack, each holding one box per run of consecutive
// layers of that material. The stack is centred on the origin in X, Y and Z, and the exported
// files and their (material, path) entries are returned.
ExportedMeshes export_seed_layer_meshes(const StackRecipe& recipe, const std::string& dir,
                                        std::string_view raw_prefix, uint32_t max_dim) {
    create_mesh_directory(dir);
    const std::string prefix = sanitize_mesh_prefix(raw_prefix);
    const Stopwatch clock;
    const std::vector<StackLayerRecipe> layers = effective_layers(recipe);
    // Indexed by material id. The loop below starts at 1, so id 0 never gets a file.
    bool present[256] = {};
    for (const StackLayerRecipe& layer : layers)
        present[layer.material_id] = true;

    // The stack spans Y from -stack_height / 2 to +stack_height / 2.
    double stack_height = 0.0;
    for (const StackLayerRecipe& layer : layers)
        stack_height += std::fmax(layer.thickness_mm, 0.0);
    // Width and length are floored at 1e-6 mm, so a box never has zero extent in X or Z.
    const double a = std::fmax(recipe.width_mm, 1e-6) / 2;
    const double b = -a;
    const double z1 = std::fmax(recipe.length_mm, 1e-6) / 2;
    const double z0 = -z1;

    ExportedMeshes out;
    uint64_t faces = 0, verts = 0;
    double export_ms = 0.0;
    // One descriptor for the folder, whatever the count of files waiting for their commit.
    const files::SharedFolder folder = files::hold_folder(dir);
    for (int id = 1; id < 256; ++id) {
        if (!present[id])
            continue;
        const auto m = static_cast<uint8_t>(id);
        const std::string path = mesh_file_path(dir, prefix, m);
        const Stopwatch file_clock;
        Bk3dWriter writer(path, m, seed_buffer_bytes, folder);
        // Walks the layers from the bottom, tracking one open run. For ids 2, 1, 2, 2, each 1 mm
        // thick, y starts at -2: material 2 gets boxes [-2, -1] and [0, 2], and material 1 gets
        // [-1, 0].
        double y = -stack_height / 2;
        double run_bottom = 0.0;
        bool in_run = false;
        for (const StackLayerRecipe& layer : layers) {
            const double bottom = y;
            y += std::fmax(layer.thickness_mm, 0.0);
            if (layer.material_id == m) {
                if (!in_run)
                    run_bottom = bottom;
                in_run = true;
            } else if (in_run) {
                write_box(writer, b, a, run_bottom, bottom, z0, z1);
                in_run = false;
            }
        }
        // A run that reaches the top of the stack is closed at the final y.
        if (in_run)
            write_box(writer, b, a, run_bottom, y, z0, z1);
        out.files.push_back(writer.finish());
        faces += writer.triangle_count();
        verts += writer.vertex_count();
        export_ms += file_clock.elapsed_ms();
        out.entries.push_back({m, path});
    }
    // The logged size is max_dim raised to at least 8.
    log_mesh_export(recipe.nx, recipe.ny, recipe.nz, std::max<uint32_t>(max_dim, 8), out.entries.size(), 0.0,
                    export_ms, clock.elapsed_ms(), faces, verts, true);
    return out;
}

} // namespace brakmor
