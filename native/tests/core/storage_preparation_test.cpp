#include "api/engine_state.h"
#include "core/grid_pool.h"
#include "core/resample.h"
#include "core/storage_preparation.h"
#include "engine_fixture.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// 2.5 MiB (4 MiB mapped): large enough to be mapped, so the pool keeps it.
constexpr uint32_t nx = 256, ny = 128, nz = 80;

} // namespace

TEST(StoragePreparation, LeavesOneTouchedStorageOfTheSizeInThePool) {
    const auto pool = std::make_shared<GridPool>();
    const size_t bytes = size_t{nx} * ny * nz;
    {
        StoragePreparation preparation(pool);
        preparation.start(bytes);
        preparation.finish();
        EXPECT_EQ(pool->kept(), 1u);
        EXPECT_TRUE(pool->keeps(GridStorage::mapped_length(bytes)));
        preparation.start(bytes); // kept already: nothing more is mapped
        preparation.finish();
        EXPECT_EQ(pool->kept(), 1u);
        preparation.start(4096); // too small to be kept
        preparation.start(bytes * 2);
    } // joined on the way out, the storage of the last size kept instead of the first
    EXPECT_EQ(pool->kept(), 1u);
    EXPECT_TRUE(pool->keeps(GridStorage::mapped_length(bytes * 2)));
    const VoxelGrid grid = VoxelGrid::for_overwrite(nx, ny, 2 * nz, 1, 1, 1, pool.get());
    EXPECT_EQ(pool->kept(), 0u);
}

// Create, twist, sand and bevel with no undo between: every step finds a grid's storage ready in the
// pool, never more than the pool holds, and the bytes are those of the kernels on fresh memory.
TEST(StoragePreparation, ForwardSessionFindsStorageReadyAndKeepsItsBytes) {
    for (const bool prepared : {true, false}) {
        EnginePtr engine(engine_new());
        Engine* e = engine.get();
        e->prepare_storage = prepared;
        ASSERT_TRUE(create_matrix(e, nx, ny, nz));
        e->end_grid_preparation();
        EXPECT_EQ(e->grid_pool->kept(), prepared ? 1u : 0u);
        ASSERT_TRUE(engine_apply_twist(e, 2.0, nx, ny, nz));
        ASSERT_TRUE(engine_apply_sand_core(e, 12.0, 2.0, nx, ny, nz));
        ASSERT_TRUE(engine_apply_bevel(e, 0, 1.0, 4.0, nx, ny, nz));
        e->end_grid_preparation();
        EXPECT_EQ(e->grid_pool->kept(), prepared ? 1u : 0u);
        const VoxelGrid base = e->history.snapshots()[0]->clone();
        const VoxelGrid expected = bevel_cpu(sand_core_cpu(twist_cpu(base, 2.0), 12.0, 2.0), 0, 1.0, 4.0);
        EXPECT_TRUE(same_voxels(*e->history.current(), expected)) << "prepared " << prepared;
    }
}
