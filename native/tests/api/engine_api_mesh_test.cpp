#include "api/engine_state.h"
#include "engine_fixture.h"
#include "full_disk.h"
#include "mesh/bk3d_files.h"
#include "open_file_limit.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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
    EXPECT_FALSE(std::filesystem::exists(dir.file("nobuf_mat004.bk3d")));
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

// The names in a folder, each with the bytes of a short file, the size of a longer one, or "<folder>".
std::map<std::string, std::string> folder_contents(const TempDir& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string bytes = entry.is_directory() ? "<folder>" : read_bytes(entry.path().string());
        out[entry.path().filename().string()] =
            bytes.size() <= 16 ? bytes : "<" + std::to_string(bytes.size()) + " bytes>";
    }
    return out;
}

// Materials 1 to 8, each but 3 a single voxel; 3 a checkerboard of 28,800 voxels, whose file of about
// 25 MB is still being written long after the others.
VoxelGrid grid_with_a_large_third_material() {
    VoxelGrid g(40, 40, 40, 40.0, 40.0, 40.0);
    for (uint32_t z = 0; z < 36; ++z)
        for (uint32_t y = 0; y < 40; ++y)
            for (uint32_t x = 0; x < 40; ++x)
                if ((x + y + z) % 2 == 0)
                    g.at(x, y, z) = 3;
    const uint8_t others[] = {1, 2, 4, 5, 6, 7, 8};
    for (uint32_t i = 0; i < std::size(others); ++i)
        g.at(2 + 4 * i, 20, 38) = others[i];
    return g;
}

// An export refused on one material's file, on either road and with one thread or many: no new file
// stays, the files that were there keep their bytes, and the failure named is the lowest material's.
// The files of the other materials once stayed written, which ones and the failure named depending on
// the threads. On the greedy road material 3 fails last: material 7's name is taken by a folder, and
// 3's file passes the file size limit only after megabytes of it are written, so an export that named
// the first failure to happen would name 7's.
TEST(MeshExport, AFailedExportLeavesNoNewFile) {
    struct Road {
        const char* name;
        std::function<bool(Engine*)> make;
        bool third_too_large; // else its name is taken by a folder
    };
    const std::vector<Road> roads = {
        {"greedy meshes",
         [](Engine* e) {
             install_grid(e, grid_with_a_large_third_material());
             return true;
         },
         true},
        {"seed layers",
         [](Engine* e) {
             const double thicknesses[8] = {1, 1, 1, 1, 1, 1, 1, 1};
             const uint8_t ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             return engine_create_stack_layers(e, 10, 20, 8, thicknesses, ids, 6, 8, 6);
         },
         false},
    };
    for (const Road& road : roads) {
        for (const int threads : {1, 8}) {
            tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            const std::string label = std::string(road.name) + ", " + std::to_string(threads) + " threads";
            TempDir dir;
            EnginePtr e(engine_new());
            ASSERT_TRUE(road.make(e.get())) << label << ": " << last_error(e.get());
            if (!road.third_too_large)
                std::filesystem::create_directory(dir.file("p_mat003.bk3d"));
            std::filesystem::create_directory(dir.file("p_mat007.bk3d"));
            write_bytes(dir.file("p_mat002.bk3d"), "kept");
            write_bytes(dir.file("p_mat008.bk3d"), "kept too");
            const auto before = folder_contents(dir);
            char manifest[1024];
            testing::internal::CaptureStderr();
            {
                const FullDisk size_limit(16u << 20);
                ASSERT_TRUE(size_limit.set());
                EXPECT_FALSE(engine_export_material_meshes(e.get(), dir.path().c_str(), "p", 64, manifest,
                                                           sizeof manifest))
                    << label;
            }
            testing::internal::GetCapturedStderr();
            const std::string failure =
                road.third_too_large ? "error escribiendo quad BK3D: " + std::string(std::strerror(EFBIG))
                                     : "no se pudo crear BK3D material 3 en " + dir.file("p_mat003.bk3d") +
                                           ": no es un archivo regular";
            EXPECT_EQ(last_error(e.get()), failure) << label;
            EXPECT_EQ(folder_contents(dir), before) << label;
        }
    }
}

// Under a low limit on open files, an export of every material id on either road writes all its
// files: it holds a few descriptors whatever the count of materials. Each staged file once held its
// folder open until the whole export was committed.
TEST(MeshExport, EveryMaterialIsWrittenUnderALowOpenFileLimit) {
    struct Road {
        const char* name;
        std::function<bool(Engine*)> make;
    };
    const std::vector<Road> roads = {
        {"greedy meshes",
         [](Engine* e) {
             VoxelGrid g(255, 1, 1, 255.0, 1.0, 1.0);
             for (uint32_t x = 0; x < 255; ++x)
                 g.at(x, 0, 0) = static_cast<uint8_t>(x + 1);
             install_grid(e, std::move(g));
             return true;
         }},
        {"seed layers",
         [](Engine* e) {
             std::vector<double> thicknesses(255, 1.0);
             std::vector<uint8_t> ids(255);
             for (size_t k = 0; k < ids.size(); ++k)
                 ids[k] = static_cast<uint8_t>(k + 1);
             return engine_create_stack_layers(e, 10, 20, 255, thicknesses.data(), ids.data(), 2, 255, 2);
         }},
    };
    for (const Road& road : roads) {
        TempDir dir;
        EnginePtr e(engine_new());
        ASSERT_TRUE(road.make(e.get())) << road.name << ": " << last_error(e.get());
        std::vector<char> manifest(64 * 1024);
        bool ok = false;
        {
            const OpenFileLimit limit(100);
            ASSERT_TRUE(limit.set()) << std::strerror(errno);
            testing::internal::CaptureStderr();
            ok = engine_export_material_meshes(e.get(), dir.path().c_str(), "p", 300, manifest.data(),
                                               static_cast<uint32_t>(manifest.size()));
            testing::internal::GetCapturedStderr();
        }
        ASSERT_TRUE(ok) << road.name << ": " << last_error(e.get());
        EXPECT_EQ(folder_contents(dir).size(), 255u) << road.name;
        EXPECT_TRUE(std::filesystem::exists(dir.file("p_mat255.bk3d"))) << road.name;
    }
}
