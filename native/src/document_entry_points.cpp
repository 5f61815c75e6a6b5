// Project documents and mesh export are not part of this build yet.
#include "c_boundary.h"

using namespace brakmor;

static bool not_available(Engine* engine, const char* what) {
    return guarded_call(engine, [&](Engine& e) {
        e.set_error_formatted(what, ": función no disponible en esta versión del motor");
        return false;
    });
}

extern "C" {

bool engine_export_material_meshes(Engine* engine, const char*, const char*, uint32_t, char*, uint32_t) {
    return not_available(engine, "exportación de mallas");
}

bool engine_load_recipe(Engine* engine, const char*) {
    return not_available(engine, "carga de recipe");
}

bool engine_save_recipe(Engine* engine, const char*) {
    return not_available(engine, "guardado de recipe");
}

} // extern "C"
