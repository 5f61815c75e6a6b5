/*
 * Exports small hand-built grids and reads the BK3D files back to check the mesher: one voxel
 * yields six quads in a fixed axis order, and a run of one material merges into single quads while
 * faces between two materials are dropped. Grids go straight into the engine's history, and the
 * export's stderr log is checked next to the manifest.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "mesh/bk3d_files.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace brakmor;
using namespace brakmor::test;

TEST(MeshExport, SingleVoxelGivesSixOrderedQuads) {
    TempDir dir;
    EnginePtr e(engine_new());
    // A single cell of material 5 measuring 2 x 3 x 4; the bounds checked below are these sizes
    // halved around the origin.
    install_grid(e.get(), filled_grid(1, 1, 1, 2.0, 3.0, 4.0, 5));
    const Export out = export_meshes(e.get(), dir.path().string(), "one", 300);
    ASSERT_TRUE(out.ok) << out.manifest;
    const std::string path = dir.file("one_mat005.bk3d");
    EXPECT_EQ(out.manifest, "[{\"material_id\":5,\"obj_path\":\"" + path + "\"}]");
    EXPECT_NE(out.log.find("[Native] meshExportMat grid 1x1x1 maxDim 300 mats 1 downsampleMs "),
              std::string::npos);
    // Each quad is logged as two triangle faces: 6 x 2 = 12 faces and 12 x 3 = 36 vertices.
    EXPECT_NE(out.log.find(" faces 12 verts 36\n"), std::string::npos);

    const Bk3dFile f = read_bk3d(path);
    expect_well_formed(f);
    ASSERT_EQ(f.vertex_count, 36u);
    EXPECT_EQ(f.lo, (std::array<float, 3>{-1.0f, -1.5f, -2.0f}));
    EXPECT_EQ(f.hi, (std::array<float, 3>{1.0f, 1.5f, 2.0f}));
    // Quads come in the order -X, +X, -Y, +Y, -Z, +Z, each as six vertices sharing one normal.
    const std::array<float, 3> normals[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                             {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (int q = 0; q < 6; ++q)
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ(f.vertices[q * 6 + v].n, normals[q]) << "quad " << q;
    // The -X quad lies on plane 0, the +X quad on plane 1.
    EXPECT_EQ(f.vertices[0].p[0], -1.0f);
    EXPECT_EQ(f.vertices[6].p[0], 1.0f);
}

TEST(MeshExport, GreedyMergeAndMaterialBoundaries) {
    TempDir dir;
    EnginePtr e(engine_new());
    // A 4 x 1 x 1 row of one material merges into one quad per side; two neighbours of different
    // materials share no face.
    VoxelGrid g(6, 1, 1, 6.0, 1.0, 1.0);
    for (uint32_t x = 0; x < 4; ++x)
        g.at(x, 0, 0) = 1;
    g.at(4, 0, 0) = 2;
    install_grid(e.get(), std::move(g));
    ASSERT_TRUE(export_meshes(e.get(), dir.path().string(), "row", 64).ok);
    const Bk3dFile row = read_bk3d(dir.file("row_mat001.bk3d"));
    expect_well_formed(row);
    EXPECT_EQ(row.vertex_count, 5u * 6); // the +X end touches material 2
    // Material 2 at x = 4 likewise loses its -X face to material 1 and keeps five quads, its +X
    // side facing the empty cell at x = 5.
    const Bk3dFile single = read_bk3d(dir.file("row_mat002.bk3d"));
    expect_well_formed(single);
    EXPECT_EQ(single.vertex_count, 5u * 6);
}
