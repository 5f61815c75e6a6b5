/*
 * Writes a finished twist's section log lines; other operations write nothing.
 */
#include "api/operation_log.h"

#include "brakmor_engine.h"
#include "kernels/twist_section.h"

namespace brakmor {

void log_operation_sections(const RecipeOp& op, const OperationResult& result, OperationCaller caller) {
    if (!std::holds_alternative<TwistOp>(op))
        return;
    if (result.exec_mode != ENGINE_EXEC_GPU)
        log_twist_section(result.grid, "applyTwist");
    // A live CPU twist therefore writes two lines, a replayed GPU one none.
    if (caller == OperationCaller::Live)
        log_twist_section(result.grid, "applyTwist");
}

} // namespace brakmor
