// Read-only entry points: history position, dimensions, statistics, GPU state, metrics, errors.
#include "api/c_boundary.h"
#include "core/occupancy.h"
#include "core/stack_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace brakmor;

static double at_least_micron(double v) {
    return std::fmax(v, 0.001);
}

// Counts above the uint32 range are capped, not wrapped: 5000000000 gives 4294967295.
static uint32_t saturate_u32(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// min(len - 1, text length) bytes and a NUL; the cut may fall inside a UTF-8 sequence.
static void copy_cut(const std::string& text, char* buf, uint32_t len) {
    // len must be at least 1, since len - 1 is taken unsigned. With len 4 and the text "abcdef",
    // the buffer gets "abc" and a NUL.
    const size_t n = std::min<size_t>(len - 1, text.size());
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// The grid at the cursor; throws missing_text without one.
static const VoxelGrid& current_or_throw(const Engine& e, const char* missing_text) {
    // Callers test their output pointers first, so a null pointer is reported even when no grid
    // exists.
    if (!e.history.has_current())
        throw EngineError(missing_text);
    return *e.history.current();
}

extern "C" {

// Both values are written only after both pointers are checked, so a failure writes neither.
bool engine_history_cursor(Engine* engine, uint32_t* current, uint32_t* count) {
    return guarded_call(engine, [&](Engine& e) {
        if (current == nullptr || count == nullptr)
            throw EngineError("punteros de salida nulos para cursor de historial");
        *current = saturate_u32(e.history.cursor());
        *count = saturate_u32(e.history.size());
    });
}

// The pointer test comes before the current-state test, so a null output is reported even without
// a stack.
bool engine_state_id(Engine* engine, uint64_t* state_id) {
    return guarded_call(engine, [&](Engine& e) {
        if (state_id == nullptr)
            throw EngineError("puntero de salida nulo para state id");
        if (!e.history.has_current())
            throw EngineError("no hay estado actual");
        *state_id = e.history.current_state_id();
    });
}

bool engine_current_dimensions_mm(Engine* engine, double* width, double* height, double* length) {
    return guarded_call(engine, [&](Engine& e) {
        if (width == nullptr || height == nullptr || length == nullptr)
            throw EngineError("punteros de salida nulos para dimensiones actuales");
        const VoxelGrid& grid = current_or_throw(e, "no hay estado actual para leer dimensiones");
        *width = at_least_micron(grid.width_mm);
        *height = at_least_micron(grid.height_mm);
        *length = at_least_micron(grid.length_mm);
    });
}

bool engine_grid_dims(Engine* engine, uint32_t* nx, uint32_t* ny, uint32_t* nz) {
    return guarded_call(engine, [&](Engine& e) {
        if (nx == nullptr || ny == nullptr || nz == nullptr)
            throw EngineError("punteros nulos para dimensiones de grilla");
        const VoxelGrid& grid = current_or_throw(e, "no hay grid actual");
        *nx = grid.nx;
        *ny = grid.ny;
        *nz = grid.nz;
    });
}

bool engine_material_volume(Engine* engine, double* volume_mm3, double* fill_ratio) {
    return guarded_call(engine, [&](Engine& e) {
        if (volume_mm3 == nullptr || fill_ratio == nullptr)
            throw EngineError("punteros de salida nulos para volumen de material actual");
        const VoxelGrid& grid = current_or_throw(e, "no hay estado actual para leer volumen de material");
        // The filled count comes from current_facts, not from a scan of the grid in this call.
        const MaterialStats stats = stats_from_count(grid, e.current_facts().filled);
        *volume_mm3 = stats.volume_mm3;
        *fill_ratio = stats.fill_ratio;
    });
}

bool engine_occupied_dimensions_mm(Engine* engine, double* width, double* height, double* length) {
    return guarded_call(engine, [&](Engine& e) {
        if (width == nullptr || height == nullptr || length == nullptr)
            throw EngineError("punteros de salida nulos para dimensiones ocupadas actuales");
        const VoxelGrid& grid = current_or_throw(e, "no hay estado actual para leer dimensiones ocupadas");
        // The occupied box comes from the same current_facts that the mesh export crops with, so
        // both use one box for the current grid.
        const Extents extents = box_extents(grid, e.current_facts().box);
        *width = at_least_micron(extents.width_mm);
        *height = at_least_micron(extents.height_mm);
        *length = at_least_micron(extents.length_mm);
    });
}

bool engine_gpu_info(Engine* engine, uint8_t* available, char* backend_buf, uint32_t backend_len,
                     char* adapter_buf, uint32_t adapter_len) {
    return guarded_call(engine, [&](Engine& e) {
        if (available == nullptr)
            throw EngineError("salida nula para estado GPU");
        // The order of the steps matters. A usable backend buffer is filled first, and then an
        // unusable adapter buffer fails the call. A valid adapter buffer is filled before an
        // unusable backend buffer fails the call, so text may be written on a failing call.
        // available is written only on success.
        const bool backend_usable = backend_buf != nullptr && backend_len > 0;
        if (backend_usable)
            copy_cut(e.gpu_backend_name, backend_buf, backend_len);
        if (adapter_buf == nullptr || adapter_len == 0)
            throw EngineError("buffers inválidos para info GPU");
        copy_cut(e.gpu_adapter_name, adapter_buf, adapter_len);
        if (!backend_usable)
            throw EngineError("buffers inválidos para info GPU");
        *available = e.gpu_available ? 1 : 0;
    });
}

// This call is not guarded: it neither clears nor sets the error text, and a null handle reads as
// disabled.
bool engine_gpu_enabled(Engine* engine) {
    return engine != nullptr && engine->gpu_enabled;
}

bool engine_set_gpu_enabled(Engine* engine, bool enable) {
    return guarded_call(engine, [&](Engine& e) {
        if (enable && !e.gpu_available) {
            e.gpu_enabled = false;
            throw EngineError("no hay GPU disponible para cómputo voxel");
        }
        // Disabling always succeeds, whether or not a GPU exists.
        e.gpu_enabled = enable;
    });
}

bool engine_last_metrics(Engine* engine, OpMetrics* out) {
    // The previous error stays readable: the host asks for the metrics right after a failure.
    return guarded_call(
        engine,
        [&](Engine& e) {
            if (out == nullptr)
                throw EngineError("buffer de metrics nulo");
            // The whole 64-byte record is copied, and its layout is fixed by the static assertions
            // of the interface checks.
            std::memcpy(out, &e.last_metrics, sizeof(OpMetrics));
        },
        PreviousError::Kept);
}

const char* engine_last_error(Engine* engine) {
    // The pointer points into the engine's stored text, so it lasts only until the next call that
    // clears or sets the error.
    if (engine == nullptr || !engine->last_error)
        return nullptr;
    return engine->last_error->c_str();
}

} // extern "C"

// This function takes no handle and cannot fail, so it runs without guarded_call.
uint8_t engine_layer_material_id(uint32_t layer_index) {
    return alternating_layer_material(layer_index);
}
