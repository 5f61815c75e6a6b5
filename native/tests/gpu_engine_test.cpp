// The GPU road through the C interface: device selection by BRAKMOR_GPU, exec modes and fallback.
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

namespace {

// What engine_gpu_info reports, with the C flag turned into a bool and the buffers into strings.
struct GpuInfo {
    bool available;
    std::string backend, adapter;
};

GpuInfo info(Engine* e) {
    // Starts at 9 so that a call leaving it unwritten reads as neither 0 nor 1; only exactly 1
    // counts as available.
    uint8_t available = 9;
    char backend[128], adapter[256];
    EXPECT_TRUE(engine_gpu_info(e, &available, backend, sizeof backend, adapter, sizeof adapter));
    return {available == 1, backend, adapter};
}

// Tries to make a context with BRAKMOR_GPU unset, dropping its init line; the answer says whether
// an engine allowed the GPU should get one on this machine.
bool vulkan_present() {
    const ScopedGpuSetting allow(std::nullopt);
    testing::internal::CaptureStdout();
    const bool present = gpu::create_gpu_context().context != nullptr;
    testing::internal::GetCapturedStdout();
    return present;
}

// BRAKMOR_GPU holds setting only while engine_new runs and is restored when scoped goes out of
// scope; whatever the engine printed on stdout goes to out when given.
EnginePtr engine_with(std::optional<std::string> setting, std::string* out = nullptr) {
    const ScopedGpuSetting scoped(std::move(setting));
    testing::internal::CaptureStdout();
    EnginePtr e(engine_new());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out)
        *out = printed;
    return e;
}

// The machine's Vulkan devices: how many there are and how many are not software rasterizers.
struct DeviceCensus {
    int all = 0;
    int hardware = 0;
};

// Makes its own Vulkan 1.1 instance, independent of the engine, and destroys it before returning.
DeviceCensus count_devices() {
    DeviceCensus census;
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo create{};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS)
        return census;
    uint32_t count = 0;
    // The usual two calls: the first only fills count, the second fills a vector of that size.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(devices[i], &props);
        ++census.all;
        // Every type other than CPU counts as hardware, so integrated, discrete, virtual and other
        // devices all do.
        census.hardware += props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU ? 1 : 0;
    }
    vkDestroyInstance(instance, nullptr);
    return census;
}

} // namespace

// Only exactly "1" lets a software rasterizer stand in for the GPU; on a machine that has nothing
// else the engine then runs on the CPU and says so.
TEST(GpuSelection, SoftwareDeviceOnlyWhenAllowedExactly) {
    // Runs only where at least one device exists and every one is of CPU type; anywhere else the
    // engine would get a device whatever the setting.
    const DeviceCensus census = count_devices();
    if (census.all == 0 || census.hardware != 0)
        GTEST_SKIP() << "needs a machine whose only Vulkan devices are software ones";
    // Near misses of "1": "0", empty, a leading or a trailing space, "true", "11" and unset. Each
    // must leave the engine on the CPU.
    for (std::optional<std::string> value :
         {std::optional<std::string>("0"), {""}, {" 1"}, {"1 "}, {"true"}, {"11"}, {}}) {
        // Made inside the loop, so the variable is restored at the end of each round.
        const ScopedEnvironment software("BRAKMOR_GPU_ALLOW_SOFTWARE", value);
        std::string printed;
        // BRAKMOR_GPU stays unset, so the software setting alone decides.
        const EnginePtr e = engine_with(std::nullopt, &printed);
        const GpuInfo g = info(e.get());
        const std::string label = value ? "\"" + *value + "\"" : "unset";
        EXPECT_FALSE(g.available) << label;
        EXPECT_EQ(g.backend, "CPU") << label;
        EXPECT_EQ(g.adapter, "Sin GPU compatible") << label;
        // Nothing printed means no init line: the engine never made a context.
        EXPECT_EQ(printed, "") << label;
    }
    // Exactly "1" lets the software device stand in, and the engine announces it with its init
    // line.
    const ScopedEnvironment software("BRAKMOR_GPU_ALLOW_SOFTWARE", "1");
    std::string printed;
    const EnginePtr e = engine_with(std::nullopt, &printed);
    EXPECT_TRUE(info(e.get()).available);
    EXPECT_EQ(printed.rfind("[GPU] init adapter=\"", 0), 0u) << printed;
}

// "0" alone turns the GPU off; "00", " 0", "1", empty and unset must all behave like unset, giving
// a GPU exactly when vulkan_present says one can be made.
TEST(GpuSelection, OnlyExactlyZeroForbidsTheGpu) {
    std::string printed;
    const EnginePtr off = engine_with("0", &printed);
    const GpuInfo i = info(off.get());
    EXPECT_FALSE(i.available);
    EXPECT_EQ(i.backend, "CPU");
    EXPECT_EQ(i.adapter, "Sin GPU compatible");
    EXPECT_FALSE(engine_gpu_enabled(off.get()));
    EXPECT_EQ(printed, "");

    // Asked once, with the setting unset, and used as the expectation for every setting below.
    const bool present = vulkan_present();
    // printed is reused; engine_with overwrites it on each round.
    for (std::optional<std::string> setting : {std::optional<std::string>("00"), {" 0"}, {"1"}, {""}, {}}) {
        const EnginePtr e = engine_with(setting, &printed);
        const GpuInfo g = info(e.get());
        const std::string label = setting ? "\"" + *setting + "\"" : "unset";
        EXPECT_EQ(g.available, present) << label;
        EXPECT_EQ(engine_gpu_enabled(e.get()), present) << label;
        EXPECT_EQ(g.backend, present ? "Vulkan" : "CPU") << label;
        EXPECT_EQ(printed.rfind("[GPU] init adapter=\"", 0) == 0, present) << label;
        // e->gpu is read only when present, since otherwise the engine may have no context.
        if (present)
            EXPECT_EQ(g.adapter, e->gpu->adapter_name);
    }
}

// Two engines over the same 15 x 11 x 21 matrix: BRAKMOR_GPU unset for one and "0" for the other,
// so results can be compared voxel by voxel.
class GpuEngineTest : public GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skipped GpuTest has no device, so the engines are not made and the assertions below
        // are not reached.
        if (IsSkipped())
            return;
        gpu_engine = engine_with(std::nullopt);
        cpu_engine = engine_with("0");
        // The device GpuTest found must also reach an engine with the setting unset.
        ASSERT_TRUE(gpu_engine->gpu);
        ASSERT_TRUE(create_matrix(gpu_engine.get(), 15, 11, 21));
        ASSERT_TRUE(create_matrix(cpu_engine.get(), 15, 11, 21));
    }

    const VoxelGrid& current(const EnginePtr& e) { return *e->history.current(); }

    EnginePtr gpu_engine, cpu_engine;
};

TEST_F(GpuEngineTest, OperationsRunOnTheGpuWithTheCpuResult) {
    const std::function<bool(Engine*)> ops[] = {
        [](Engine* e) { return engine_apply_twist(e, 2.5, 13, 9, 17); },
        [](Engine* e) { return engine_apply_sand_core(e, 12.0, 0.7, 13, 9, 17); },
        [](Engine* e) { return engine_apply_bevel(e, 0, 0.5, 3.0, 11, 9, 19); },
    };
    // Ops build on one another, since nothing is undone between rounds; both engines stay on the
    // same sequence.
    for (const auto& op : ops) {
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
    // Makes every kernel of this context fail with this text, which each expected fallback line
    // repeats.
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
        // Captured around the GPU engine's call only, so the CPU engine's output is kept out of
        // out and err.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(c.op(gpu_engine.get()));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(c.op(cpu_engine.get()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, std::string("[GPU] ") + c.word + " fallback reason: fallo inyectado\n");
        // Only contained, not matched: the resample fallback shares stderr with this line.
        EXPECT_NE(err.find(std::string("[GPU] fallback ") + c.word + " -> CPU: fallo inyectado\n"),
                  std::string::npos)
            << err;
        // The CPU road's resample tries the GPU once more and logs its own fallback.
        EXPECT_NE(err.find("[GPU] fallback resample -> CPU: fallo inyectado\n"), std::string::npos) << err;
        EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_GPU_FALLBACK_CPU);
        // The fallback counts as success, so no error text remains.
        EXPECT_TRUE(engine_last_error(gpu_engine.get()) == nullptr);
        EXPECT_TRUE(same_voxels(current(gpu_engine), current(cpu_engine)));
    }
    // Turning the GPU off makes the engine report plain CPU rather than a fallback.
    ASSERT_TRUE(engine_set_gpu_enabled(gpu_engine.get(), false));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine_apply_twist(gpu_engine.get(), 1.0, 13, 9, 17));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(metrics(gpu_engine.get()).exec_mode, ENGINE_EXEC_CPU);
}

// The replay road through compute_operation: words carry "(recipe)" and stderr must start with the
// op's fallback line.
TEST_F(GpuTest, ReplayedOperationsFallBackWithRecipeLines) {
    gpu().injected_failure = "fallo inyectado";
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
        // rfind at position 0 succeeds only when the line opens stderr.
        EXPECT_EQ(err.rfind("[GPU] fallback " + word + " -> CPU: fallo inyectado\n", 0), 0u) << err;
    }
}
