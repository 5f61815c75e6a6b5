/*
 * Exercises the engine's C entry points through the fixture helpers, checking return values, exact
 * error texts, metrics and history. The tests cover null handles and outputs, a new engine's empty
 * state and stack-creation refusals. They also cover state ids across create, step, undo and redo,
 * the order in which step arguments are checked, and the twist log lines. The rest covers
 * dimensions, GPU info on a machine without a GPU, how error texts are kept or cleared, and
 * statistics that follow the current step. The refusal tables share one engine per test and rely
 * on each refusal leaving it unchanged.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace brakmor::test;

namespace {

// Infinity and quiet NaN are fed into numeric arguments to test the finiteness checks.
const double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Each case holds a label for failure output, a call on the shared engine and the exact error text
// expected after it.
struct FailureCase {
    const char* name;
    std::function<bool(Engine*)> call;
    const char* text;
};

// Runs the cases in order on one engine, and each must return false and leave exactly its text. If
// a case changed the state, the errors of later cases could differ.
void expect_failures(Engine* e, const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
        EXPECT_FALSE(c.call(e)) << c.name;
        EXPECT_EQ(last_error(e), c.text) << c.name;
    }
}

} // namespace

// A null handle must be accepted everywhere: calls return false, the error getter returns null,
// and freeing it is allowed.
TEST(CInterface, NullHandleDoesNothing) {
    EXPECT_FALSE(engine_undo(nullptr));
    EXPECT_FALSE(engine_apply_twist(nullptr, 1, 1, 1, 1));
    EXPECT_EQ(engine_last_error(nullptr), nullptr);
    EXPECT_FALSE(engine_gpu_enabled(nullptr));
    OpMetrics m;
    EXPECT_FALSE(engine_last_metrics(nullptr, &m));
    engine_free(nullptr);
}

// Cursor and count start at 9, so seeing zeros proves the getter writes its outputs.
TEST(CInterface, NewEngineHasNoState) {
    EnginePtr e(engine_new());
    uint32_t cur = 9, count = 9;
    EXPECT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
    const OpMetrics m = metrics(e.get());
    const OpMetrics zero{};
    // The metrics of a new engine must match a value-initialized OpMetrics byte for byte.
    EXPECT_EQ(std::memcmp(&m, &zero, sizeof m), 0);

    uint64_t id;
    double a, b, c;
    uint32_t x, y, z;
    // Each reader and step has its own no-state text. Twist with zero counts and bevel with axis 7
    // still get the no-stack text, so the stack check comes before argument checks.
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

// The engine has no state, yet each null output pointer gets its pointer text rather than the
// no-state text, so pointer checks run first.
TEST(CInterface, NullOutputPointersAreTestedBeforeTheState) {
    EnginePtr e(engine_new());
    double a;
    uint32_t x;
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

// Only the argument named in each label is bad. The sum case uses two finite thicknesses whose
// total overflows to infinity, so it reaches the total-height check.
TEST(CInterface, CreateStackRefusals) {
    EnginePtr e(engine_new());
    const double t[3] = {1.0, 2.0, 3.0};
    const uint8_t ids[3] = {0, 2, 3};
    auto layers = [&](double w, double l, uint32_t n, const double* th, const uint8_t* m, uint32_t nx) {
        return [=](Engine* h) { return engine_create_stack_layers(h, w, l, n, th, m, nx, 4, 4); };
    };
    const char* custom = "parámetros inválidos para crear stack custom";
    const char* matrix = "parámetros inválidos para crear stack matricial";
    const uint8_t cells[4] = {1, 2, 3, 4};
    auto grid = [&](double w, double l, uint32_t cols, uint32_t rows, double cell, const uint8_t* c,
                    uint32_t nz) {
        return [=](Engine* h) { return engine_create_stack_matrix(h, w, l, cols, rows, cell, c, 4, 4, nz); };
    };
    const double zero_t[2] = {1.0, 0.0}, neg_t[2] = {-1.0, 1.0}, nan_t[2] = {nan_value, 1.0},
                 inf_t[2] = {inf, 1.0};
    const double huge_t[2] = {1.7e308, 1.7e308};
    expect_failures(e.get(),
                    {
                        {"null ids", layers(10, 10, 3, t, nullptr, 4), custom},
                        {"null thicknesses", layers(10, 10, 3, nullptr, ids, 4), custom},
                        {"zero length", layers(10, 0, 3, t, ids, 4), custom},
                        {"NaN width", layers(nan_value, 10, 3, t, ids, 4), custom},
                        {"infinite length", layers(10, inf, 3, t, ids, 4), custom},
                        {"one layer", layers(10, 10, 1, t, ids, 4), custom},
                        {"zero nx", layers(10, 10, 3, t, ids, 0), custom},
                        {"zero thickness", layers(10, 10, 2, zero_t, ids, 4), "espesor de capa inválido"},
                        {"negative thickness", layers(10, 10, 2, neg_t, ids, 4), "espesor de capa inválido"},
                        {"NaN thickness", layers(10, 10, 2, nan_t, ids, 4), "espesor de capa inválido"},
                        {"infinite thickness", layers(10, 10, 2, inf_t, ids, 4), "espesor de capa inválido"},
                        {"sum overflows", layers(10, 10, 2, huge_t, ids, 4), "altura total inválida"},
                        {"one column", grid(10, 10, 1, 4, 1.0, cells, 4), matrix},
                        {"zero cell thickness", grid(10, 10, 2, 2, 0.0, cells, 4), matrix},
                        {"NaN cell thickness", grid(10, 10, 2, 2, nan_value, cells, 4), matrix},
                        {"null cells", grid(10, 10, 2, 2, 1.0, nullptr, 4), matrix},
                        {"zero nz", grid(10, 10, 2, 2, 1.0, cells, 0), matrix},
                        {"infinite width", grid(inf, 10, 2, 2, 1.0, cells, 4), matrix},
                    });
    // No refused creation may add a history entry.
    uint32_t cur, count;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(count, 0u);
}

TEST(CInterface, CreateLayersRecordsTheMeanThicknessAndMetrics) {
    EnginePtr e(engine_new());
    const double t[3] = {1.0, 2.0, 3.0};
    const uint8_t ids[3] = {0, 2, 3};
    ASSERT_TRUE(engine_create_stack_layers(e.get(), 30, 50, 3, t, ids, 6, 12, 10));
    // The recipe is read directly from the engine state.
    const auto& recipe = *e->base_recipe;
    // The recorded thickness is the mean of 1, 2 and 3, and the height check below is their sum,
    // 6.
    EXPECT_DOUBLE_EQ(recipe.layer_thickness_mm, 2.0);
    ASSERT_EQ(recipe.layer_defs.size(), 3u);
    EXPECT_EQ(recipe.layer_defs[0].material_id, 1);
    EXPECT_EQ(recipe.layers, 3u);
    EXPECT_EQ(recipe.matrix_cols, 0u);
    const OpMetrics m = metrics(e.get());
    EXPECT_EQ(m.op_code, 1u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 6u);
    EXPECT_EQ(m.ny, 12u);
    EXPECT_EQ(m.nz, 10u);
    // 6 * 12 * 10 = 720.
    EXPECT_EQ(m.voxel_count, 720u);
    EXPECT_EQ(m.op_ms, m.total_ms);
    EXPECT_EQ(m.preview_ms, 0.0);
    double w, h, l;
    ASSERT_TRUE(engine_current_dimensions_mm(e.get(), &w, &h, &l));
    EXPECT_DOUBLE_EQ(h, 6.0);
    double vol, fill;
    ASSERT_TRUE(engine_material_volume(e.get(), &vol, &fill));
    EXPECT_DOUBLE_EQ(fill, 1.0);
    EXPECT_DOUBLE_EQ(vol, 50.0 * 6.0 * 30.0);
}

// State ids keep rising across creates, steps and undo branches and are never reused. A new create
// replaces the history with a single entry.
TEST(CInterface, StateIdsAndHistory) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    EXPECT_EQ(state_id(e.get()), 1u);
    ASSERT_TRUE(create_matrix(e.get()));
    // The second create gets id 2 and leaves one history entry with the cursor on it.
    EXPECT_EQ(state_id(e.get()), 2u);
    uint32_t cur, count;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(count, 1u);

    // create (3), twist (4), twist (5), undo (4), bevel (6): the redo step 5 is gone.
    ASSERT_TRUE(create_matrix(e.get()));
    ASSERT_TRUE(engine_apply_twist(e.get(), 1.0, 16, 12, 20));
    ASSERT_TRUE(engine_apply_twist(e.get(), 2.0, 16, 12, 20));
    EXPECT_EQ(state_id(e.get()), 5u);
    ASSERT_TRUE(engine_undo(e.get()));
    EXPECT_EQ(state_id(e.get()), 4u);
    ASSERT_TRUE(engine_apply_bevel(e.get(), 0, 1.0, 3.0, 16, 12, 20));
    EXPECT_EQ(state_id(e.get()), 6u);
    // The bevel after undo dropped state 5 from the history, and the bevel took id 6 rather than
    // reusing 5.
    EXPECT_EQ(e->history.state_ids(), (std::vector<uint64_t>{3, 4, 6}));
    // ops has one entry per step after the base, so three states hold two ops.
    ASSERT_EQ(e->history.ops().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<brakmor::TwistOp>(e->history.ops()[0]));
    EXPECT_TRUE(std::holds_alternative<brakmor::BevelOp>(e->history.ops()[1]));
    EXPECT_FALSE(engine_redo(e.get()));
    EXPECT_EQ(last_error(e.get()), "no hay pasos para rehacer");
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    // Cursor 2 of 3 means the last state is current.
    EXPECT_EQ(cur, 2u);
    EXPECT_EQ(count, 3u);
}

TEST(CInterface, UndoAndRedoMetrics) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get(), 8, 6, 10));
    // A lone base has nothing to undo, and the failed undo leaves the creation metrics, op code 1.
    EXPECT_FALSE(engine_undo(e.get()));
    EXPECT_EQ(metrics(e.get()).op_code, 1u);
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0, 0.0, 16, 12, 20)); // another resolution: resampled
    OpMetrics m = metrics(e.get());
    EXPECT_EQ(m.op_code, 3u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 16u);
    // 16 * 12 * 20 = 3840 voxels at the new resolution.
    EXPECT_EQ(m.voxel_count, 16u * 12u * 20u);
    EXPECT_GE(m.total_ms, m.op_ms);
    // Preview time is set by hand to show that undo keeps it while resetting the other timings.
    e->last_metrics.preview_ms = 7.5;
    ASSERT_TRUE(engine_undo(e.get()));
    m = metrics(e.get());
    // Undo reports op code 4 with zero op and total time, and describes the restored grid: 8 * 6 *
    // 10 = 480 voxels.
    EXPECT_EQ(m.op_code, 4u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 8u);
    EXPECT_EQ(m.voxel_count, 480u);
    EXPECT_EQ(m.op_ms, 0.0);
    EXPECT_EQ(m.total_ms, 0.0);
    EXPECT_EQ(m.preview_ms, 7.5);
    ASSERT_TRUE(engine_redo(e.get()));
    m = metrics(e.get());
    // Redo reports op code 6 and the resolution of the redone state.
    EXPECT_EQ(m.op_code, 6u);
    EXPECT_EQ(m.nx, 16u);
}

// Step arguments are checked in a fixed order: resolution, then axis or finiteness, then ranges.
// No refusal changes the metrics or the state id.
TEST(CInterface, OperationChecksInOrder) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    const OpMetrics before = metrics(e.get());
    const char* range = "bisel inválido: espesores fuera de rango";
    expect_failures(
        e.get(),
        {
            {"resolution before axis", [](Engine* h) { return engine_apply_bevel(h, 2, 1, 1, 0, 4, 4); },
             "resolución inválida"},
            {"axis", [](Engine* h) { return engine_apply_bevel(h, 2, 1, 1, 4, 4, 4); },
             "bisel inválido: eje debe ser X(0) o Y(1)"},
            {"tiny negative", [](Engine* h) { return engine_apply_bevel(h, 0, -1e-300, 1, 4, 4, 4); }, range},
            {"infinite", [](Engine* h) { return engine_apply_bevel(h, 1, 1, inf, 4, 4, 4); }, range},
            {"NaN", [](Engine* h) { return engine_apply_bevel(h, 1, nan_value, 1, 4, 4, 4); }, range},
            {"twist zero", [](Engine* h) { return engine_apply_twist(h, 1, 4, 0, 4); },
             "resolución inválida"},
            {"twist NaN", [](Engine* h) { return engine_apply_twist(h, nan_value, 4, 4, 4); },
             "twist inválido: vueltas no finitas"},
            {"sand zero", [](Engine* h) { return engine_apply_sand_core(h, 1, 1, 4, 4, 0); },
             "resolución inválida"},
            {"sand infinite", [](Engine* h) { return engine_apply_sand_core(h, -inf, 1, 4, 4, 4); },
             "sand core inválido: medidas no finitas"},
        });
    const OpMetrics after = metrics(e.get());
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(state_id(e.get()), 1u);
    // -0.0 compares equal to zero and is accepted, and the successful step clears the last error.
    EXPECT_TRUE(engine_apply_bevel(e.get(), 0, -0.0, 1.0, 4, 4, 4));
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}

TEST(CInterface, TwistWritesTheSectionAndModeLines) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    testing::internal::CaptureStderr();
    // Zero turns still run the twist and log.
    ASSERT_TRUE(engine_apply_twist(e.get(), 0.0, 16, 12, 20));
    const std::string err = testing::internal::GetCapturedStderr();
    // The ratio is the width over the height: 40 / 6 = 6.667.
    const std::string section =
        "[Native] twistSection applyTwist middleZ widthMm=40.00 heightMm=6.00 ratio=6.667 "
        "filled=192\n";
    ASSERT_GE(err.size(), 2 * section.size());
    // The section line is printed twice before anything else.
    EXPECT_EQ(err.substr(0, 2 * section.size()), section + section);
    // Searching back from the end of both section lines finds the mode line starting exactly
    // there, so nothing comes between them.
    EXPECT_EQ(err.rfind("[GPU] twist execution mode=CPU opMs=", 2 * section.size()), 2 * section.size());
    EXPECT_NE(err.find(" totalMs="), std::string::npos);
    EXPECT_EQ(err.back(), '\n');
}

TEST(CInterface, DimensionsAndOccupiedBox) {
    EnginePtr e(engine_new());
    const uint8_t cells[4] = {1, 1, 1, 1};
    // A width of 0.0004 comes back as 0.001. The height is 2 rows times the 1.0 cell thickness.
    ASSERT_TRUE(engine_create_stack_matrix(e.get(), 0.0004, 10, 2, 2, 1.0, cells, 4, 4, 4));
    double w, h, l;
    ASSERT_TRUE(engine_current_dimensions_mm(e.get(), &w, &h, &l));
    EXPECT_EQ(w, 0.001);
    EXPECT_EQ(h, 2.0);
    EXPECT_EQ(l, 10.0);

    ASSERT_TRUE(create_matrix(e.get(), 16, 12, 20));
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0, 1.0, 16, 12, 20));
    ASSERT_TRUE(engine_occupied_dimensions_mm(e.get(), &w, &h, &l));
    // The core leaves 4 occupied columns of 40 / 16 = 2.5 mm and 4 occupied rows of 6 / 12 = 0.5
    // mm, over the full 80 mm length.
    EXPECT_DOUBLE_EQ(w, 4 * 2.5);
    EXPECT_DOUBLE_EQ(h, 4 * 0.5);
    EXPECT_DOUBLE_EQ(l, 80.0);
    // A bevel to nothing empties the bar: the occupied box is then the whole grid.
    ASSERT_TRUE(engine_apply_bevel(e.get(), 1, 0.0, 0.0, 16, 12, 20));
    double vol, fill;
    ASSERT_TRUE(engine_material_volume(e.get(), &vol, &fill));
    EXPECT_EQ(fill, 0.0);
    ASSERT_TRUE(engine_occupied_dimensions_mm(e.get(), &w, &h, &l));
    // With no material left, the occupied width is the full 40 mm.
    EXPECT_DOUBLE_EQ(w, 40.0);
}

TEST(CInterface, GpuInfoWithoutGpu) {
    EnginePtr e(engine_new());
    EXPECT_FALSE(engine_gpu_enabled(e.get()));
    uint8_t available = 7;
    char backend[128], adapter[256];
    // On a machine without a GPU, available is 0 and the texts are the CPU backend and the
    // no-adapter text.
    ASSERT_TRUE(engine_gpu_info(e.get(), &available, backend, sizeof backend, adapter, sizeof adapter));
    EXPECT_EQ(available, 0);
    EXPECT_STREQ(backend, "CPU");
    EXPECT_STREQ(adapter, "Sin GPU compatible");

    char one[1] = {'x'};
    // Texts are cut to fit their buffer with a terminator: size 1 gives an empty string and size 4
    // gives three characters.
    ASSERT_TRUE(engine_gpu_info(e.get(), &available, one, 1, adapter, 4));
    EXPECT_EQ(one[0], '\0');
    EXPECT_STREQ(adapter, "Sin");

    available = 7;
    std::memset(adapter, 'x', sizeof adapter);
    // With no backend buffer the call fails, but the adapter text is still written while available
    // stays 7.
    EXPECT_FALSE(engine_gpu_info(e.get(), &available, nullptr, 0, adapter, sizeof adapter));
    EXPECT_EQ(last_error(e.get()), "buffers inválidos para info GPU");
    EXPECT_STREQ(adapter, "Sin GPU compatible");
    EXPECT_EQ(available, 7);
    EXPECT_FALSE(engine_gpu_info(e.get(), &available, backend, 8, nullptr, 8));
    EXPECT_EQ(last_error(e.get()), "buffers inválidos para info GPU");
    // A null status output has its own text, separate from the buffer one.
    EXPECT_FALSE(engine_gpu_info(e.get(), nullptr, backend, 8, adapter, 8));
    EXPECT_EQ(last_error(e.get()), "salida nula para estado GPU");

    // Enabling the GPU is refused without one, while disabling succeeds and clears the error.
    EXPECT_FALSE(engine_set_gpu_enabled(e.get(), true));
    EXPECT_EQ(last_error(e.get()), "no hay GPU disponible para cómputo voxel");
    EXPECT_FALSE(engine_gpu_enabled(e.get()));
    EXPECT_TRUE(engine_set_gpu_enabled(e.get(), false));
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}

TEST(CInterface, ErrorTextsKeepTheirLengthAndSurviveTheMetricsGetter) {
    EnginePtr e(engine_new());
    // The embedded NUL is replaced by a space, so the text keeps all three characters.
    e->set_error_formatted("causa: ", std::string_view("a\0b", 3));
    EXPECT_EQ(last_error(e.get()), "causa: a b");

    EXPECT_FALSE(engine_undo(e.get()));
    OpMetrics m;
    // The metrics getter succeeds without clearing the undo error, but the cursor getter clears
    // it.
    EXPECT_TRUE(engine_last_metrics(e.get(), &m));
    EXPECT_EQ(last_error(e.get()), "no hay pasos para deshacer");
    uint32_t cur, count;
    EXPECT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}

TEST(CInterface, GridTooLargeForMemoryIsRefused) {
    EnginePtr e(engine_new());
    // About 6.4e28 voxels are refused with a memory text, and a valid create works right after.
    ASSERT_FALSE(create_matrix(e.get(), 4000000000u, 4000000000u, 4000000000u));
    EXPECT_NE(last_error(e.get()).find("memoria insuficiente"), std::string::npos);
    ASSERT_TRUE(create_matrix(e.get()));
    // A twist at 2^20 per axis is refused the same way, leaving history and metrics on the base
    // state.
    EXPECT_FALSE(engine_apply_twist(e.get(), 1.0, 1u << 20, 1u << 20, 1u << 20));
    EXPECT_NE(last_error(e.get()).find("memoria insuficiente"), std::string::npos);
    uint32_t cur, count;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(metrics(e.get()).op_code, 1u);
}

// Volume, fill and occupied box are read from the current step, so they follow undo, redo and a
// new create.
TEST(CInterface, StatisticsFollowTheCurrentStepThroughUndoAndRedo) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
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
    // The occupied width of 10 out of 40 goes with a fill of 0.25.
    EXPECT_DOUBLE_EQ(fill(), 0.25);
    EXPECT_DOUBLE_EQ(occupied_width(), 10.0);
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
