// engine_export_material_meshes: one BK3D file per material of the current grid and their manifest.
#include "api/c_boundary.h"
#include "mesh/mesh_export.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace brakmor;

namespace {

bool seed_layers_apply(const Engine& e, const VoxelGrid& grid) {
    return e.history.cursor() == 0 && e.base_recipe && e.base_recipe->matrix_cols == 0 &&
           e.history.ops().empty() && e.history.size() == 1 && matches_seed_layers(*e.base_recipe, grid);
}

} // namespace

extern "C" {

bool engine_export_material_meshes(Engine* engine, const char* dir, const char* prefix, uint32_t max_dim,
                                   char* manifest_buf, uint32_t manifest_len) {
    return guarded_call(engine, [&](Engine& e) {
        const std::optional<std::string> directory = c_path_to_string(dir);
        if (!directory)
            throw EngineError("path directorio de mallas inválido");
        const std::optional<std::string> name_prefix = c_path_to_string(prefix);
        if (!name_prefix)
            throw EngineError("prefijo de mallas inválido");
        if (!e.history.has_current())
            throw EngineError("no hay grid para exportar mallas por material");
        // The snapshot is immutable and shared: holding it is enough, no copy is made.
        const Snapshot grid = e.history.current();
        ExportedMeshes meshes =
            seed_layers_apply(e, *grid)
                ? export_seed_layer_meshes(*e.base_recipe, *directory, *name_prefix, max_dim)
                : export_grid_meshes(*grid, e.current_facts().box, *directory, *name_prefix, max_dim,
                                     e.mesh_scratch);
        const std::string manifest = write_manifest(meshes.entries);
        // The files take their names only once nothing can fail but their renames.
        if (manifest_buf == nullptr || manifest_len == 0)
            throw EngineError("buffer insuficiente para manifiesto de mallas");
        meshes.commit();
        const size_t n = std::min<size_t>(manifest_len - 1, manifest.size());
        std::memcpy(manifest_buf, manifest.data(), n);
        manifest_buf[n] = '\0';
    });
}

} // extern "C"
