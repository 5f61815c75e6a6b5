#pragma once

#include "core/grid_view.h"
#include "core/occupancy.h"
#include "core/stack_recipe.h"
#include "core/voxel_grid.h"
#include "io/file_io.h"
#include "mesh/mesh_scratch.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

struct MeshManifestEntry {
    uint8_t material_id = 0;
    std::string obj_path;
};

struct MaterialMeshResult {
    std::string path;
    uint8_t material_id = 0;
    uint64_t faces = 0; // triangles
    uint64_t vertices = 0;
    double export_ms = 0.0;
    StagedFile file; // written, not yet in its place
};

// The files of one export, written under temporary names, and the manifest's entries for them, one
// each. commit puts them all in their places; a file that cannot take its place takes back those that
// came before it and had no file there, so that a failed export leaves no new file. Files never
// committed go with the object.
struct ExportedMeshes {
    std::vector<MeshManifestEntry> entries;
    std::vector<StagedFile> files;

    // Throws EngineError with the material's creation text.
    void commit();
};

// ASCII letters, digits, '_' and '-' kept, every other character one '_'; empty gives "brakmor_preview".
std::string sanitize_mesh_prefix(std::string_view prefix);
// dir joined with prefix + "_mat" + the id in at least three digits + ".bk3d".
std::string mesh_file_path(const std::string& dir, std::string_view prefix, uint8_t material_id);
// Creates dir with its parents; throws EngineError with the preview-directory text.
void create_mesh_directory(const std::string& dir);

// Compact JSON: [{"material_id":1,"obj_path":"..."},...].
std::string write_manifest(const std::vector<MeshManifestEntry>& entries);

// Greedy meshes of the faces between each material of grid and empty space, found in one pass over
// the grid: one file and one result per material, in ascending id. Throws EngineError, with the
// failure of the lowest material that failed whatever the threads.
std::vector<MaterialMeshResult> write_material_meshes(const std::string& dir, std::string_view prefix,
                                                      const GridView& grid, MeshScratch& scratch);

// The faces of every material of grid inside its occupied box, the box sampled down to at most max_dim
// (at least 8) voxels a side: one file per material, the progress and section lines. Throws EngineError.
ExportedMeshes export_grid_meshes(const VoxelGrid& grid, const OccupiedBox& box, const std::string& dir,
                                  std::string_view raw_prefix, uint32_t max_dim, MeshScratch& scratch);

// Whether grid is still exactly the voxelized layer stack of recipe.
bool matches_seed_layers(const StackRecipe& recipe, const VoxelGrid& grid);
// One exact box per run of equal layers. Throws EngineError.
ExportedMeshes export_seed_layer_meshes(const StackRecipe& recipe, const std::string& dir,
                                        std::string_view raw_prefix, uint32_t max_dim);

// The "[Native] meshExportMat" line on standard error.
void log_mesh_export(uint32_t nx, uint32_t ny, uint32_t nz, uint32_t max_dim, size_t mats,
                     double downsample_ms, double export_ms, double total_ms, uint64_t faces, uint64_t verts,
                     bool fast_path);

} // namespace brakmor
