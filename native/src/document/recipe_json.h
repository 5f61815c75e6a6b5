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

// Reads a document in the engine's or the host's form. Throws json::ParseError with the reader's
// message and its position.
ProjectRecipe parse_project_recipe(std::string_view text);

} // namespace brakmor
