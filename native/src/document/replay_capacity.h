#pragma once

#include "document/recipe_json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brakmor {

// What rebuilding a document's history holds at its peak: every snapshot, the two working grids of
// the largest step, and the largest step's own tables (per row, per column, per slice). Saturates at
// UINT64_MAX.
uint64_t replay_need_bytes(const ProjectRecipe& doc);

// Why the document's history cannot be rebuilt on a machine of memory_bytes, or nothing.
std::optional<std::string> replay_capacity_problem(const ProjectRecipe& doc, uint64_t memory_bytes);

} // namespace brakmor
