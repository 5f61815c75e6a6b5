// Read-only entry points: history position, dimensions, statistics, GPU state, metrics, errors.
#include "api/c_boundary.h"
#include "core/occupancy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace brakmor;

static double at_least_micron(double v) {
    return std::fmax(v, 0.001);
}

static uint32_t saturate_u32(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// min(len - 1, text length) bytes and a NUL; the cut may fall inside a UTF-8 sequence.
static void copy_cut(const std::string& text, char* buf, uint32_t len) {
    const size_t n = std::min<size_t>(len - 1, text.size());
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// The grid at the cursor, or null after storing missing_text.
static const VoxelGrid* current_or_fail(Engine& e, const char* missing_text) {
    if (!e.history.has_current()) {
        e.set_error(missing_text);
        return nullptr;
    }
    return e.history.current().get();
}

extern "C" {

bool engine_history_cursor(Engine* engine, uint32_t* current, uint32_t* count) {
    return guarded_call(engine, [&](Engine& e) {
        if (current == nullptr || count == nullptr) {
            e.set_error("punteros de salida nulos para cursor de historial");
            return false;
        }
        *current = saturate_u32(e.history.cursor());
        *count = saturate_u32(e.history.size());
        return true;
    });
}

bool engine_state_id(Engine* engine, uint64_t* state_id) {
    return guarded_call(engine, [&](Engine& e) {
        if (state_id == nullptr) {
            e.set_error("puntero de salida nulo para state id");
            return false;
        }
        if (!e.history.has_current()) {
            e.set_error("no hay estado actual");
            return false;
        }
        *state_id = e.history.current_state_id();
        return true;
    });
}

bool engine_current_dimensions_mm(Engine* engine, double* width, double* height, double* length) {
    return guarded_call(engine, [&](Engine& e) {
        if (width == nullptr || height == nullptr || length == nullptr) {
            e.set_error("punteros de salida nulos para dimensiones actuales");
            return false;
        }
        const VoxelGrid* grid = current_or_fail(e, "no hay estado actual para leer dimensiones");
        if (grid == nullptr)
            return false;
        *width = at_least_micron(grid->width_mm);
        *height = at_least_micron(grid->height_mm);
        *length = at_least_micron(grid->length_mm);
        return true;
    });
}

bool engine_grid_dims(Engine* engine, uint32_t* nx, uint32_t* ny, uint32_t* nz) {
    return guarded_call(engine, [&](Engine& e) {
        if (nx == nullptr || ny == nullptr || nz == nullptr) {
            e.set_error("punteros nulos para dimensiones de grilla");
            return false;
        }
        const VoxelGrid* grid = current_or_fail(e, "no hay grid actual");
        if (grid == nullptr)
            return false;
        *nx = grid->nx;
        *ny = grid->ny;
        *nz = grid->nz;
        return true;
    });
}

bool engine_material_volume(Engine* engine, double* volume_mm3, double* fill_ratio) {
    return guarded_call(engine, [&](Engine& e) {
        if (volume_mm3 == nullptr || fill_ratio == nullptr) {
            e.set_error("punteros de salida nulos para volumen de material actual");
            return false;
        }
        const VoxelGrid* grid = current_or_fail(e, "no hay estado actual para leer volumen de material");
        if (grid == nullptr)
            return false;
        const MaterialStats stats = stats_from_count(*grid, e.current_facts().filled);
        *volume_mm3 = stats.volume_mm3;
        *fill_ratio = stats.fill_ratio;
        return true;
    });
}

bool engine_occupied_dimensions_mm(Engine* engine, double* width, double* height, double* length) {
    return guarded_call(engine, [&](Engine& e) {
        if (width == nullptr || height == nullptr || length == nullptr) {
            e.set_error("punteros de salida nulos para dimensiones ocupadas actuales");
            return false;
        }
        const VoxelGrid* grid = current_or_fail(e, "no hay estado actual para leer dimensiones ocupadas");
        if (grid == nullptr)
            return false;
        const Extents extents = box_extents(*grid, e.current_facts().box);
        *width = at_least_micron(extents.width_mm);
        *height = at_least_micron(extents.height_mm);
        *length = at_least_micron(extents.length_mm);
        return true;
    });
}

bool engine_gpu_info(Engine* engine, uint8_t* available, char* backend_buf, uint32_t backend_len,
                     char* adapter_buf, uint32_t adapter_len) {
    return guarded_call(engine, [&](Engine& e) {
        if (available == nullptr) {
            e.set_error("salida nula para estado GPU");
            return false;
        }
        const bool backend_usable = backend_buf != nullptr && backend_len > 0;
        if (backend_usable)
            copy_cut(e.gpu_backend_name, backend_buf, backend_len);
        if (adapter_buf == nullptr || adapter_len == 0) {
            e.set_error("buffers inválidos para info GPU");
            return false;
        }
        copy_cut(e.gpu_adapter_name, adapter_buf, adapter_len);
        if (!backend_usable) {
            e.set_error("buffers inválidos para info GPU");
            return false;
        }
        *available = e.gpu_available ? 1 : 0;
        return true;
    });
}

bool engine_gpu_enabled(Engine* engine) {
    return engine != nullptr && engine->gpu_enabled;
}

bool engine_set_gpu_enabled(Engine* engine, bool enable) {
    return guarded_call(engine, [&](Engine& e) {
        if (enable && !e.gpu_available) {
            e.gpu_enabled = false;
            e.set_error("no hay GPU disponible para cómputo voxel");
            return false;
        }
        e.gpu_enabled = enable;
        return true;
    });
}

bool engine_last_metrics(Engine* engine, OpMetrics* out) {
    if (engine == nullptr)
        return false;
    // The previous error stays readable: the host asks for the metrics right after a failure.
    if (out == nullptr) {
        engine->set_error("buffer de metrics nulo");
        return false;
    }
    std::memcpy(out, &engine->last_metrics, sizeof(OpMetrics));
    return true;
}

const char* engine_last_error(Engine* engine) {
    if (engine == nullptr || !engine->last_error)
        return nullptr;
    return engine->last_error->c_str();
}

} // extern "C"
