#pragma once

#include "gpu/gpu_backend.h"
#include "recipe_op.h"
#include "voxel_grid.h"

#include <string_view>

namespace brakmor {

struct OperationResult {
    VoxelGrid grid;
    uint32_t exec_mode = 0; // ENGINE_EXEC_*
};

// One recorded operation applied to source at the operation's grid size: on the GPU when a context is
// given, else (or after a GPU failure, logged on both streams) resample and CPU kernel. Shared by the
// live operations and the document replay; the replay marks its fallback lines with "(recipe)".
OperationResult compute_operation(const VoxelGrid& source, const RecipeOp& op, gpu::GpuContext* gpu,
                                  std::string_view log_context = {});

uint32_t metrics_op_code(const RecipeOp& op);

} // namespace brakmor
