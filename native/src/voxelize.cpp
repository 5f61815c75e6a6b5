/*
 * Builds a voxel grid from a StackRecipe, either as a matrix of cells or as horizontal layers;
 * voxelize_stack chooses matrix mode when uses_matrix_mode holds. Both build one XY slice and
 * repeat it through every Z slice with repeat_slice, so grids made with for_overwrite end fully
 * written. effective_layers normalises the layer list and also serves the seed layer mesh check.
 */
#include "voxelize.h"

#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brakmor {

// Every voxel of a stack depends on x and y only, so one slice is built and repeated along Z; this
// writes every byte of the grid.
static void repeat_slice(VoxelGrid& grid, const std::vector<uint8_t>& slice) {
    const size_t n = grid.slice_size();
    uint8_t* out = grid.data();
    parallel_for_slices(grid.nz, [&](uint32_t z) { std::memcpy(out + size_t{z} * n, slice.data(), n); });
}

static VoxelGrid voxelize_matrix(const StackRecipe& r) {
    const uint32_t cols = r.matrix_cols;
    const uint32_t rows = r.matrix_rows;
    // The grid's height is rows times the cell thickness, which is floored at 0.1 mm.
    const double height = std::fmax(r.cell_thickness_mm, 0.1) * rows;
    VoxelGrid grid = VoxelGrid::for_overwrite(r.nx, r.ny, r.nz, r.width_mm, height, r.length_mm);
    if (grid.voxel_count() == 0)
        return grid;

    std::vector<uint32_t> column_of(r.nx);
    for (uint32_t i = 0; i < r.nx; ++i) {
        // Maps voxel column centres to cell columns. With nx = 6 and cols = 4, i = 0 gives 0.33,
        // so column 0; i = 2 gives 1.67, so column 1; i = 5 gives 3.67, so column 3.
        const double c = std::floor(((i + 0.5) / r.nx) * cols);
        column_of[i] = std::min(static_cast<uint32_t>(c), cols - 1);
    }
    std::vector<uint8_t> slice(grid.slice_size());
    for (uint32_t j = 0; j < r.ny; ++j) {
        const double rf = std::floor(((j + 0.5) / r.ny) * rows);
        const uint32_t from_bottom = std::min(static_cast<uint32_t>(rf), rows - 1);
        // Cells are stored top row first, so the bottom grid row reads the last cell row.
        const uint32_t cell_row = rows - 1 - from_bottom;
        const uint8_t* cells = r.cells.data() + size_t{cell_row} * cols;
        uint8_t* row = slice.data() + size_t{j} * r.nx;
        for (uint32_t i = 0; i < r.nx; ++i)
            row[i] = std::max<uint8_t>(cells[column_of[i]], 1);
    }
    repeat_slice(grid, slice);
    return grid;
}

static VoxelGrid voxelize_layers(const StackRecipe& r) {
    const std::vector<StackLayerRecipe> layers = effective_layers(r);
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
    VoxelGrid grid = VoxelGrid::for_overwrite(r.nx, r.ny, r.nz, r.width_mm, h, r.length_mm);
    if (grid.voxel_count() == 0)
        return grid;

    std::vector<uint8_t> slice(grid.slice_size());
    for (uint32_t j = 0; j < r.ny; ++j) {
        const double d = ((j + 0.5) / r.ny) * h - 0.5 * h;
        const double f = d + 0.5 * h;
        // A centre exactly on a top belongs to the layer above.
        const auto above =
            std::partition_point(tops.begin(), tops.end(), [f](double top) { return top <= f; });
        // Caps the index at the last layer for a centre that rounding puts at or past the top.
        const size_t layer = std::min(static_cast<size_t>(above - tops.begin()), layers.size() - 1);
        std::memset(slice.data() + size_t{j} * r.nx, layers[layer].material_id, r.nx);
    }
    repeat_slice(grid, slice);
    return grid;
}

// layer_defs take precedence when present; each thickness is floored at 0.1 mm and each id raised
// to at least 1. Otherwise, `layers` layers of layer_thickness_mm alternate ids 2, 1, 2, and so
// on, the first being the bottom one.
std::vector<StackLayerRecipe> effective_layers(const StackRecipe& recipe) {
    std::vector<StackLayerRecipe> out;
    if (!recipe.layer_defs.empty()) {
        out.reserve(recipe.layer_defs.size());
        for (const StackLayerRecipe& def : recipe.layer_defs)
            out.push_back({std::fmax(def.thickness_mm, 0.1), std::max<uint8_t>(def.material_id, 1)});
        return out;
    }
    out.reserve(recipe.layers);
    const double t = std::fmax(recipe.layer_thickness_mm, 0.1);
    for (uint32_t i = 0; i < recipe.layers; ++i)
        out.push_back({t, static_cast<uint8_t>(i % 2 == 0 ? 2 : 1)});
    return out;
}

// Matrix mode needs at least 2 x 2 cells and a cells array of exactly cols * rows bytes; anything
// else falls to the layer stack.
bool uses_matrix_mode(const StackRecipe& recipe) {
    return recipe.matrix_cols >= 2 && recipe.matrix_rows >= 2 &&
           recipe.cells.size() == size_t{recipe.matrix_cols} * recipe.matrix_rows;
}

VoxelGrid voxelize_stack(const StackRecipe& recipe) {
    return uses_matrix_mode(recipe) ? voxelize_matrix(recipe) : voxelize_layers(recipe);
}

} // namespace brakmor
