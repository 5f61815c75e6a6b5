#include "api/engine_state.h"
#include "engine_fixture.h"
#include "mesh/bk3d_files.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace brakmor;
using namespace brakmor::test;

TEST(MeshExport, FailuresAndManifestBuffer) {
    TempDir dir;
    EnginePtr e(engine_new());
    char buf[64];
    const std::string folder = dir.path().string();
    EXPECT_FALSE(engine_export_material_meshes(e.get(), nullptr, "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "path directorio de mallas inválido");
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "\xff", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "prefijo de mallas inválido");
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()), "no hay grid para exportar mallas por material");

    install_grid(e.get(), filled_grid(2, 2, 2, 1.0, 1.0, 1.0, 4));
    const std::string file = dir.file("plain");
    write_bytes(file, "x");
    EXPECT_FALSE(engine_export_material_meshes(e.get(), file.c_str(), "p", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()).rfind("no se pudo crear directorio de preview " + file + ": ", 0), 0u)
        << last_error(e.get());
    // The cause comes after what the engine was doing.
    const std::string blocked = dir.file("blocked_mat004.bk3d");
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "blocked", 64, buf, 64));
    EXPECT_EQ(last_error(e.get()),
              "no se pudo crear BK3D material 4 en " + blocked + ": no es un archivo regular");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine_export_material_meshes(e.get(), folder.c_str(), "nobuf", 64, nullptr, 64));
    EXPECT_EQ(last_error(e.get()), "buffer insuficiente para manifiesto de mallas");
    EXPECT_TRUE(std::filesystem::exists(dir.file("nobuf_mat004.bk3d")));
    buf[0] = 'x';
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 1));
    EXPECT_EQ(buf[0], '\0');
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 11));
    EXPECT_STREQ(buf, "[{\"materia");

    install_grid(e.get(), VoxelGrid(3, 3, 3, 1.0, 1.0, 1.0));
    EXPECT_TRUE(engine_export_material_meshes(e.get(), folder.c_str(), "p", 64, buf, 64));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buf, "[]");
}
