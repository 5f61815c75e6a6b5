// The general mesh road: the occupied box of any grid, sampled down to the size limit, one BK3D file
// per material present.
#include "mesh/mesh_export.h"
#include "core/occupancy.h"
#include "core/parallel.h"
#include "core/stopwatch.h"
#include "kernels/twist_section.h"
#include "mesh/bk3d_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace brakmor {

namespace {

// The occupied box of the grid as a view of the grid's own bytes, with the crop's extents.
GridView occupied_view(const VoxelGrid& grid, const OccupiedBox& box) {
    GridView view = GridView::whole(grid);
    if (!box.any)
        return view;
    view.origin = grid.data() + grid.index(box.x0, box.y0, box.z0);
    view.nx = box.count_x();
    view.ny = box.count_y();
    view.nz = box.count_z();
    if (view.nx != grid.nx || view.ny != grid.ny || view.nz != grid.nz) {
        view.width_mm = box.count_x() * (grid.width_mm / grid.nx);
        view.height_mm = box.count_y() * (grid.height_mm / grid.ny);
        view.length_mm = box.count_z() * (grid.length_mm / grid.nz);
    }
    return view;
}

uint32_t ceil_div(uint32_t a, uint32_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// Keeps the voxel at or just past the middle of every block, one task per output slice.
VoxelGrid downsample(const GridView& crop, uint32_t limit) {
    const uint32_t sx = std::max(ceil_div(crop.nx, limit), 1u);
    const uint32_t sy = std::max(ceil_div(crop.ny, limit), 1u);
    const uint32_t sz = std::max(ceil_div(crop.nz, limit), 1u);
    VoxelGrid out(std::max(ceil_div(crop.nx, sx), 1u), std::max(ceil_div(crop.ny, sy), 1u),
                  std::max(ceil_div(crop.nz, sz), 1u), crop.width_mm, crop.height_mm, crop.length_mm);
    std::vector<uint32_t> columns(out.nx);
    for (uint32_t x = 0; x < out.nx; ++x)
        columns[x] = std::min(sx * x + sx / 2, crop.nx - 1);
    parallel_for_slices(out.nz, [&](uint32_t z) {
        const uint32_t zs = std::min(sz * z + sz / 2, crop.nz - 1);
        for (uint32_t y = 0; y < out.ny; ++y) {
            const uint32_t ys = std::min(sy * y + sy / 2, crop.ny - 1);
            const uint8_t* src = crop.row(ys, zs);
            uint8_t* dst = out.data() + out.index(0, y, z);
            if (sx == 1) {
                std::memcpy(dst, src, out.nx); // every column is kept
                continue;
            }
            for (uint32_t x = 0; x < out.nx; ++x)
                dst[x] = src[columns[x]];
        }
    });
    return out;
}

// The same voxels as downsample when every column is kept and no row or slice index is clamped: a view
// of every sy-th row and sz-th slice of crop, so that nothing is copied.
std::optional<GridView> strided_sample(const GridView& crop, uint32_t limit) {
    const uint32_t sx = std::max(ceil_div(crop.nx, limit), 1u);
    const uint32_t sy = std::max(ceil_div(crop.ny, limit), 1u);
    const uint32_t sz = std::max(ceil_div(crop.nz, limit), 1u);
    const uint32_t ny = std::max(ceil_div(crop.ny, sy), 1u);
    const uint32_t nz = std::max(ceil_div(crop.nz, sz), 1u);
    if (sx != 1 || sy * (ny - 1) + sy / 2 > crop.ny - 1 || sz * (nz - 1) + sz / 2 > crop.nz - 1)
        return std::nullopt;
    GridView view = crop;
    view.origin = crop.row(sy / 2, sz / 2);
    view.ny = ny;
    view.nz = nz;
    view.row_stride = crop.row_stride * sy;
    view.slice_stride = crop.slice_stride * sz;
    return view;
}

// The middle slice of the export grid as a grid of its own, for the section line.
void log_export_section(const GridView& g) {
    if (g.has_zero_count())
        return;
    VoxelGrid slice(g.nx, g.ny, 1, g.width_mm, g.height_mm, g.length_mm);
    for (uint32_t y = 0; y < g.ny; ++y)
        std::memcpy(slice.data() + slice.index(0, y, 0), g.row(y, g.nz / 2), g.nx);
    log_twist_section(slice, "mesh");
}

} // namespace

ExportedMeshes export_grid_meshes(const VoxelGrid& grid, const OccupiedBox& box, const std::string& dir,
                                  std::string_view raw_prefix, uint32_t max_dim, MeshScratch& scratch) {
    create_mesh_directory(dir);
    const std::string prefix = sanitize_mesh_prefix(raw_prefix);
    const Stopwatch total;
    const Stopwatch preparation;
    const uint32_t limit = std::max<uint32_t>(max_dim, 8);
    const GridView crop = occupied_view(grid, box);
    std::optional<VoxelGrid> reduced;
    GridView view = crop;
    if (!crop.has_zero_count() && (crop.nx > limit || crop.ny > limit || crop.nz > limit)) {
        if (const std::optional<GridView> strided = strided_sample(crop, limit)) {
            view = *strided;
        } else {
            reduced = downsample(crop, limit);
            view = GridView::whole(*reduced);
        }
    }
    const double preparation_ms = preparation.elapsed_ms();

    std::vector<MaterialMeshResult> results = write_material_meshes(dir, prefix, view, scratch);

    ExportedMeshes out;
    uint64_t faces = 0, verts = 0;
    double export_ms = 0.0;
    for (MaterialMeshResult& r : results) {
        faces += r.faces;
        verts += r.vertices;
        export_ms += r.export_ms;
        out.entries.push_back({r.material_id, r.path});
        out.files.push_back(std::move(r.file));
    }
    log_mesh_export(view.nx, view.ny, view.nz, limit, out.entries.size(), preparation_ms, export_ms,
                    total.elapsed_ms(), faces, verts, false);
    log_export_section(view);
    return out;
}

} // namespace brakmor
