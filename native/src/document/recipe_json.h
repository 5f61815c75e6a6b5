#pragma once

#include "core/recipe_op.h"
#include "core/stack_recipe.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

// The saved form of a piece of work: the base stack and the operations up to the current step.
struct ProjectRecipe {
    uint32_t version = 1;
    StackRecipe stack;
    std::vector<RecipeOp> ops;
};

// The document text: two-space indented JSON, members in declared order, no final newline.
std::string write_project_recipe(const ProjectRecipe& recipe);

// The size of the document text, found as the history grows rather than by writing it whole: a
// document's bytes are document_bytes(stack_bytes, the sum of its operations' op_bytes, their count).
uint64_t stack_bytes(const StackRecipe& stack);
uint64_t op_bytes(const RecipeOp& op);
uint64_t document_bytes(uint64_t stack_bytes, uint64_t ops_bytes, size_t op_count);

// Reads a document in the engine's or the host's form. Throws json::ParseError with the reader's
// message and its position.
ProjectRecipe parse_project_recipe(std::string_view text);

} // namespace brakmor
