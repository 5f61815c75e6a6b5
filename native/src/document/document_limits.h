#pragma once

#include "document/recipe_json.h"

#include <cstdint>
#include <string>

namespace brakmor {

// Throws EngineError naming the first field of the document outside the program's limits (the
// ENGINE_DOC_* values of the public header): the stack's measures, layer counts, thicknesses and grid,
// then each operation's parameters and grid, in document order.
void check_document_limits(const ProjectRecipe& doc);

// Throws EngineError when a document of `bytes` bytes is larger than ENGINE_DOC_FILE_BYTES_MAX, so no
// file is read whole, and no text written, that the other side would refuse.
void check_document_size(uint64_t bytes);

// Throws EngineError when a history would be saved as a text of `bytes` bytes, larger than
// ENGINE_DOC_FILE_BYTES_MAX, which the engine could not write; callers put what they were doing first.
void check_written_size(uint64_t bytes);

// The same limits on one stack or one operation, for the entry points that make them, so whatever the
// engine holds it can write and read back; where names it in the message ("del stack").
void check_stack_limits(const StackRecipe& stack, const std::string& where);
void check_operation_limits(const RecipeOp& op, const std::string& where);

// The limits of a matrix stack whose cells are not read yet, in the same order: a caller's buffer of
// cols x rows cells is read only once both counts are known to be within them.
void check_matrix_stack_limits(const StackRecipe& stack, const std::string& where);

// The limit on a layer stack's count, for a caller's buffers of that many layers, read only once the
// count is known to be within it.
void check_layer_count(uint32_t layers, const std::string& where);

} // namespace brakmor
