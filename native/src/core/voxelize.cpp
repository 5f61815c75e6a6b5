/*
 * Builds the base grid of a stack recipe, either from a matrix of cells or from horizontal layers.
 * Both modes fill slice 0 row by row with one memset per material range and then copy that slice
 * to every other slice in parallel. Every byte is therefore written, and storage from
 * for_overwrite needs no zeroing. Voxel row 0 is the bottom of the stack, so matrix mode flips the
 * cell rows, whose row 0 is the top.
 */
#include "core/voxelize.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brakmor {

// Every voxel of a stack depends on x and y only, so slice 0 is built in place and repeated along Z;
// this writes every byte of the grid.
static void repeat_first_slice(VoxelGrid& grid) {
    const size_t n = grid.slice_size();
    uint8_t* out = grid.data();
    parallel_for_slices(grid.nz, [out, n](uint32_t z) {
        if (z != 0)
            std::memcpy(out + size_t{z} * n, out, n);
    });
}

// Maps the centre of voxel column i to a matrix column: with nx = 10 and cols = 3, i = 3 gives
// floor(0.35 * 3) = 1. The clamp covers rounding at the far edge.
static uint32_t matrix_column(uint32_t i, uint32_t nx, uint32_t cols) {
    const double c = std::floor(((i + 0.5) / nx) * cols);
    return std::min(static_cast<uint32_t>(c), cols - 1);
}

// First voxel column of every matrix column, plus nx at the end. The column of a voxel never
// decreases with x, so each boundary is found by bisection instead of tabling every voxel column.
static std::vector<uint32_t> matrix_column_starts(uint32_t nx, uint32_t cols) {
    std::vector<uint32_t> starts(size_t{cols} + 1, nx);
    starts[0] = 0;
    for (uint32_t c = 1; c < cols; ++c) {
        // Each search starts at the previous boundary, and a matrix column thinner than a voxel
        // gets an empty range.
        uint32_t lo = starts[c - 1], hi = nx;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (matrix_column(mid, nx, cols) >= c)
                hi = mid;
            else
                lo = mid + 1;
        }
        starts[c] = lo;
    }
    return starts;
}

static VoxelGrid voxelize_matrix(const StackRecipe& r, GridPool* pool) {
    const uint32_t cols = r.matrix_cols;
    const uint32_t rows = r.matrix_rows;
    // Each cell counts as at least 0.1 mm thick, as each layer does in effective_layers.
    const double height = std::fmax(r.cell_thickness_mm, 0.1) * rows;
    VoxelGrid grid = VoxelGrid::for_overwrite(r.nx, r.ny, r.nz, r.width_mm, height, r.length_mm, pool);
    if (grid.voxel_count() == 0)
        return grid;

    const std::vector<uint32_t> starts = matrix_column_starts(r.nx, cols);
    for (uint32_t j = 0; j < r.ny; ++j) {
        const double rf = std::floor(((j + 0.5) / r.ny) * rows);
        const uint32_t from_bottom = std::min(static_cast<uint32_t>(rf), rows - 1);
        // With ny = 8 and rows = 4, j = 0 gives from_bottom 0 and therefore cell row 3.
        const uint32_t cell_row = rows - 1 - from_bottom;
        const uint8_t* cells = r.cells.data() + size_t{cell_row} * cols;
        uint8_t* row = grid.data() + size_t{j} * r.nx;
        for (uint32_t c = 0; c < cols; ++c)
            std::memset(row + starts[c], stack_material_id(cells[c]), starts[c + 1] - starts[c]);
    }
    repeat_first_slice(grid);
    return grid;
}

static VoxelGrid voxelize_layers(const StackRecipe& r, GridPool* pool) {
    const std::vector<StackLayerRecipe> layers = effective_layers(r);
    // A recipe with no layers gives a zero-filled grid of nominal height 1 mm.
    if (layers.empty())
        return VoxelGrid(r.nx, r.ny, r.nz, r.width_mm, 1.0, r.length_mm);

    std::vector<double> tops;
    tops.reserve(layers.size());
    double sum = 0.0;
    for (const StackLayerRecipe& layer : layers) {
        sum += layer.thickness_mm;
        tops.push_back(sum);
    }
    const double h = sum;
    VoxelGrid grid = VoxelGrid::for_overwrite(r.nx, r.ny, r.nz, r.width_mm, h, r.length_mm, pool);
    if (grid.voxel_count() == 0)
        return grid;

    for (uint32_t j = 0; j < r.ny; ++j) {
        const double d = ((j + 0.5) / r.ny) * h - 0.5 * h;
        // f is the height of the row centre above the bottom. With tops at 1 and 3 mm and ny = 3,
        // j = 0 sits at 0.5 in layer 0 and j = 1 at 1.5 in layer 1.
        const double f = d + 0.5 * h;
        // A centre exactly on a top belongs to the layer above.
        const auto above =
            std::partition_point(tops.begin(), tops.end(), [f](double top) { return top <= f; });
        // The clamp keeps a centre at or past the last top inside the top layer.
        const size_t layer = std::min(static_cast<size_t>(above - tops.begin()), layers.size() - 1);
        std::memset(grid.data() + size_t{j} * r.nx, layers[layer].material_id, r.nx);
    }
    repeat_first_slice(grid);
    return grid;
}

std::vector<StackLayerRecipe> effective_layers(const StackRecipe& recipe) {
    std::vector<StackLayerRecipe> out;
    // Explicit definitions take precedence over the layer count; each thickness is raised to at
    // least 0.1 mm and material 0 becomes 1.
    if (!recipe.layer_defs.empty()) {
        out.reserve(recipe.layer_defs.size());
        for (const StackLayerRecipe& def : recipe.layer_defs)
            out.push_back({std::fmax(def.thickness_mm, 0.1), stack_material_id(def.material_id)});
        return out;
    }
    out.reserve(recipe.layers);
    const double t = std::fmax(recipe.layer_thickness_mm, 0.1);
    for (uint32_t i = 0; i < recipe.layers; ++i)
        out.push_back({t, alternating_layer_material(i)});
    return out;
}

bool uses_matrix_mode(const StackRecipe& recipe) {
    return recipe.matrix_cols >= 2 && recipe.matrix_rows >= 2 &&
           recipe.cells.size() == size_t{recipe.matrix_cols} * recipe.matrix_rows;
}

VoxelGrid voxelize_stack(const StackRecipe& recipe, GridPool* pool) {
    return uses_matrix_mode(recipe) ? voxelize_matrix(recipe, pool) : voxelize_layers(recipe, pool);
}

} // namespace brakmor
