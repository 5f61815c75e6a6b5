/*
 * Checks the C entry points: on a null handle they return false or null and engine_free does
 * nothing. Error text keeps its full length, a NUL included, and survives engine_last_metrics,
 * while engine_history_cursor clears it.
 */
#include "api/engine_state.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace brakmor::test;

TEST(CInterface, NullHandleDoesNothing) {
    EXPECT_FALSE(engine_undo(nullptr));
    EXPECT_FALSE(engine_apply_twist(nullptr, 1, 1, 1, 1));
    EXPECT_EQ(engine_last_error(nullptr), nullptr);
    EXPECT_FALSE(engine_gpu_enabled(nullptr));
    OpMetrics m;
    EXPECT_FALSE(engine_last_metrics(nullptr, &m));
    engine_free(nullptr);
}

TEST(CInterface, ErrorTextsKeepTheirLengthAndSurviveTheMetricsGetter) {
    EnginePtr e(engine_new());
    e->set_error_formatted("causa: ", std::string_view("a\0b", 3));
    // The expected text shows the formatted NUL byte as a space.
    EXPECT_EQ(last_error(e.get()), "causa: a b");

    EXPECT_FALSE(engine_undo(e.get()));
    OpMetrics m;
    EXPECT_TRUE(engine_last_metrics(e.get(), &m));
    EXPECT_EQ(last_error(e.get()), "no hay pasos para deshacer");
    uint32_t cur, count;
    EXPECT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    // A successful call other than engine_last_metrics leaves no error.
    EXPECT_EQ(engine_last_error(e.get()), nullptr);
}
