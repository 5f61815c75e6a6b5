/* Brakmor voxel engine: the flat C interface.
 *
 * One opaque Engine per caller, created by engine_new and released by engine_free. Every other entry
 * point takes the handle first; with a null handle it does nothing and returns false. A fallible entry
 * point clears the previous error text on entry and, on failure, returns false and stores a message
 * that engine_last_error returns until the next fallible call: Spanish, but for the causes that come
 * from the system and from the document reader (engine_load_recipe). A failing call leaves the
 * history, the cursor, the metrics, the base stack and the GPU switch as they were.
 *
 * Every call that makes a grid (the two stack creations and the three operations) first asks what the
 * process can still take (as engine_load_recipe does) for the grids it will hold, its working grids
 * and the mesh export, preview and meshes that follow it; where they do not fit it fails before it
 * allocates with "no hay memoria suficiente para otro paso a esta resolución: necesita unos 1.0 GB y
 * hay 400 MB libres; guarda el proyecto o elige una resolución más baja" (the figures of the call).
 *
 * Texts are NUL-terminated UTF-8. Lengths are millimetres. Grids hold one material byte per voxel
 * (0 = empty) at index (z * ny + y) * nx + x. Calls on one handle must come from one thread at a time.
 */
#ifndef BRAKMOR_ENGINE_H
#define BRAKMOR_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(BRAKMOR_ENGINE_BUILD)
#define ENGINE_API __declspec(dllexport)
#else
#define ENGINE_API __declspec(dllimport)
#endif
#else
#define ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Engine Engine;

/* op_code values of OpMetrics. */
enum {
    ENGINE_OP_NONE = 0,
    ENGINE_OP_CREATE_STACK = 1,
    ENGINE_OP_TWIST = 2,
    ENGINE_OP_SAND_CORE = 3,
    ENGINE_OP_UNDO = 4,
    ENGINE_OP_LOAD_RECIPE = 5,
    ENGINE_OP_REDO = 6,
    ENGINE_OP_BEVEL = 9
};

/* exec_mode values of OpMetrics. */
enum { ENGINE_EXEC_NONE = 0, ENGINE_EXEC_CPU = 1, ENGINE_EXEC_GPU = 2, ENGINE_EXEC_GPU_FALLBACK_CPU = 3 };

/* The record of the last operation: 64 bytes, little-endian, copied out by engine_last_metrics. */
typedef struct OpMetrics {
    uint32_t op_code;     /* 0 */
    uint32_t exec_mode;   /* 4 */
    uint32_t nx;          /* 8: counts of the grid the operation produced or made current */
    uint32_t ny;          /* 12 */
    uint32_t nz;          /* 16 */
    uint32_t padding;     /* 20: always 0 */
    uint64_t voxel_count; /* 24 */
    double reserved_ms;   /* 32: always 0 */
    double op_ms;         /* 40: the computing step */
    double preview_ms;    /* 48: the last preview render */
    double total_ms;      /* 56: the whole call after its argument checks */
} OpMetrics;

/* A new engine with an empty history. Tries the GPU unless BRAKMOR_GPU is exactly "0". Never null. */
ENGINE_API Engine* engine_new(void);

/* Releases the handle and everything it owns; null is ignored. */
ENGINE_API void engine_free(Engine* engine);

/* Starts a new history from a stack of layer_count layers, bottom first (material id 0 is taken as 1).
 * Fails with "parámetros inválidos para crear stack custom" (null arrays, width or length not a finite
 * value above 0, fewer than 2 layers, a zero grid count), then, before any layer is read, with
 * "`layers` del stack fuera de los límites: 65537 (de 2 a 65536)" for more than ENGINE_DOC_LAYERS_MAX
 * layers (so the arrays need hold layer_count values only for counts within it), then with
 * "espesor de capa inválido" (a thickness not finite or not above 0), "altura total inválida" (the sum
 * not finite or not above 0), then with the first value outside the document limits below, as
 * engine_load_recipe names it without its prefix: width, length, the mean and each layer thickness, nx,
 * ny, nz (e.g. "`nx` del stack fuera de los límites: 513 (de 1 a 512)"). */
ENGINE_API bool engine_create_stack_layers(Engine* engine, double width_mm, double length_mm,
                                           uint32_t layer_count, const double* thicknesses_mm,
                                           const uint8_t* material_ids, uint32_t nx, uint32_t ny,
                                           uint32_t nz);

/* The material of layer layer_index of a stack a recipe gives by its layer count, bottom first: the
 * layers alternate, starting with 2. */
ENGINE_API uint8_t engine_layer_material_id(uint32_t layer_index);

/* Starts a new history from a matrix of cols x rows cells, row-major, row 0 the top of the stack
 * (0 is taken as 1). Fails with "parámetros inválidos para crear stack matricial" (width or length not a
 * finite value above 0, cols or rows below 2, a zero grid count, a cell thickness not finite or not
 * above 0, null cells), then with the first value outside the document limits below: width, length,
 * cols, rows, cell thickness, nx, ny, nz (e.g.
 * "`matrix_cols` del stack fuera de los límites: 257 (de 2 a 256)"). All of these are checked before
 * any cell is read, so cells need hold cols x rows bytes only for counts within the limits. */
ENGINE_API bool engine_create_stack_matrix(Engine* engine, double width_mm, double length_mm, uint32_t cols,
                                           uint32_t rows, double cell_thickness_mm, const uint8_t* cells,
                                           uint32_t nx, uint32_t ny, uint32_t nz);

/* The operations: resample the current grid to nx, ny, nz, apply the kernel (on the GPU when enabled,
 * else or after a GPU failure on the CPU), drop the redo steps and push the result.
 * All fail with "no hay stack cargado", then "resolución inválida" (a zero count), then with their own
 * texts below, then with the first value outside the document limits below, parameters first, then
 * nx, ny, nz (e.g. "`turns` de la operación fuera de los límites: -1.0 (de 0.0 a 50.0)"), and last,
 * before any grid work, when the document of the current step with the operation added would be
 * larger than ENGINE_DOC_FILE_BYTES_MAX, with "historia demasiado larga: el documento tendría
 * 33554610 bytes al guardarse, más de 33554432" (the redo steps, which the operation would drop, do
 * not count). So every history the engine holds can be saved and opened again. */

/* Twist of `turns` turns (0 to ENGINE_DOC_TWIST_TURNS_MAX) about the bar axis. Also fails with
 * "twist inválido: vueltas no finitas". */
ENGINE_API bool engine_apply_twist(Engine* engine, double turns, uint32_t nx, uint32_t ny, uint32_t nz);

/* Taper along X (axis 0) or Y (axis 1) from side A to side B, each 0 to ENGINE_DOC_SECTION_MM_MAX.
 * Also fails with "bisel inválido: eje debe ser X(0) o Y(1)" and
 * "bisel inválido: espesores fuera de rango" (a side not finite or below 0). */
ENGINE_API bool engine_apply_bevel(Engine* engine, uint32_t axis, double side_a_mm, double side_b_mm,
                                   uint32_t nx, uint32_t ny, uint32_t nz);

/* Keeps the centred box of half-extents core_x_mm, core_y_mm (0: no limit on that axis), each 0 to
 * ENGINE_DOC_SECTION_MM_MAX / 2. Also fails with "sand core inválido: medidas no finitas". */
ENGINE_API bool engine_apply_sand_core(Engine* engine, double core_x_mm, double core_y_mm, uint32_t nx,
                                       uint32_t ny, uint32_t nz);

/* Moves the cursor one step back / forward. Fail with "no hay pasos para deshacer" /
 * "no hay pasos para rehacer". */
ENGINE_API bool engine_undo(Engine* engine);
ENGINE_API bool engine_redo(Engine* engine);

/* Writes the cursor and the step count (0 and 0 without a stack).
 * Fails with "punteros de salida nulos para cursor de historial". */
ENGINE_API bool engine_history_cursor(Engine* engine, uint32_t* current, uint32_t* count);

/* Writes the state id of the current step. Fails with "puntero de salida nulo para state id",
 * "no hay estado actual". */
ENGINE_API bool engine_state_id(Engine* engine, uint64_t* state_id);

/* Writes the extents of the current grid, each at least 0.001. Fails with
 * "punteros de salida nulos para dimensiones actuales", "no hay estado actual para leer dimensiones". */
ENGINE_API bool engine_current_dimensions_mm(Engine* engine, double* width, double* height, double* length);

/* Writes the voxel counts of the current grid. Fails with "punteros nulos para dimensiones de grilla",
 * "no hay grid actual". */
ENGINE_API bool engine_grid_dims(Engine* engine, uint32_t* nx, uint32_t* ny, uint32_t* nz);

/* Writes the material volume (mm3) and the fill ratio of the current grid. Fails with
 * "punteros de salida nulos para volumen de material actual",
 * "no hay estado actual para leer volumen de material". */
ENGINE_API bool engine_material_volume(Engine* engine, double* volume_mm3, double* fill_ratio);

/* Writes the extents of the box the material occupies, each at least 0.001. Fails with
 * "punteros de salida nulos para dimensiones ocupadas actuales",
 * "no hay estado actual para leer dimensiones ocupadas". */
ENGINE_API bool engine_occupied_dimensions_mm(Engine* engine, double* width, double* height, double* length);

/* Copies the back-end name into backend_buf (when usable) and the adapter name into adapter_buf, each
 * cut to len - 1 bytes plus a NUL, then writes whether a GPU is available. Fails with
 * "salida nula para estado GPU" (null available), "buffers inválidos para info GPU" (either buffer null
 * or of length 0; the adapter name may already have been copied). */
ENGINE_API bool engine_gpu_info(Engine* engine, uint8_t* available, char* backend_buf, uint32_t backend_len,
                                char* adapter_buf, uint32_t adapter_len);

/* Whether voxel operations may use the GPU. */
ENGINE_API bool engine_gpu_enabled(Engine* engine);

/* Switches GPU use; enabling without a GPU fails with "no hay GPU disponible para cómputo voxel". */
ENGINE_API bool engine_set_gpu_enabled(Engine* engine, bool enable);

/* Copies the 64-byte metrics record. Fails with "buffer de metrics nulo"; keeps the previous error
 * text on success. */
ENGINE_API bool engine_last_metrics(Engine* engine, OpMetrics* out);

/* The last error text, or null. Owned by the engine. */
ENGINE_API const char* engine_last_error(Engine* engine);

/* Writes one BK3D mesh file per material of the current grid into dir (created with its parents),
 * named prefix (letters, digits, '_' and '-' kept, others '_'; empty gives "brakmor_preview") + "_mat" +
 * the id in three digits + ".bk3d". An untouched layer stack gets exact boxes; any other grid is cropped
 * to its occupied box, reduced so no side exceeds max(max_dim, 8) and greedy-meshed. Copies the manifest
 * [{"material_id":1,"obj_path":"..."}] into manifest_buf, cut to manifest_len - 1 bytes plus a NUL.
 * Fails with "path directorio de mallas inválido", "prefijo de mallas inválido",
 * "no hay grid para exportar mallas por material", "no se pudo crear directorio de preview " + dir +
 * ": " + cause, a mesh file's own text (of the lowest material whose file failed, whatever the
 * threads), and "buffer insuficiente para manifiesto de mallas" (null buffer or length 0). The files
 * are written beside their names and put in their places, in ascending id, only once all are written
 * and the manifest buffer is checked: a failed export leaves no new file. A failure before that leaves
 * the files that were there with their bytes; when one file cannot take its place (its name was made
 * a folder meanwhile, say), the new files that took a name no file had are removed again, but those
 * that replaced a file keep their new bytes. */
ENGINE_API bool engine_export_material_meshes(Engine* engine, const char* dir, const char* prefix,
                                              uint32_t max_dim, char* manifest_buf, uint32_t manifest_len);

/* Writes the middle Z slice of the current grid, enlarged twice, as an RGBA PNG, encoded before the
 * file is touched, so a failure keeps the previous image. Fails with
 * "path de salida inválido", "no hay grid para renderizar", "grid vacío",
 * "no se pudo guardar PNG: " + the writer's reason (e.g. "no se pudo guardar PNG: no se pudo crear el
 * archivo: no es un archivo regular", or "...: no tienes permiso para escribir " + png_path). */
ENGINE_API bool engine_render_preview_png(Engine* engine, const char* png_path);

/* The entry points that write a file the caller names (engine_save_recipe, engine_render_preview_png and
 * each mesh file of engine_export_material_meshes) refuse a name that exists as something other than a
 * regular file (a pipe, a socket, a device, a folder; a link is judged by what it names) with
 * "no es un archivo regular" after their own prefix, and leave it as it is. The name is walked as the
 * system walks it (each folder as it really is, a link's text read from the link's real folder, never
 * ".." taken away by text): a name the system cannot reach ("<dir>/missing/../x.kelm", "<doc>/.") fails
 * with the system's text (e.g. "No such file or directory", "Not a directory"), and a loop of links too
 * (e.g. "Too many levels of symbolic links"). A file this user may not write (the system is asked, and
 * one without write bits is refused as Windows refuses it) is refused with "no tienes permiso para
 * escribir " + the name given, and kept. Each writes the new file under a staged name no one can guess
 * beside the file the name finally names and renames it over that one: a link stays and its target takes
 * the new bytes; a link to a missing name creates that name; a name that leads elsewhere by the time of
 * the rename is refused with "el nombre lleva ahora a otro archivo: " + the name given. A failed write
 * leaves no staged file. On POSIX a replaced file's copy is created readable and writable by its user
 * alone and has, before its first byte, the replaced file's owner (where the process may give it),
 * group, mode without its set-id bits and ACL (the group's bits and the ACL go where the group cannot be
 * given); a new file is created as the system creates one in that folder (0666 under the umask or the
 * folder's default ACL). */

/* The program's limits on a project document; the host holds its properties and settings to the same
 * ones. engine_load_recipe refuses a document with a value outside them before any work, and the
 * creates and the operations refuse the same values. The largest grid is the one of the host's finest
 * resolution. ENGINE_DOC_SECTION_MM_MAX bounds sand-core half-extents and bevel sides (a tall layer stack
 * can be thicker than that; the operations then reach only part of it). */
#define ENGINE_DOC_WIDTH_MM_MIN 1.0
#define ENGINE_DOC_WIDTH_MM_MAX 2000.0
#define ENGINE_DOC_LENGTH_MM_MIN 1.0
#define ENGINE_DOC_LENGTH_MM_MAX 5000.0
/* As many layers as a full matrix has cells: the longest text of that many layers (about 6 MB) leaves
 * most of ENGINE_DOC_FILE_BYTES_MAX to the operations, and the interface reads it whole. */
#define ENGINE_DOC_LAYERS_MAX 65536u
#define ENGINE_DOC_LAYER_THICKNESS_MM_MAX 20.0
#define ENGINE_DOC_CELL_THICKNESS_MM_MIN 0.1
#define ENGINE_DOC_CELL_THICKNESS_MM_MAX 50.0
/* Also bounds a stack's cells to ENGINE_DOC_MATRIX_SIDE_MAX squared, matrix or not. */
#define ENGINE_DOC_MATRIX_SIDE_MAX 256u
#define ENGINE_DOC_TWIST_TURNS_MAX 50.0
#define ENGINE_DOC_SECTION_MM_MAX 20000.0
#define ENGINE_DOC_GRID_NX_MAX 512u
#define ENGINE_DOC_GRID_NY_MAX 640u
#define ENGINE_DOC_GRID_NZ_MAX 2048u
/* The largest document file, in bytes: the host opens no larger text file either. */
#define ENGINE_DOC_FILE_BYTES_MAX 33554432u

/* Replaces the base stack and the whole history with the ones rebuilt from a project document: the
 * stack is voxelized again and every operation replayed; the steps get state ids 1..n and the cursor
 * stands on the last. Fails with "path de entrada inválido", "error leyendo recipe: " + cause (the
 * system's text; "no es un archivo regular" for a path that is not a regular file;
 * "documento demasiado grande: más de 33554432 bytes" for a file larger than ENGINE_DOC_FILE_BYTES_MAX,
 * which is not read, nor read past that size when it grows meanwhile; "stream did not contain valid
 * UTF-8" for bytes that are not UTF-8) and "recipe inválida: " + the reader's message with
 * its position (in English, as "missing field `nz` at line 3 column 5"), the field outside the limits
 * above, "el documento tendría 33554610 bytes al guardarse, más de 33554432" (a compact document whose
 * text as engine_save_recipe writes it would be larger than ENGINE_DOC_FILE_BYTES_MAX), or how much
 * more memory than the process can take now (what the machine has available, within its control
 * group's and address-space limits) the rebuilt history would need. A failed load leaves the engine
 * as it was. */
ENGINE_API bool engine_load_recipe(Engine* engine, const char* path);

/* Writes the project document of the current step (the base stack and the operations before the
 * cursor) through a temporary file beside the file path finally names, flushed to disk and renamed
 * over it, so a failed save leaves any previous file intact. Fails with "path de salida inválido",
 * "no hay stack base para guardar" and "error guardando recipe: " + the system's text ("no es un
 * archivo regular" for a name that is not a regular file, which is left as it is; "no tienes permiso
 * para escribir " + path for a file this user may not write, which is kept). The document of
 * every step the engine holds is within ENGINE_DOC_FILE_BYTES_MAX, since the creates, the operations
 * and engine_load_recipe keep it so; a larger one would be refused with "documento demasiado grande:
 * más de 33554432 bytes", with no file written. Changes nothing in the engine. */
ENGINE_API bool engine_save_recipe(Engine* engine, const char* path);

/* The text engine_save_recipe would write, for a caller that writes the file itself: writes its length
 * in bytes into *text_len and, when text_len_cap is greater than that length, copies the text and a NUL
 * into text_buf (else copies nothing). Fails with "salida nula para recipe" (null text_len) and
 * "no hay stack base para guardar" (and, as engine_save_recipe, never for its size). Changes nothing
 * in the engine. */
ENGINE_API bool engine_recipe_text(Engine* engine, char* text_buf, uint64_t text_len_cap, uint64_t* text_len);

#ifdef __cplusplus
}
#endif

#endif
