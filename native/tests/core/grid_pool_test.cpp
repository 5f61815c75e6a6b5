#include "api/engine_state.h"
#include "core/grid_pool.h"
#include "core/resample.h"
#include "core/storage_preparation.h"
#include "engine_fixture.h"
#include "kernels/mask_kernels.h"
#include "kernels/twist.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

using namespace brakmor;
using namespace brakmor::test;

namespace {

// 2.5 MiB (4 MiB mapped): large enough to be mapped, so the pool keeps it.
constexpr uint32_t nx = 256, ny = 128, nz = 80;

VoxelGrid mapped_grid(uint32_t depth = nz) {
    return VoxelGrid::for_overwrite(nx, ny, depth, 40, 10, 100);
}

} // namespace

TEST(GridPool, ReleasedSnapshotStorageServesTheNextGridOfItsSize) {
    const auto pool = std::make_shared<GridPool>();
    Snapshot snapshot = make_snapshot(mapped_grid(), pool);
    const uint8_t* bytes = snapshot->data();
    EXPECT_EQ(pool->kept(), 0u);
    Snapshot also_held = snapshot;
    snapshot.reset();
    EXPECT_EQ(pool->kept(), 0u) << "still reachable";
    also_held.reset();
    EXPECT_EQ(pool->kept(), 1u);

    const VoxelGrid reused = VoxelGrid::for_overwrite(nx, ny, nz, 1, 1, 1, pool.get());
    EXPECT_EQ(reused.data(), bytes);
    EXPECT_EQ(pool->kept(), 0u);
}

// What the pool keeps plus the grids of an operation stays within two grids: it keeps two at most,
// and a size it does not hold frees what it keeps before mapping more. Small grids are not kept.
TEST(GridPool, KeepsTwoGridsAndFreesThemForAnotherSize) {
    const auto pool = std::make_shared<GridPool>();
    for (int i = 0; i < 3; ++i)
        make_snapshot(mapped_grid(), pool).reset();
    EXPECT_EQ(pool->kept(), GridPool::capacity);
    make_snapshot(VoxelGrid(4, 4, 4, 1, 1, 1), pool).reset();
    EXPECT_EQ(pool->kept(), GridPool::capacity);

    const VoxelGrid other = VoxelGrid::for_overwrite(nx, ny, 2 * nz, 1, 1, 1, pool.get());
    EXPECT_EQ(pool->kept(), 0u);
    EXPECT_NE(other.data(), nullptr);
}

TEST(GridPool, ReusedStorageIsZeroedWhenAZeroFilledGridAsksForIt) {
    const auto pool = std::make_shared<GridPool>();
    VoxelGrid dirty = mapped_grid();
    std::fill(dirty.voxels().begin(), dirty.voxels().end(), uint8_t{5});
    pool->give_back(std::move(dirty).take_storage());
    const VoxelGrid copy = filled_grid(nx, ny, nz, 1, 1, 1, 3).clone(pool.get());
    EXPECT_TRUE(std::all_of(copy.voxels().begin(), copy.voxels().end(), [](uint8_t b) { return b == 3; }));
}

// A snapshot does not keep its pool alive; once the pool is gone its storage is unmapped, not kept.
TEST(GridPool, SnapshotOutlivingThePoolIsFreed) {
    auto pool = std::make_shared<GridPool>();
    const std::weak_ptr<GridPool> watched = pool;
    Snapshot snapshot = make_snapshot(filled_grid(nx, ny, nz, 40, 10, 100, 6), pool);
    pool.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(snapshot->at(nx - 1, ny - 1, nz - 1), 6);
    void* const first_page = const_cast<uint8_t*>(snapshot->data());
    snapshot.reset(); // nothing to hand back to
#if defined(__linux__)
    unsigned char resident = 0;
    errno = 0;
    EXPECT_EQ(mincore(first_page, 4096, &resident), -1);
    EXPECT_EQ(errno, ENOMEM) << "the grid's pages are still mapped";
#endif
}

// Operations on an engine whose pool hands them storage that still holds an earlier step's bytes give
// the same bytes as the kernels on fresh memory.
TEST(GridPool, OperationsOnReusedStorageGiveTheSameBytes) {
    EnginePtr engine(engine_new());
    Engine* e = engine.get();
    ASSERT_TRUE(create_matrix(e, nx, ny, nz));
    ASSERT_TRUE(engine_apply_twist(e, 3.0, nx, ny, nz));
    ASSERT_TRUE(engine_undo(e));
    ASSERT_TRUE(engine_apply_sand_core(e, 12.0, 2.0, nx, ny, nz)); // drops the twist
    EXPECT_EQ(e->grid_pool->kept(), 1u);
    ASSERT_TRUE(engine_undo(e));
    ASSERT_TRUE(engine_apply_bevel(e, 0, 1.0, 4.0, nx, ny, nz)); // written over the twist's bytes
    EXPECT_EQ(e->grid_pool->kept(), 1u);                         // and the sand core kept instead
    const VoxelGrid base = e->history.snapshots()[0]->clone();
    EXPECT_TRUE(same_voxels(*e->history.current(), bevel_cpu(base, 0, 1.0, 4.0)));

    ASSERT_TRUE(create_matrix(e, nx, ny, nz)); // the old history goes to the pool
    EXPECT_EQ(e->grid_pool->kept(), GridPool::capacity);
    ASSERT_TRUE(create_matrix(e, nx, ny, nz));
    EXPECT_TRUE(same_voxels(*e->history.current(), base));
    ASSERT_TRUE(engine_apply_twist(e, 3.0, nx, ny - 8, nz)); // resampled: another size
    EXPECT_TRUE(same_voxels(*e->history.current(), twist_cpu(resample_grid(base, nx, ny - 8, nz), 3.0)));
}
