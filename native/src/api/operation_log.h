#pragma once

#include "gpu/operation_road.h"

namespace brakmor {

// The twist's "[Native] twistSection applyTwist" lines for an operation that has run: one for the CPU
// kernel's result, live or replayed, and one for every live twist, on either road. Log readers count
// on both. Other operations write nothing.
void log_operation_sections(const RecipeOp& op, const OperationResult& result, OperationCaller caller);

} // namespace brakmor
