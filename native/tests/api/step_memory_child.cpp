// Steps an engine on until it refuses one, each step followed by the road the window takes after it
// (the meshes and the preview image), then checks the history and saves it. Run by the tests inside a
// memory control group: killed, it says nothing.
// Arguments: a folder for its files, nx, ny, nz. Output: "steps <n>", "refused: <text>", "saved".
#include "brakmor_engine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct EngineFree {
    void operator()(Engine* e) const { engine_free(e); }
};

std::string error_of(Engine* e) {
    const char* text = engine_last_error(e);
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const std::string dir = argv[1];
    const auto count = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)); };
    const uint32_t nx = count(2), ny = count(3), nz = count(4);
    std::unique_ptr<Engine, EngineFree> engine(engine_new());
    Engine* e = engine.get();
    std::vector<char> manifest(1 << 16);
    const std::string png = dir + "/preview.png";
    const auto road_after = [&] {
        return engine_export_material_meshes(e, dir.c_str(), "step", 303, manifest.data(),
                                             static_cast<uint32_t>(manifest.size())) &&
               engine_render_preview_png(e, png.c_str());
    };
    std::vector<uint8_t> cells(48);
    for (uint32_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(1 + (i * 5 + i / 6) % 6);
    bool ok = engine_create_stack_matrix(e, 40.0, 200.0, 6, 8, 1.5, cells.data(), nx, ny, nz);
    uint32_t steps = 0;
    for (; ok && steps < 400; ++steps) {
        if (!road_after()) {
            std::printf("road after step %u failed: %s\n", steps, error_of(e).c_str());
            return 6;
        }
        switch (steps % 3) {
        case 0:
            ok = engine_apply_twist(e, 1.0, nx, ny, nz);
            break;
        case 1:
            ok = engine_apply_sand_core(e, 6.0, 1.0, nx, ny, nz);
            break;
        default:
            ok = engine_apply_bevel(e, 0, 1.0, 0.5, nx, ny, nz);
            break;
        }
    }
    std::printf("steps %u\n", steps);
    if (ok)
        return 3; // never refused
    std::printf("refused: %s\n", error_of(e).c_str());
    uint32_t cursor = 0, held = 0;
    if (steps == 0 || !engine_history_cursor(e, &cursor, &held) || held != steps || cursor + 1 != held)
        return 4;
    if (!road_after() || !engine_save_recipe(e, (dir + "/doc.kelm").c_str())) {
        std::printf("after the refusal: %s\n", error_of(e).c_str());
        return 5;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}
