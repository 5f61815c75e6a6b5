// engine_render_preview_png: the middle slice of the current grid as a PNG.
#include "api/c_boundary.h"
#include "preview/preview_png.h"

#include <optional>
#include <string>

using namespace brakmor;

extern "C" bool engine_render_preview_png(Engine* engine, const char* png_path) {
    return guarded_call(engine, [&](Engine& e) {
        const std::optional<std::string> path = c_path_to_string(png_path);
        if (!path)
            throw EngineError("path de salida inválido");
        if (!e.history.has_current())
            throw EngineError("no hay grid para renderizar");
        // The timing covers the render and the write. preview_ms is set only on success and is the
        // only metric changed, so the last operation's record stays.
        const Stopwatch clock;
        const VoxelGrid& grid = *e.history.current();
        if (grid.has_zero_count())
            throw EngineError("grid vacío");
        // The image is built before the writer opens the file, and the prefix is put in front of
        // whatever the writer throws.
        with_error_prefix("no se pudo guardar PNG: ",
                          [&] { write_preview_png(render_preview(grid), *path); });
        e.last_metrics.preview_ms = clock.elapsed_ms();
    });
}
