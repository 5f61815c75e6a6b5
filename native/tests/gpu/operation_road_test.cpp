// The operation road through the C interface: exec modes, the CPU result on the GPU, and the fallback
// with its log lines, live and in a replay.
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "gpu/operation_road.h"
#include "gpu_fixture.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <functional>
#include <vector>

using namespace brakmor;
using namespace brakmor::test;

// Two engines over the same 15 x 11 x 21 matrix, one free to use the GPU and one held to the CPU,
// so every step can run on both and their grids be compared voxel by voxel.
class GpuEngineTest : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        // GpuTest::SetUp skips when it finds no Vulkan device; returning here leaves the engines
        // unmade, so the assertions below do not fail a skipped test.
        if (IsSkipped())
            return;
        gpu_engine = engine_with(std::nullopt);
        // BRAKMOR_GPU set to exactly "0" keeps this engine off the GPU, which makes it the CPU
        // reference for every comparison.
        cpu_engine = engine_with("0");
        // The device GpuTest just found must also reach an engine made with the setting unset.
        ASSERT_TRUE(gpu_engine->gpu);
        ASSERT_TRUE(create_matrix(gpu_engine.get(), 15, 11, 21));
        ASSERT_TRUE(create_matrix(cpu_engine.get(), 15, 11, 21));
    }

    // The grid at the history's current step; create_matrix, asserted in SetUp, put the first one
    // there.
    const VoxelGrid& current(const EnginePtr& e) { return *e->history.current(); }

    EnginePtr gpu_engine, cpu_engine;
};

TEST_F(GpuEngineTest, OperationsRunOnTheGpuWithTheCpuResult) {
    const std::function<bool(Engine*)> ops[] = {
        [](Engine* e) { return engine_apply_twist(e, 2.5, 13, 9, 17); },
        [](Engine* e) { return engine_apply_sand_core(e, 12.0, 0.7, 13, 9, 17); },
        [](Engine* e) { return engine_apply_bevel(e, 0, 0.5, 3.0, 11, 9, 19); },
    };
    // Nothing is undone between rounds, so each op runs on the previous op's result on both
    // engines, and the grids must stay equal all the way through.
    for (const auto& op : ops) {
        // Whatever the steps write to stderr is taken and dropped; only exec modes and voxels are
        // checked here.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(op(gpu_engine.get()));
        ASSERT_TRUE(op(cpu_engine.get()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_GPU);
        EXPECT_EQ(metrics(cpu_engine.get()).exec_mode, ENGINE_EXEC_CPU);
        EXPECT_TRUE(same_voxels(current(gpu_engine), current(cpu_engine)));
    }
}

TEST_F(GpuEngineTest, FailingKernelFallsBackWithBothLines) {
    // Every GPU kernel of this context now fails with this text, which each fallback line below
    // must repeat.
    gpu_engine->gpu->injected_failure = "fallo inyectado";
    struct Case {
        std::function<bool(Engine*)> op;
        const char* word;
    };
    const Case cases[] = {
        {[](Engine* e) { return engine_apply_twist(e, 1.5, 13, 9, 17); }, "twist"},
        {[](Engine* e) { return engine_apply_sand_core(e, 9.0, 2.0, 12, 9, 17); }, "sand"},
        {[](Engine* e) { return engine_apply_bevel(e, 1, 2.0, 30.0, 12, 9, 18); }, "bevel"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // Both streams are taken around the GPU engine's call alone, so out and err hold only its
        // lines and none of the CPU engine's.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(c.op(gpu_engine.get()));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(c.op(cpu_engine.get()));
        testing::internal::GetCapturedStderr();
        // Stdout must hold exactly one line: the fallback reason with the op's word.
        EXPECT_EQ(out, std::string("[GPU] ") + c.word + " fallback reason: fallo inyectado\n");
        // find rather than an exact match, because stderr also carries the resample fallback
        // checked next.
        EXPECT_NE(err.find(std::string("[GPU] fallback ") + c.word + " -> CPU: fallo inyectado\n"),
                  std::string::npos)
            << err;
        // The CPU road's resample tries the GPU once more and logs its own fallback.
        EXPECT_NE(err.find("[GPU] fallback resample -> CPU: fallo inyectado\n"), std::string::npos) << err;
        EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_GPU_FALLBACK_CPU);
        // A step that fell back still succeeded, so it leaves no error behind.
        EXPECT_TRUE(engine_last_error(gpu_engine.get()) == nullptr);
        EXPECT_TRUE(same_voxels(current(gpu_engine), current(cpu_engine)));
    }
    // With the GPU switched off at run time the next step goes straight to the CPU and reports
    // plain CPU, not a fallback.
    ASSERT_TRUE(engine_set_gpu_enabled(gpu_engine.get(), false));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine_apply_twist(gpu_engine.get(), 1.0, 13, 9, 17));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_CPU);
}

// compute_operation is called directly with the Replay caller: the words gain "(recipe)", and
// stderr must begin with the op's own fallback line (rfind at 0), not merely contain it.
TEST_F(GpuTest, ReplayedOperationsFallBackWithRecipeLines) {
    gpu().injected_failure = "fallo inyectado";
    // Source and every op's target share counts 15 x 11 x 21.
    const VoxelGrid source = patterned_grid(15, 11, 21, 40.0, 22.0, 80.0);
    const std::pair<RecipeOp, std::string> cases[] = {
        {TwistOp{1.0, 15, 11, 21}, "twist(recipe)"},
        {SandCoreOp{4.0, 3.0, 15, 11, 21}, "sand(recipe)"},
        {BevelOp{0, 1.0, 9.0, 15, 11, 21}, "bevel(recipe)"},
    };
    for (const auto& [op, word] : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const OperationResult r = compute_operation(source, op, &gpu(), OperationCaller::Replay);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.exec_mode, ENGINE_EXEC_GPU_FALLBACK_CPU);
        EXPECT_EQ(out, "[GPU] " + word + " fallback reason: fallo inyectado\n");
        EXPECT_EQ(err.rfind("[GPU] fallback " + word + " -> CPU: fallo inyectado\n", 0), 0u) << err;
    }
}

// The GPU road asks for its memory as the CPU road does: its result and the buffer it reads it back
// through, at the step's size, with the road after it. One byte short it is refused and nothing changes.
TEST_F(GpuEngineTest, AGpuStepIsRefusedWhenItsMemoryIsNotFree) {
    const uint64_t grid = 15 * 11 * 21;
    // For 15 x 11 x 21 = 3465 voxels: 2 x 3465 + 8 x 11 + 3465 / 4 (866 in integer division) + 48
    // MiB = 6930 + 88 + 866 + 50331648 = 50339532 bytes.
    const uint64_t need = 2 * grid + 8 * 11 + grid / 4 + (48ull << 20);
    uint64_t headroom = need - 1;
    // The lambda reads headroom by reference, so raising it further down changes what the engine
    // sees without replacing the probe.
    gpu_engine->memory_headroom = [&headroom] { return headroom; };
    uint32_t cursor = 0, count = 0;
    EXPECT_FALSE(engine_apply_twist(gpu_engine.get(), 1.0, 15, 11, 21));
    EXPECT_EQ(
        last_error(gpu_engine.get()).rfind("no hay memoria suficiente para otro paso a esta resolución: ", 0),
        0u)
        << last_error(gpu_engine.get());
    // The refused step added nothing: the history still counts the single step create_matrix made.
    ASSERT_TRUE(engine_history_cursor(gpu_engine.get(), &cursor, &count));
    EXPECT_EQ(count, 1u);
    // Exactly need is enough, so only headroom below need is refused.
    headroom = need;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(engine_apply_twist(gpu_engine.get(), 1.0, 15, 11, 21)) << last_error(gpu_engine.get());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_GPU);
}
