// Every step that makes a grid asks for its memory first, against a reading the test gives.
#include "api/engine_state.h"
#include "engine_fixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace brakmor::test;

namespace {

constexpr uint64_t road_fixed = 48ull << 20;

// A 16 x 12 x 20 stack; the twist's per-row table is 8 bytes a row.
constexpr uint64_t small_grid = 16 * 12 * 20;

struct StepCase {
    const char* name;
    std::function<bool(Engine*)> step;
    // What the step needs: its new grids, tables and the road after (a quarter grid and a fixed part).
    uint64_t need;
};

const std::vector<StepCase>& step_cases() {
    const uint64_t big = 32 * 24 * 40;
    static const std::vector<StepCase> cases = {
        {"create", [](Engine* e) { return create_matrix(e); },
         small_grid + 4 * 5 + small_grid / 4 + road_fixed},
        {"twist", [](Engine* e) { return engine_apply_twist(e, 1.0, 16, 12, 20); },
         small_grid + 8 * 12 + small_grid / 4 + road_fixed},
        {"sand core", [](Engine* e) { return engine_apply_sand_core(e, 5.0, 5.0, 16, 12, 20); },
         small_grid + small_grid / 4 + road_fixed},
        {"bevel", [](Engine* e) { return engine_apply_bevel(e, 0, 1.0, 1.0, 16, 12, 20); },
         small_grid + small_grid / 4 + road_fixed},
        // At another resolution the source is resampled first: two grids of the new size.
        {"twist at another resolution", [](Engine* e) { return engine_apply_twist(e, 1.0, 32, 24, 40); },
         2 * big + 8 * 24 + big / 4 + road_fixed},
        {"bevel at another resolution",
         [](Engine* e) { return engine_apply_bevel(e, 1, 1.0, 1.0, 32, 24, 40); },
         2 * big + big / 4 + road_fixed},
    };
    return cases;
}

struct Held {
    uint32_t cursor = 0, count = 0;
    uint64_t id = 0;
    OpMetrics metrics{};
};

Held held(Engine* e) {
    Held h;
    EXPECT_TRUE(engine_history_cursor(e, &h.cursor, &h.count));
    h.id = state_id(e);
    h.metrics = metrics(e);
    return h;
}

// A short history the steps are tried on, the storage of released grids not kept.
EnginePtr engine_with_history(uint64_t& headroom) {
    EnginePtr e(engine_new());
    e->prepare_storage = false;
    e->memory_headroom = [&headroom] { return headroom; };
    EXPECT_TRUE(create_matrix(e.get()));
    EXPECT_TRUE(engine_apply_twist(e.get(), 0.5, 16, 12, 20));
    EXPECT_TRUE(engine_undo(e.get()));
    return e;
}

} // namespace

// One byte short, the step is refused with what it needs and what is free, and nothing it held
// changes: history, cursor, redo step, metrics. Exactly enough, it runs.
TEST(StepMemory, AStepIsRefusedBeforeItRunsWhenItsMemoryIsNotFree) {
    for (const StepCase& c : step_cases()) {
        uint64_t headroom = UINT64_MAX;
        EnginePtr e = engine_with_history(headroom);
        const Held before = held(e.get());
        headroom = c.need - 1;
        EXPECT_FALSE(c.step(e.get())) << c.name;
        EXPECT_EQ(last_error(e.get()),
                  "no hay memoria suficiente para otro paso a esta resolución: necesita unos " +
                      std::to_string((c.need + 500'000) / 1'000'000) + " MB y hay " +
                      std::to_string((c.need - 1 + 500'000) / 1'000'000) +
                      " MB libres; guarda el proyecto o elige una resolución más baja")
            << c.name;
        const Held after = held(e.get());
        EXPECT_EQ(after.cursor, before.cursor) << c.name;
        EXPECT_EQ(after.count, before.count) << c.name;
        EXPECT_EQ(after.id, before.id) << c.name;
        EXPECT_EQ(std::memcmp(&after.metrics, &before.metrics, sizeof(OpMetrics)), 0) << c.name;
        EXPECT_TRUE(engine_redo(e.get())) << c.name;
        EXPECT_TRUE(engine_undo(e.get())) << c.name;

        headroom = c.need;
        EXPECT_TRUE(c.step(e.get())) << c.name << ": " << last_error(e.get());
    }
}

// The text names gigabytes where the step needs them, and a machine with no reading at all never
// refuses.
TEST(StepMemory, TheRefusalNamesWhatTheStepNeedsAndWhatIsFree) {
    uint64_t headroom = 400'000'000;
    EnginePtr e = engine_with_history(headroom);
    EXPECT_FALSE(engine_apply_twist(e.get(), 1.0, 512, 640, 2048));
    EXPECT_EQ(last_error(e.get()),
              "no hay memoria suficiente para otro paso a esta resolución: necesita unos "
              "1.6 GB y hay 400 MB libres; guarda el proyecto o elige una resolución más baja");
    headroom = UINT64_MAX;
    EXPECT_TRUE(engine_apply_twist(e.get(), 1.0, 16, 12, 20));
}

// The storage of a released grid is what the next step of its size takes, so it counts as free; the
// storage made ready for the next step is made only when that step could run in it.
TEST(StepMemory, KeptStorageCountsForTheStepThatTakesIt) {
    const uint32_t nx = 128, ny = 128, nz = 128; // large enough for its storage to be kept
    const uint64_t grid = uint64_t{nx} * ny * nz;
    const uint64_t road = grid / 4 + road_fixed;
    uint64_t headroom = UINT64_MAX;
    EnginePtr e(engine_new());
    e->memory_headroom = [&headroom] { return headroom; };
    ASSERT_TRUE(create_matrix(e.get(), nx, ny, nz));
    e->end_grid_preparation();
    ASSERT_EQ(e->grid_pool->kept(), 1u); // made ready for the next step
    headroom = road + 8 * ny;
    EXPECT_TRUE(engine_apply_twist(e.get(), 1.0, nx, ny, nz)) << last_error(e.get());
    // No room for another grid: nothing is made ready, and the next step is refused.
    e->end_grid_preparation();
    EXPECT_EQ(e->grid_pool->kept(), 0u);
    EXPECT_FALSE(engine_apply_twist(e.get(), 1.0, nx, ny, nz));
    headroom = grid + road + 8 * ny;
    EXPECT_TRUE(engine_apply_twist(e.get(), 1.0, nx, ny, nz)) << last_error(e.get());
}
