/*
 * Tests the engine's read-only C entry points and what they report. The tests cover what a new
 * engine reports before it has any state, and show that null output pointers are refused before
 * the missing state is. They check the current and occupied dimensions and the material volume of
 * a grid, and the GPU information and switch when no GPU can be used. The last test shows that
 * volume and occupied width follow the current step through undo, redo and a new create. Every
 * failure is checked by its exact error text through the fixture helpers.
 */
#include "api/engine_state.h"
#include "core/voxelize.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brakmor::test;

TEST(CInterface, NewEngineHasNoState) {
    EnginePtr e(engine_new());
    // The outputs start at 9 so that the test shows the call writes zeros and does not leave them
    // as they were.
    uint32_t cur = 9, count = 9;
    EXPECT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
    const OpMetrics m = metrics(e.get());
    // A new engine's metrics are all zero bytes.
    const OpMetrics zero{};
    EXPECT_EQ(std::memcmp(&m, &zero, sizeof m), 0);

    uint64_t id;
    double a, b, c;
    uint32_t x, y, z;
    // Even the bevel with axis 7 and the twist with zero resolution report the missing stack, so
    // for operations the state check comes before the argument checks.
    expect_failures(
        e.get(),
        {
            {"state id", [&](Engine* h) { return engine_state_id(h, &id); }, "no hay estado actual"},
            {"grid dims", [&](Engine* h) { return engine_grid_dims(h, &x, &y, &z); }, "no hay grid actual"},
            {"dims", [&](Engine* h) { return engine_current_dimensions_mm(h, &a, &b, &c); },
             "no hay estado actual para leer dimensiones"},
            {"volume", [&](Engine* h) { return engine_material_volume(h, &a, &b); },
             "no hay estado actual para leer volumen de material"},
            {"occupied", [&](Engine* h) { return engine_occupied_dimensions_mm(h, &a, &b, &c); },
             "no hay estado actual para leer dimensiones ocupadas"},
            {"undo", [](Engine* h) { return engine_undo(h); }, "no hay pasos para deshacer"},
            {"redo", [](Engine* h) { return engine_redo(h); }, "no hay pasos para rehacer"},
            {"twist", [](Engine* h) { return engine_apply_twist(h, 1, 0, 0, 0); }, "no hay stack cargado"},
            {"sand", [](Engine* h) { return engine_apply_sand_core(h, 1, 1, 4, 4, 4); },
             "no hay stack cargado"},
            {"bevel", [](Engine* h) { return engine_apply_bevel(h, 7, 1, 1, 4, 4, 4); },
             "no hay stack cargado"},
        });
}

TEST(CInterface, NullOutputPointersAreTestedBeforeTheState) {
    EnginePtr e(engine_new());
    double a;
    uint32_t x;
    // The engine is empty, yet every call names its null pointer, so pointer checks run first.
    expect_failures(
        e.get(),
        {
            {"cursor", [&](Engine* h) { return engine_history_cursor(h, &x, nullptr); },
             "punteros de salida nulos para cursor de historial"},
            {"state id", [](Engine* h) { return engine_state_id(h, nullptr); },
             "puntero de salida nulo para state id"},
            {"dims", [&](Engine* h) { return engine_current_dimensions_mm(h, &a, nullptr, &a); },
             "punteros de salida nulos para dimensiones actuales"},
            {"grid", [&](Engine* h) { return engine_grid_dims(h, nullptr, &x, &x); },
             "punteros nulos para dimensiones de grilla"},
            {"volume", [&](Engine* h) { return engine_material_volume(h, &a, nullptr); },
             "punteros de salida nulos para volumen de material actual"},
            {"occupied", [&](Engine* h) { return engine_occupied_dimensions_mm(h, nullptr, &a, &a); },
             "punteros de salida nulos para dimensiones ocupadas actuales"},
            {"metrics", [](Engine* h) { return engine_last_metrics(h, nullptr); }, "buffer de metrics nulo"},
        });
}

TEST(CInterface, DimensionsAndOccupiedBox) {
    EnginePtr e(engine_new());
    // The entry points refuse a stack this narrow, so the grid is made beside them.
    brakmor::StackRecipe narrow;
    // The width read back below is 0.001 mm and not the 0.0004 set here, while the height of 2.0
    // mm matches two rows of 1.0 mm cells.
    narrow.width_mm = 0.0004;
    narrow.length_mm = 10;
    narrow.matrix_cols = narrow.matrix_rows = 2;
    narrow.cell_thickness_mm = 1.0;
    narrow.cells.assign(4, 1);
    narrow.nx = narrow.ny = narrow.nz = 4;
    // The base is put in the history directly, with a snapshot from the engine's grid pool.
    e->history.set_base(brakmor::make_snapshot(brakmor::voxelize_stack(narrow), e->grid_pool));
    double w, h, l;
    ASSERT_TRUE(engine_current_dimensions_mm(e.get(), &w, &h, &l));
    EXPECT_EQ(w, 0.001);
    EXPECT_EQ(h, 2.0);
    EXPECT_EQ(l, 10.0);

    ASSERT_TRUE(create_matrix(e.get(), 16, 12, 20));
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0, 1.0, 16, 12, 20));
    ASSERT_TRUE(engine_occupied_dimensions_mm(e.get(), &w, &h, &l));
    // With 40 mm over 16 voxels, each voxel is 2.5 mm wide, so a core four voxels across is 10 mm.
    // The height is four voxels of 0.5 mm, and the length keeps the whole 80 mm.
    EXPECT_DOUBLE_EQ(w, 4 * 2.5);
    EXPECT_DOUBLE_EQ(h, 4 * 0.5);
    EXPECT_DOUBLE_EQ(l, 80.0);
    // A bevel to nothing empties the bar: the occupied box is then the whole grid.
    ASSERT_TRUE(engine_apply_bevel(e.get(), 1, 0.0, 0.0, 16, 12, 20));
    double vol, fill;
    ASSERT_TRUE(engine_material_volume(e.get(), &vol, &fill));
    // The bevel to zero thickness on both sides leaves no material.
    EXPECT_EQ(fill, 0.0);
    ASSERT_TRUE(engine_occupied_dimensions_mm(e.get(), &w, &h, &l));
    EXPECT_DOUBLE_EQ(w, 40.0);
}

TEST(CInterface, GpuInfoWithoutGpu) {
    EnginePtr e(engine_new());
    EXPECT_FALSE(engine_gpu_enabled(e.get()));
    // available starts at 7 so that the test shows the call writes it.
    uint8_t available = 7;
    char backend[128], adapter[256];
    ASSERT_TRUE(engine_gpu_info(e.get(), &available, backend, sizeof backend, adapter, sizeof adapter));
    EXPECT_EQ(available, 0);
    EXPECT_STREQ(backend, "CPU");
    EXPECT_STREQ(adapter, "Sin GPU compatible");

    // A one-byte backend buffer gets only the terminator, and a four-byte adapter buffer gets
    // "Sin" plus the terminator.
    char one[1] = {'x'};
    ASSERT_TRUE(engine_gpu_info(e.get(), &available, one, 1, adapter, 4));
    EXPECT_EQ(one[0], '\0');
    EXPECT_STREQ(adapter, "Sin");

    // A null backend buffer fails before anything is written: the adapter text and the 7 both
    // stay.
    available = 7;
    std::memset(adapter, 'x', sizeof adapter);
    EXPECT_FALSE(engine_gpu_info(e.get(), &available, nullptr, 0, adapter, sizeof adapter));
    EXPECT_EQ(last_error(e.get()), "buffers inválidos para info GPU");
    EXPECT_STREQ(adapter, "Sin GPU compatible");
    EXPECT_EQ(available, 7);
    EXPECT_FALSE(engine_gpu_info(e.get(), &available, backend, 8, nullptr, 8));
    EXPECT_EQ(last_error(e.get()), "buffers inválidos para info GPU");
    EXPECT_FALSE(engine_gpu_info(e.get(), nullptr, backend, 8, adapter, 8));
    EXPECT_EQ(last_error(e.get()), "salida nula para estado GPU");

    // Enabling fails when no GPU is available, while disabling always succeeds and clears the last
    // error.
    EXPECT_FALSE(engine_set_gpu_enabled(e.get(), true));
    EXPECT_EQ(last_error(e.get()), "no hay GPU disponible para cómputo voxel");
    EXPECT_FALSE(engine_gpu_enabled(e.get()));
    EXPECT_TRUE(engine_set_gpu_enabled(e.get(), false));
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}

TEST(CInterface, StatisticsFollowTheCurrentStepThroughUndoAndRedo) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    // The outputs start at -1 so that a value the call never wrote would show.
    auto fill = [&] {
        double vol = -1, f = -1;
        EXPECT_TRUE(engine_material_volume(e.get(), &vol, &f));
        return f;
    };
    auto occupied_width = [&] {
        double w = -1, h, l;
        EXPECT_TRUE(engine_occupied_dimensions_mm(e.get(), &w, &h, &l));
        return w;
    };
    EXPECT_EQ(fill(), 1.0);
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0, 0.0, 16, 12, 20));
    // A sand core of 5.0 and 0.0 leaves a fill of 0.25 and an occupied width of 10 of the 40 mm.
    EXPECT_DOUBLE_EQ(fill(), 0.25);
    EXPECT_DOUBLE_EQ(occupied_width(), 10.0);
    // Undo brings back the full bar's statistics, and redo brings back those of the sand core.
    ASSERT_TRUE(engine_undo(e.get()));
    EXPECT_EQ(fill(), 1.0);
    EXPECT_DOUBLE_EQ(occupied_width(), 40.0);
    ASSERT_TRUE(engine_redo(e.get()));
    EXPECT_DOUBLE_EQ(occupied_width(), 10.0);
    EXPECT_DOUBLE_EQ(fill(), 0.25);
    ASSERT_TRUE(create_matrix(e.get())); // a new base at the same counts
    EXPECT_EQ(fill(), 1.0);
    EXPECT_DOUBLE_EQ(occupied_width(), 40.0);
}
