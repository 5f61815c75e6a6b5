// The entry points that write a file the caller names, on names that are not regular files.
#include "engine_fixture.h"
#include "file_nodes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace brakmor::test;

// Each writer on a pipe and on a socket: refused with its own prefix and the reading's words, and the
// node stays. A save once replaced the node with a regular file, and a mesh or preview once blocked
// on a pipe nobody read.
TEST(CInterface, WritersLeaveWhatIsNotAFileAlone) {
    using std::filesystem::file_type;
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    struct Writer {
        const char* name;
        const char* file;
        std::function<bool(const TempDir&)> write;
        std::function<std::string(const std::string& node)> prefix;
    };
    char manifest[512];
    const std::vector<Writer> writers = {
        {"document", "node.kelm",
         [&](const TempDir& dir) { return engine_save_recipe(e.get(), dir.file("node.kelm").c_str()); },
         [](const std::string&) { return "error guardando recipe: "; }},
        {"preview", "node.png",
         [&](const TempDir& dir) { return engine_render_preview_png(e.get(), dir.file("node.png").c_str()); },
         [](const std::string&) { return "no se pudo guardar PNG: no se pudo crear el archivo: "; }},
        {"mesh", "p_mat001.bk3d",
         [&](const TempDir& dir) {
             return engine_export_material_meshes(e.get(), dir.path().c_str(), "p", 64, manifest,
                                                  sizeof manifest);
         },
         [](const std::string& node) { return "no se pudo crear BK3D material 1 en " + node + ": "; }},
    };
    const std::vector<std::pair<std::function<void(const std::string&)>, file_type>> nodes = {
        {make_fifo, file_type::fifo},
        {make_socket_node, file_type::socket},
    };
    for (const Writer& writer : writers) {
        for (const auto& [make, type] : nodes) {
            TempDir dir;
            const std::string node = dir.file(writer.file);
            make(node);
            EXPECT_FALSE(writer.write(dir)) << writer.name;
            EXPECT_EQ(last_error(e.get()), writer.prefix(node) + "no es un archivo regular") << writer.name;
            EXPECT_EQ(std::filesystem::symlink_status(node).type(), type) << writer.name;
        }
    }
    EXPECT_EQ(state_id(e.get()), 1u);
}
