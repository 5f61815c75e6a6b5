#pragma once

#include "document/recipe_json.h"

namespace brakmor {

// Throws EngineError naming the first field of the document outside the program's limits (the
// ENGINE_DOC_* values of the public header): the stack's measures, thicknesses and grid, then each
// operation's parameters and grid, in document order.
void check_document_limits(const ProjectRecipe& doc);

} // namespace brakmor
