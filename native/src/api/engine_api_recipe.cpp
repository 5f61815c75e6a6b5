// engine_save_recipe and engine_load_recipe: the project document of the current step.
#include "api/c_boundary.h"
#include "api/operation_log.h"
#include "core/voxelize.h"
#include "document/available_memory.h"
#include "document/document_limits.h"
#include "document/recipe_json.h"
#include "document/replay_capacity.h"
#include "files/staged_write.h"
#include "gpu/operation_road.h"
#include "io/file_io.h"
#include "io/json_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

using namespace brakmor;

namespace {

// Voxelizes the stack and replays every operation through the live road, off to the side.
std::vector<Snapshot> rebuild_history(const ProjectRecipe& doc, gpu::GpuContext* gpu,
                                      const GridPoolPtr& pool) {
    std::vector<Snapshot> snapshots;
    // One slot per operation plus the base, so the vector never reallocates during the replay.
    snapshots.reserve(doc.ops.size() + 1);
    snapshots.push_back(make_snapshot(voxelize_stack(doc.stack, pool.get()), pool));
    for (const RecipeOp& op : doc.ops) {
        OperationResult result =
            compute_operation(*snapshots.back(), op, gpu, OperationCaller::Replay, pool.get());
        // A replayed twist logs its section line only for a CPU result.
        log_operation_sections(op, result, OperationCaller::Replay);
        snapshots.push_back(make_snapshot(std::move(result.grid), pool));
    }
    return snapshots;
}

// The document of the current step: the base stack and the operations before the cursor.
std::string current_document_text(const Engine& e) {
    if (!e.base_recipe)
        throw EngineError("no hay stack base para guardar");
    ProjectRecipe doc;
    doc.stack = *e.base_recipe;
    const auto& ops = e.history.ops();
    // The cursor is clamped to the operation count: a cursor of 5 over 3 operations keeps all 3,
    // and operations from the cursor on are left out of the document.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(e.history.cursor(), ops.size()));
    doc.ops.assign(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(kept));
    std::string text = write_project_recipe(doc);
    // The same size check engine_load_recipe applies, so a saved document can always be read back
    // on that count.
    check_document_size(text.size());
    return text;
}

} // namespace

extern "C" {

bool engine_save_recipe(Engine* engine, const char* path) {
    return guarded_call(engine, [&](Engine& e) {
        // An empty optional means the path could not be converted, and nothing is written.
        const std::optional<std::string> target = c_path_to_string(path);
        if (!target)
            throw EngineError("path de salida inválido");
        // The text is built and checked before the file is touched, so a failure here leaves the
        // target file as it was.
        const std::string text = current_document_text(e);
        with_error_prefix("error guardando recipe: ", [&] { write_file_replacing(*target, text); });
    });
}

bool engine_recipe_text(Engine* engine, char* text_buf, uint64_t text_len_cap, uint64_t* text_len) {
    return guarded_call(engine, [&](Engine& e) {
        // text_len always receives the full length, so a caller can pass a null or short buffer to
        // learn the size first.
        if (text_len == nullptr)
            throw EngineError("salida nula para recipe");
        const std::string text = current_document_text(e);
        *text_len = text.size();
        // The cap must leave room for the NUL: a 10-byte text is copied with a cap of 11, while a
        // cap of 10 leaves the buffer untouched but still reports 10.
        if (text_buf != nullptr && text_len_cap > text.size()) {
            std::memcpy(text_buf, text.data(), text.size());
            text_buf[text.size()] = '\0';
        }
    });
}

bool engine_load_recipe(Engine* engine, const char* path) {
    return guarded_call(engine, [&](Engine& e) {
        const std::optional<std::string> source = c_path_to_string(path);
        if (!source)
            throw EngineError("path de entrada inválido");
        // A save killed while it wrote the document in place left its old bytes beside it.
        const std::string left = files::copy_left_by_a_save(*source);
        // Wraps a step so an EngineError from it is thrown again with the left copy's path
        // appended when there is one; other exceptions pass unchanged.
        const auto telling_the_copy = [&](auto step) {
            try {
                return step();
            } catch (const EngineError& failure) {
                if (left.empty())
                    throw;
                throw EngineError(std::string(failure.what()) +
                                  "; lo que tenía antes de un guardado interrumpido está en " + left);
            }
        };
        const std::string text = telling_the_copy([&] {
            return with_error_prefix("error leyendo recipe: ", [&] {
                // A file larger than any document is refused before it is read.
                std::optional<std::string> bytes = read_file_up_to(*source, ENGINE_DOC_FILE_BYTES_MAX);
                // Without a value the file is over the limit, so one byte past the maximum is
                // reported and refused before bytes is dereferenced.
                check_document_size(bytes ? bytes->size() : uint64_t{ENGINE_DOC_FILE_BYTES_MAX} + 1);
                if (!is_valid_utf8(*bytes))
                    throw EngineError("stream did not contain valid UTF-8");
                return std::move(*bytes);
            });
        });
        // Filled inside the parse step, but handed to the engine only after the replay succeeds.
        std::vector<uint64_t> ops_bytes;
        uint64_t base_bytes = 0;
        ProjectRecipe doc = telling_the_copy([&] {
            return with_error_prefix("recipe inválida: ", [&] {
                ProjectRecipe parsed = parse_project_recipe(text);
                check_document_limits(parsed);
                // A compact document can hold a history whose written form the engine could not save.
                base_bytes = stack_bytes(parsed.stack);
                ops_bytes.reserve(parsed.ops.size());
                uint64_t all_ops = 0;
                // emplace_back returns the stored element, so each operation's written size is
                // kept in ops_bytes and summed at once.
                for (const RecipeOp& op : parsed.ops)
                    all_ops += ops_bytes.emplace_back(op_bytes(op));
                check_written_size(document_bytes(base_bytes, all_ops, parsed.ops.size()));
                // Replay memory is checked against what the process may still take, before any
                // grid is voxelized.
                check_replay_capacity(parsed, available_memory_bytes());
                return parsed;
            });
        });

        // A running preparation ends first, so it and the replayed grids stay within the pool's
        // two grids.
        e.end_grid_preparation();
        // If voxelizing or any operation throws, the engine's history, base and metrics are left
        // untouched.
        std::vector<Snapshot> snapshots = rebuild_history(doc, e.active_gpu(), e.grid_pool);
        // With no operations this is the base stack's grid.
        const VoxelGrid& last = *snapshots.back();
        const OpMetrics metrics{ENGINE_OP_LOAD_RECIPE,
                                ENGINE_EXEC_NONE,
                                last.nx,
                                last.ny,
                                last.nz,
                                0,
                                last.voxel_count(),
                                0.0,
                                0.0,
                                0.0,
                                0.0};
        // Made before the history is replaced, keeping to the rule that nothing after the replace
        // allocates.
        auto base = std::make_optional(std::move(doc.stack));
        // Nothing below allocates before the history is replaced as a whole.
        e.history.replace(std::move(snapshots), std::move(doc.ops), std::move(ops_bytes));
        e.base_recipe = std::move(base);
        e.base_recipe_bytes = base_bytes;
        e.last_metrics = metrics;
        // Preparation restarts sized to the newly loaded current grid.
        e.prepare_next_grid();
    });
}

} // extern "C"
