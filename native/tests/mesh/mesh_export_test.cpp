/*
 * Exports hand-built and patterned grids through engine_export_material_meshes and checks the
 * manifest's order and file names, files for materials with no visible faces, crop and downsample
 * dims in the log, and identical bytes whether the export runs on one thread or many.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "mesh/bk3d_files.h"
#include "mesh/mesh_export.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <array>
#include <cstring>
#include <filesystem>

using namespace brakmor;
using namespace brakmor::test;

TEST(MeshExport, ManifestOrderEnclosedMaterialAndNames) {
    TempDir dir;
    EnginePtr e(engine_new());
    // Material 12 fills a 3 x 3 x 3 block whose centre is material 3; material 1 stands apart.
    VoxelGrid g(6, 3, 3, 6.0, 3.0, 3.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                g.at(x, y, z) = 12;
    g.at(1, 1, 1) = 3;
    g.at(5, 0, 0) = 1;
    install_grid(e.get(), std::move(g));
    // The nested folders do not exist yet; the export has to create them.
    const std::string folder = dir.file("nested/meshes");
    // A prefix with a space, a slash and a two-byte UTF-8 sequence comes out as a_b__-1 in the
    // file names.
    const Export out = export_meshes(e.get(), folder, "a b/\xc3\xa9-1", 8);
    ASSERT_TRUE(out.ok) << out.manifest;
    const std::string base = folder + "/a_b__-1_mat";
    // Entries are listed by ascending material id, 1, 3, 12, with full paths.
    EXPECT_EQ(out.manifest, "[{\"material_id\":1,\"obj_path\":\"" + base +
                                "001.bk3d\"},{\"material_id\":3,\"obj_path\":\"" + base +
                                "003.bk3d\"},{\"material_id\":12,\"obj_path\":\"" + base + "012.bk3d\"}]");
    const Bk3dFile enclosed = read_bk3d(base + "003.bk3d");
    expect_well_formed(enclosed);
    // Material 3 is fully enclosed by 12: it is still listed and gets a 36-byte header-only file
    // with zero vertices and zeroed bounds.
    EXPECT_EQ(enclosed.vertex_count, 0u);
    EXPECT_EQ(enclosed.size, 36u);
    EXPECT_EQ(enclosed.lo, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(enclosed.hi, (std::array<float, 3>{0, 0, 0}));
    // 12 keeps only its outer cube as six merged quads; its faces against the centre cell of
    // material 3 are not written.
    EXPECT_EQ(read_bk3d(base + "012.bk3d").vertex_count, 6u * 6);

    // An empty prefix falls back to brakmor_preview.
    ASSERT_TRUE(export_meshes(e.get(), folder, "", 8).ok);
    EXPECT_TRUE(std::filesystem::exists(folder + "/brakmor_preview_mat001.bk3d"));
}

// Rows long enough to be read 32 bytes at a time, with ids on both sides of 16 and in the last bytes of
// a row: every material of every slice is listed, whether or not it touches empty space.
TEST(MeshExport, ManifestListsEveryMaterialOfWideRows) {
    struct Voxel {
        uint32_t x, y, z;
        uint8_t id;
    };
    const Voxel voxels[] = {{0, 0, 0, 8},    {33, 1, 0, 15}, {5, 0, 1, 16},
                            {39, 1, 1, 255}, {39, 0, 2, 7},  {20, 1, 2, 128}};
    VoxelGrid g(40, 2, 3, 40.0, 2.0, 3.0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t x = 0; x < 40; ++x)
            g.at(x, 1, z) = 4; // the upper row is filled, so some ids are enclosed along it
    // Written after the fill, so (33,1,0), (39,1,1) and (20,1,2) replace material 4 in the upper
    // row, while the others sit in the empty lower row.
    for (const Voxel& v : voxels)
        g.at(v.x, v.y, v.z) = v.id;
    TempDir dir;
    EnginePtr e(engine_new());
    install_grid(e.get(), std::move(g));
    const Export out = export_meshes(e.get(), dir.path().string(), "w", 64);
    ASSERT_TRUE(out.ok) << out.manifest;
    std::string ids;
    for (size_t at = out.manifest.find("\"material_id\":"); at != std::string::npos;
         at = out.manifest.find("\"material_id\":", at + 1))
        ids += out.manifest.substr(at + 14, out.manifest.find(',', at) - at - 14) + " ";
    // Ascending, with 4 listed once though it fills every upper row.
    EXPECT_EQ(ids, "4 7 8 15 16 128 255 ");
}

TEST(MeshExport, CropAndDownsampleDims) {
    TempDir dir;
    EnginePtr e(engine_new());
    // The memset writes 100 consecutive x cells from x = 3, so the block spans x 3..102, y 1..40,
    // z 2..301 inside empty margins that the export crops away.
    VoxelGrid g(104, 44, 303, 104.0, 44.0, 303.0);
    for (uint32_t z = 2; z < 302; ++z)
        for (uint32_t y = 1; y < 41; ++y)
            std::memset(g.data() + g.index(3, y, z), 2, 100);
    install_grid(e.get(), std::move(g));
    const Export small = export_meshes(e.get(), dir.path().string(), "crop", 64);
    ASSERT_TRUE(small.ok);
    // With maxDim 64 the 100 x 40 x 300 crop is logged as 50 x 40 x 60.
    EXPECT_NE(small.log.find("grid 50x40x60 maxDim 64 mats 1"), std::string::npos) << small.log;
    const Bk3dFile box = read_bk3d(dir.file("crop_mat002.bk3d"));
    EXPECT_EQ(box.vertex_count, 36u);
    // Bounds stay at the full block's half-sizes, 100 / 2, 40 / 2 and 300 / 2, despite
    // downsampling.
    EXPECT_EQ(box.lo, (std::array<float, 3>{-50.0f, -20.0f, -150.0f}));

    const Export full = export_meshes(e.get(), dir.path().string(), "crop", 300);
    EXPECT_NE(full.log.find("grid 100x40x300 maxDim 300"), std::string::npos) << full.log;
    // A max_dim of 0 is logged as maxDim 8.
    const Export eight = export_meshes(e.get(), dir.path().string(), "crop", 0);
    EXPECT_NE(eight.log.find("maxDim 8"), std::string::npos);
}

TEST(MeshExport, SameBytesWithOneThreadOrMany) {
    TempDir dir;
    EnginePtr e(engine_new());
    install_grid(e.get(), patterned_grid(37, 29, 70, 37.0, 29.0, 70.0));
    ASSERT_TRUE(export_meshes(e.get(), dir.file("many"), "p", 300).ok);
    {
        // Scoped so only the second export runs on one thread; the first used the default
        // parallelism.
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_TRUE(export_meshes(e.get(), dir.file("one"), "p", 300).ok);
    }
    for (int id = 1; id <= 8; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "p_mat%03d.bk3d", id);
        const std::string a = read_bytes(dir.file("many/") + name);
        // Larger than the 36-byte header, so each of the eight materials has geometry.
        EXPECT_GT(a.size(), 36u) << name;
        EXPECT_EQ(a, read_bytes(dir.file("one/") + name)) << name;
        expect_well_formed(read_bk3d(dir.file("one/") + name));
    }
}
