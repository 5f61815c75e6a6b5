#pragma once

#include "core/recipe_op.h"
#include "core/voxel_grid.h"
#include "gpu/gpu_backend.h"

#include <string_view>

namespace brakmor {

struct OperationResult {
    VoxelGrid grid;
    uint32_t exec_mode = 0; // ENGINE_EXEC_*
};

// One recorded operation applied to source at the operation's grid size: on the GPU when a context is
// given, else (or after a GPU failure, logged on both streams) resample and CPU kernel, their grids
// taken from pool. The GPU road allocates its own, so the pool is emptied before it. Shared by the
// live operations and the document replay.
// Who asks: the fallback lines of a replayed operation say "twist(recipe)" and so on.
enum class OperationCaller { Live, Replay };

OperationResult compute_operation(const VoxelGrid& source, const RecipeOp& op, gpu::GpuContext* gpu,
                                  OperationCaller caller = OperationCaller::Live, GridPool* pool = nullptr);

uint32_t metrics_op_code(const RecipeOp& op);

} // namespace brakmor
