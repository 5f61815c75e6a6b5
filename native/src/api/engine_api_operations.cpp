// The three operations, undo and redo.
#include "api/c_boundary.h"
#include "api/operation_log.h"
#include "core/number_text.h"
#include "document/document_limits.h"
#include "document/memory_need.h"
#include "document/recipe_json.h"
#include "gpu/operation_road.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

using namespace brakmor;

namespace {

// The tests every operation makes before its own: a current grid, then a non-zero resolution.
void check_operation(const Engine& e, uint32_t nx, uint32_t ny, uint32_t nz) {
    // Both tests come before the operation's own checks, so a call with no stack and a zero count
    // reports only "no hay stack cargado".
    if (!e.history.has_current())
        throw EngineError("no hay stack cargado");
    if (nx == 0 || ny == 0 || nz == 0)
        throw EngineError("resolución inválida");
}

// The last of the checks: an operation within the document limits, and a document up to it the engine
// can write, so the history can be saved and opened again.
void run_operation(Engine& e, const RecipeOp& op) {
    // The size check runs on the document that would be saved at the new step. That document holds
    // the base text, the op texts of the kept steps and this op, so kept + 1 ops. Steps past the
    // cursor are not counted, because push replaces them.
    check_operation_limits(op, "de la operación");
    const uint64_t bytes = op_bytes(op);
    const auto kept = static_cast<size_t>(e.history.cursor());
    with_error_prefix("historia demasiado larga: ", [&] {
        check_written_size(document_bytes(e.base_recipe_bytes, e.history.ops_bytes(kept) + bytes, kept + 1));
    });
    e.end_grid_preparation();
    const Snapshot source = e.history.current();
    const auto [nx, ny, nz] = std::visit([](const auto& o) { return std::array{o.nx, o.ny, o.nz}; }, op);
    // The memory ask comes before compute_operation allocates anything, so a refusal leaves the
    // history and the metrics as they were.
    const bool resamples = source->nx != nx || source->ny != ny || source->nz != nz;
    // The GPU road reads its result back through a buffer of the grid's size.
    e.ask_step_memory(grid_bytes(nx, ny, nz), resamples || e.active_gpu() != nullptr, step_table_bytes(op));
    // Both clocks start after every check and the memory ask. op_clock stops after the compute,
    // and total stops after the push.
    const Stopwatch total;
    const Stopwatch op_clock;
    OperationResult result =
        compute_operation(*source, op, e.active_gpu(), OperationCaller::Live, e.grid_pool.get());
    const double op_ms = op_clock.elapsed_ms();
    const bool is_twist = std::holds_alternative<TwistOp>(op);
    log_operation_sections(op, result, OperationCaller::Live);

    // The history is touched only once the result exists: push drops the redo steps and makes this
    // grid current.
    Snapshot grid = make_snapshot(std::move(result.grid), e.grid_pool);
    e.history.push(grid, op, bytes);
    const double total_ms = total.elapsed_ms();
    // The new record zeroes preview_ms and reserved_ms, so a preview time from an earlier step is
    // not reported with this operation.
    e.last_metrics = OpMetrics{metrics_op_code(op),
                               result.exec_mode,
                               grid->nx,
                               grid->ny,
                               grid->nz,
                               0,
                               grid->voxel_count(),
                               0.0,
                               op_ms,
                               0.0,
                               total_ms};
    // Only ENGINE_EXEC_GPU prints GPU, so a GPU run that fell back (exec_mode 3) prints CPU.
    // totalMs is read again here, so it can exceed the stored total_ms.
    if (is_twist) {
        const std::string line = std::string("[GPU] twist execution mode=") +
                                 (result.exec_mode == ENGINE_EXEC_GPU ? "GPU" : "CPU") +
                                 " opMs=" + fixed_decimals(op_ms, 2) +
                                 " totalMs=" + fixed_decimals(total.elapsed_ms(), 2) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    e.prepare_next_grid();
}

// Undo and redo share this function, and on failure the throw comes before the metrics are
// touched. On success only op_code, the counts, voxel_count and the three timings are rewritten.
// exec_mode and preview_ms keep the values of the last operation or preview.
void move_cursor(Engine& e, bool forward) {
    if (!(forward ? e.history.redo() : e.history.undo()))
        throw EngineError(forward ? "no hay pasos para rehacer" : "no hay pasos para deshacer");
    const VoxelGrid& grid = *e.history.current();
    OpMetrics& m = e.last_metrics;
    m.op_code = forward ? ENGINE_OP_REDO : ENGINE_OP_UNDO;
    m.nx = grid.nx;
    m.ny = grid.ny;
    m.nz = grid.nz;
    m.voxel_count = grid.voxel_count();
    m.reserved_ms = 0.0;
    m.op_ms = 0.0;
    m.total_ms = 0.0;
    e.prepare_next_grid();
}

} // namespace

extern "C" {

bool engine_apply_twist(Engine* engine, double turns, uint32_t nx, uint32_t ny, uint32_t nz) {
    return guarded_call(engine, [&](Engine& e) {
        check_operation(e, nx, ny, nz);
        // A turn count that is not finite cannot be written to a document.
        if (!std::isfinite(turns))
            throw EngineError("twist inválido: vueltas no finitas");
        run_operation(e, TwistOp{turns, nx, ny, nz});
    });
}

bool engine_apply_bevel(Engine* engine, uint32_t axis, double side_a_mm, double side_b_mm, uint32_t nx,
                        uint32_t ny, uint32_t nz) {
    return guarded_call(engine, [&](Engine& e) {
        check_operation(e, nx, ny, nz);
        if (axis > 1)
            throw EngineError("bisel inválido: eje debe ser X(0) o Y(1)");
        // Negative or non-finite sides get this text before the limit check sees them, so -1.0
        // fails here and not with the limits text.
        if (!std::isfinite(side_a_mm) || !std::isfinite(side_b_mm) || side_a_mm < 0.0 || side_b_mm < 0.0)
            throw EngineError("bisel inválido: espesores fuera de rango");
        run_operation(e, BevelOp{axis, side_a_mm, side_b_mm, nx, ny, nz});
    });
}

bool engine_apply_sand_core(Engine* engine, double core_x_mm, double core_y_mm, uint32_t nx, uint32_t ny,
                            uint32_t nz) {
    return guarded_call(engine, [&](Engine& e) {
        check_operation(e, nx, ny, nz);
        // Only finiteness is tested here; the range, including negative half-extents, is left to
        // the limit check in run_operation.
        if (!std::isfinite(core_x_mm) || !std::isfinite(core_y_mm))
            throw EngineError("sand core inválido: medidas no finitas");
        run_operation(e, SandCoreOp{core_x_mm, core_y_mm, nx, ny, nz});
    });
}

bool engine_undo(Engine* engine) {
    return guarded_call(engine, [](Engine& e) { move_cursor(e, false); });
}

bool engine_redo(Engine* engine) {
    return guarded_call(engine, [](Engine& e) { move_cursor(e, true); });
}

} // extern "C"
