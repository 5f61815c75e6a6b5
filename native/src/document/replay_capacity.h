#pragma once

#include "document/recipe_json.h"

#include <cstdint>

namespace brakmor {

// What rebuilding a document's history holds at its peak: every snapshot, the two working grids of
// the largest step, and the largest step's own tables (per row, per column, per slice). Saturates at
// UINT64_MAX.
uint64_t replay_need_bytes(const ProjectRecipe& doc);

// Throws EngineError with the reason when the history of a document within the program's limits
// (check_document_limits) cannot be rebuilt in the available_bytes the process can still take, naming
// how much more it would need.
void check_replay_capacity(const ProjectRecipe& doc, uint64_t available_bytes);

} // namespace brakmor
