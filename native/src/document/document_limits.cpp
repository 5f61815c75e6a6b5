#include "document/document_limits.h"

#include "brakmor_engine.h"
#include "core/engine_error.h"
#include "core/voxelize.h"
#include "io/json_writer.h"

#include <string>
#include <variant>

namespace brakmor {

namespace {

std::string real_text(double value) {
    std::string out;
    json::append_real(out, value);
    return out;
}

// `field` of where, e.g. "`turns` de la operación 2 fuera de los límites: 1e+308 (de 0.0 a 50.0)".
void check_range(double value, double low, double high, const char* field, const std::string& where) {
    if (value >= low && value <= high)
        return;
    throw EngineError("`" + std::string(field) + "` " + where + " fuera de los límites: " + real_text(value) +
                      " (de " + real_text(low) + " a " + real_text(high) + ")");
}

void check_grid(uint32_t nx, uint32_t ny, uint32_t nz, const std::string& where) {
    const auto check_count = [&](uint32_t count, uint32_t max, const char* field) {
        if (count >= 1 && count <= max)
            return;
        throw EngineError("`" + std::string(field) + "` " + where + " fuera de los límites: " +
                          std::to_string(count) + " (de 1 a " + std::to_string(max) + ")");
    };
    check_count(nx, ENGINE_DOC_GRID_NX_MAX, "nx");
    check_count(ny, ENGINE_DOC_GRID_NY_MAX, "ny");
    check_count(nz, ENGINE_DOC_GRID_NZ_MAX, "nz");
}

// A count of layers, as the stack's `layers` or its list of explicit ones; 0 or 1 pass (a matrix stack
// has none), though a stack is made of at least 2.
void check_layers(uint64_t count, const char* field, const std::string& where) {
    if (count <= ENGINE_DOC_LAYERS_MAX)
        return;
    throw EngineError("`" + std::string(field) + "` " + where + " fuera de los límites: " +
                      std::to_string(count) + " (de 2 a " + std::to_string(ENGINE_DOC_LAYERS_MAX) + ")");
}

// The stack's measures in document order; the cell thickness only when matrix is set, since a layer
// stack never reads it.
void check_stack_measures(const StackRecipe& s, const std::string& where, bool matrix) {
    check_range(s.width_mm, ENGINE_DOC_WIDTH_MM_MIN, ENGINE_DOC_WIDTH_MM_MAX, "width_mm", where);
    check_range(s.length_mm, ENGINE_DOC_LENGTH_MM_MIN, ENGINE_DOC_LENGTH_MM_MAX, "length_mm", where);
    check_layers(s.layers, "layers", where);
    // The voxelization raises a thinner layer to 0.1 mm, so only the upper limit matters.
    check_range(s.layer_thickness_mm, 0.0, ENGINE_DOC_LAYER_THICKNESS_MM_MAX, "layer_thickness_mm", where);
    check_layers(s.layer_defs.size(), "layer_defs", where);
    for (size_t i = 0; i < s.layer_defs.size(); ++i)
        check_range(s.layer_defs[i].thickness_mm, 0.0, ENGINE_DOC_LAYER_THICKNESS_MM_MAX, "thickness_mm",
                    "de la capa " + std::to_string(i + 1));
    // A count of 0 or 1 means no matrix; a wider one than the editor's would be held here but never shown.
    const auto check_side = [&](uint32_t count, const char* field) {
        if (count <= ENGINE_DOC_MATRIX_SIDE_MAX)
            return;
        throw EngineError("`" + std::string(field) + "` " + where +
                          " fuera de los límites: " + std::to_string(count) + " (de 2 a " +
                          std::to_string(ENGINE_DOC_MATRIX_SIDE_MAX) + ")");
    };
    check_side(s.matrix_cols, "matrix_cols");
    check_side(s.matrix_rows, "matrix_rows");
    // A layer stack keeps cells it never reads, and writes them back: no more than a matrix holds.
    constexpr size_t cells_max = size_t{ENGINE_DOC_MATRIX_SIDE_MAX} * ENGINE_DOC_MATRIX_SIDE_MAX;
    if (s.cells.size() > cells_max)
        throw EngineError("`cells` " + where + " fuera de los límites: " + std::to_string(s.cells.size()) +
                          " (de 4 a " + std::to_string(cells_max) + ")");
    if (matrix)
        check_range(s.cell_thickness_mm, ENGINE_DOC_CELL_THICKNESS_MM_MIN, ENGINE_DOC_CELL_THICKNESS_MM_MAX,
                    "cell_thickness_mm", where);
    check_grid(s.nx, s.ny, s.nz, where);
}

} // namespace

void check_stack_limits(const StackRecipe& s, const std::string& where) {
    check_stack_measures(s, where, uses_matrix_mode(s));
}

void check_matrix_stack_limits(const StackRecipe& s, const std::string& where) {
    check_stack_measures(s, where, true);
}

void check_layer_count(uint32_t layers, const std::string& where) {
    check_layers(layers, "layers", where);
}

void check_operation_limits(const RecipeOp& op, const std::string& where) {
    if (const auto* t = std::get_if<TwistOp>(&op)) {
        check_range(t->turns, 0.0, ENGINE_DOC_TWIST_TURNS_MAX, "turns", where);
        check_grid(t->nx, t->ny, t->nz, where);
    } else if (const auto* b = std::get_if<BevelOp>(&op)) {
        if (b->axis > 1)
            throw EngineError("`axis` " + where + " fuera de los límites: " + std::to_string(b->axis) +
                              " (0 = X, 1 = Y)");
        check_range(b->side_a_thickness_mm, 0.0, ENGINE_DOC_SECTION_MM_MAX, "side_a_thickness_mm", where);
        check_range(b->side_b_thickness_mm, 0.0, ENGINE_DOC_SECTION_MM_MAX, "side_b_thickness_mm", where);
        check_grid(b->nx, b->ny, b->nz, where);
    } else {
        const auto& c = std::get<SandCoreOp>(op);
        check_range(c.core_x_mm, 0.0, ENGINE_DOC_SECTION_MM_MAX / 2, "core_x_mm", where);
        check_range(c.core_y_mm, 0.0, ENGINE_DOC_SECTION_MM_MAX / 2, "core_y_mm", where);
        check_grid(c.nx, c.ny, c.nz, where);
    }
}

void check_document_limits(const ProjectRecipe& doc) {
    check_stack_limits(doc.stack, "del stack");
    for (size_t i = 0; i < doc.ops.size(); ++i)
        check_operation_limits(doc.ops[i], "de la operación " + std::to_string(i + 1));
}

void check_document_size(uint64_t bytes) {
    if (bytes > ENGINE_DOC_FILE_BYTES_MAX)
        throw EngineError("documento demasiado grande: más de " + std::to_string(ENGINE_DOC_FILE_BYTES_MAX) +
                          " bytes");
}

void check_written_size(uint64_t bytes) {
    if (bytes > ENGINE_DOC_FILE_BYTES_MAX)
        throw EngineError("el documento tendría " + std::to_string(bytes) + " bytes al guardarse, más de " +
                          std::to_string(ENGINE_DOC_FILE_BYTES_MAX));
}

} // namespace brakmor
