/*
 * Creates a layered stack whose first export takes a seed-layer fast path, one box per run of
 * same-material layers, then checks that after a twist and its undo the same state goes through
 * the general mesher.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "mesh/bk3d_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace brakmor;
using namespace brakmor::test;

TEST(MeshExport, SeedLayerBoxesThenGeneralPathAfterAnOperation) {
    TempDir dir;
    EnginePtr e(engine_new());
    const double t[5] = {1.0, 2.0, 1.0, 1.5, 0.5};
    // Layers 3 and 4 are adjacent and both material 1, so they form one box; material 2's layers 2
    // and 5 stay apart.
    const uint8_t m[5] = {1, 2, 1, 1, 2};
    ASSERT_TRUE(engine_create_stack_layers(e.get(), 20.0, 40.0, 5, t, m, 8, 24, 10));
    // A max_dim of 2 is logged as maxDim 8.
    const Export fast = export_meshes(e.get(), dir.path().string(), "seed", 2);
    ASSERT_TRUE(fast.ok) << fast.manifest;
    EXPECT_NE(fast.log.find("[Native] meshExportMat grid 8x24x10 maxDim 8 mats 2 downsampleMs 0.0 exportMs "),
              std::string::npos);
    // Four boxes of 12 triangle faces give 48 faces and 144 vertices; downsampleMs is 0.0 on this
    // path.
    EXPECT_NE(fast.log.find(" faces 48 verts 144 fastPath seed-layers\n"), std::string::npos);

    const Bk3dFile one = read_bk3d(dir.file("seed_mat001.bk3d"));
    expect_well_formed(one);
    ASSERT_EQ(one.vertex_count, 72u); // the first layer, and layers 3 and 4 together
    // Stack height 6: layer 1 spans [-3, -2], layers 3-4 span [0, 2.5].
    auto box_y = [&](size_t box) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t v = box * 36; v < box * 36 + 36; ++v) {
            lo = std::min(lo, one.vertices[v].p[1]);
            hi = std::max(hi, one.vertices[v].p[1]);
        }
        return std::array<float, 2>{lo, hi};
    };
    EXPECT_EQ(box_y(0), (std::array<float, 2>{-3.0f, -2.0f}));
    EXPECT_EQ(box_y(1), (std::array<float, 2>{0.0f, 2.5f}));
    // ±10 in X and ±20 in Z are half the 20 and 40 passed at creation.
    EXPECT_EQ(one.lo, (std::array<float, 3>{-10.0f, -3.0f, -20.0f}));
    EXPECT_EQ(one.hi, (std::array<float, 3>{10.0f, 2.5f, 20.0f}));
    // First quad of a box is +X: (A, y0, Z0), (A, y1, Z0), (A, y1, Z1).
    EXPECT_EQ(one.vertices[0].p, (std::array<float, 3>{10.0f, -3.0f, -20.0f}));
    EXPECT_EQ(one.vertices[1].p, (std::array<float, 3>{10.0f, -2.0f, -20.0f}));
    EXPECT_EQ(one.vertices[0].n, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    expect_well_formed(read_bk3d(dir.file("seed_mat002.bk3d")));

    // A twist by 0.0 and its undo return to the stack state, yet the next export leaves the fast
    // path and logs the general path's twistSection line.
    ASSERT_TRUE(engine_apply_twist(e.get(), 0.0, 8, 24, 10));
    ASSERT_TRUE(engine_undo(e.get()));
    const Export general = export_meshes(e.get(), dir.path().string(), "seed", 2);
    ASSERT_TRUE(general.ok);
    EXPECT_EQ(general.log.find("fastPath"), std::string::npos);
    EXPECT_NE(general.log.find("[Native] twistSection mesh"), std::string::npos);
}
