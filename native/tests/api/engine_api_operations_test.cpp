/*
 * Tests the engine's C entry points for operations. The tests check how each create and each
 * operation numbers its state and fills the history, and how undo and redo move the cursor and
 * report metrics. They also check the order in which argument checks turn away bad input while
 * leaving the engine as it was. The last test checks the lines a twist writes to standard error.
 * Each test owns one engine through EnginePtr and drives it only through the entry points and the
 * fixture helpers.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brakmor::test;

TEST(CInterface, StateIdsAndHistory) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    // The id counter belongs to the engine, so a second create gets id 2, yet it leaves a history
    // of one step with its cursor at index 0.
    EXPECT_EQ(state_id(e.get()), 1u);
    ASSERT_TRUE(create_matrix(e.get()));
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
    // The history keeps the base (3), the first twist (4) and the bevel (6), so one op is held for
    // each step after the base.
    EXPECT_EQ(e->history.state_ids(), (std::vector<uint64_t>{3, 4, 6}));
    ASSERT_EQ(e->history.ops().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<brakmor::TwistOp>(e->history.ops()[0]));
    EXPECT_TRUE(std::holds_alternative<brakmor::BevelOp>(e->history.ops()[1]));
    // The bevel cut off the redo tail, so redo fails and sets this error text.
    EXPECT_FALSE(engine_redo(e.get()));
    EXPECT_EQ(last_error(e.get()), "no hay pasos para rehacer");
    // The cursor is the index of the current step: the bevel at 2 of 3 steps.
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(cur, 2u);
    EXPECT_EQ(count, 3u);
}

TEST(CInterface, UndoAndRedoMetrics) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get(), 8, 6, 10));
    // Undo on a history of one step fails and leaves the create's metrics (op_code 1) as they
    // were.
    EXPECT_FALSE(engine_undo(e.get()));
    EXPECT_EQ(metrics(e.get()).op_code, 1u);
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0, 0.0, 16, 12, 20)); // another resolution: resampled
    OpMetrics m = metrics(e.get());
    EXPECT_EQ(m.op_code, 3u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 16u);
    // The voxel count follows the grid the operation asked for, 16 x 12 x 20 = 3840, and not the 8
    // x 6 x 10 of the create.
    EXPECT_EQ(m.voxel_count, 16u * 12u * 20u);
    EXPECT_GE(m.total_ms, m.op_ms);
    // preview_ms is set directly to show that undo keeps it while it resets op_ms and total_ms to
    // zero.
    e->last_metrics.preview_ms = 7.5;
    ASSERT_TRUE(engine_undo(e.get()));
    m = metrics(e.get());
    // Undo reports its own op_code and the grid of the restored step: 8 x 6 x 10 = 480 voxels.
    EXPECT_EQ(m.op_code, 4u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 8u);
    EXPECT_EQ(m.voxel_count, 480u);
    EXPECT_EQ(m.op_ms, 0.0);
    EXPECT_EQ(m.total_ms, 0.0);
    EXPECT_EQ(m.preview_ms, 7.5);
    ASSERT_TRUE(engine_redo(e.get()));
    m = metrics(e.get());
    EXPECT_EQ(m.op_code, 6u);
    EXPECT_EQ(m.nx, 16u);
}

TEST(CInterface, OperationChecksInOrder) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    // These metrics are compared byte for byte after every failing call, to show that no rejected
    // call writes metrics.
    const OpMetrics before = metrics(e.get());
    const char* range = "bisel inválido: espesores fuera de rango";
    // Each case pairs a failing call with the error it must leave. A resolution of 0 is reported
    // before axis 2. -1e-300 counts as negative, and infinity and NaN fall under the range
    // message.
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
    // None of the rejected calls added a step.
    EXPECT_EQ(state_id(e.get()), 1u);
    // Negative zero compares equal to zero, so unlike -1e-300 it passes, and the success clears
    // the last error to null.
    EXPECT_TRUE(engine_apply_bevel(e.get(), 0, -0.0, 1.0, 4, 4, 4));
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}

TEST(CInterface, TwistWritesTheSectionAndModeLines) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine_apply_twist(e.get(), 0.0, 16, 12, 20));
    const std::string err = testing::internal::GetCapturedStderr();
    // The ratio is widthMm / heightMm: 40 / 6 = 6.667.
    const std::string section =
        "[Native] twistSection applyTwist middleZ widthMm=40.00 heightMm=6.00 ratio=6.667 "
        "filled=192\n";
    ASSERT_GE(err.size(), 2 * section.size());
    EXPECT_EQ(err.substr(0, 2 * section.size()), section + section);
    // rfind from position 2 * section.size() returns that position only if the mode line starts
    // right after the two section lines.
    EXPECT_EQ(err.rfind("[GPU] twist execution mode=CPU opMs=", 2 * section.size()), 2 * section.size());
    EXPECT_NE(err.find(" totalMs="), std::string::npos);
    EXPECT_EQ(err.back(), '\n');
}
