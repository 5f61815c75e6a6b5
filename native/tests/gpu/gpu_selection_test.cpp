// Which device the engine takes: BRAKMOR_GPU and BRAKMOR_GPU_ALLOW_SOFTWARE through the C interface.
#include "api/engine_state.h"
#include "engine_fixture.h"
#include "gpu/operation_road.h"
#include "gpu_fixture.h"
#include "test_grids.h"

#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <vector>

using namespace brakmor;
using namespace brakmor::test;

namespace {

struct GpuInfo {
    bool available;
    std::string backend, adapter;
};

GpuInfo info(Engine* e) {
    // Starting at 9 means a call that never writes the flag reads as unavailable rather than as a
    // valid 0 or 1.
    uint8_t available = 9;
    char backend[128], adapter[256];
    EXPECT_TRUE(engine_gpu_info(e, &available, backend, sizeof backend, adapter, sizeof adapter));
    return {available == 1, backend, adapter};
}

bool vulkan_present() {
    // The setting is cleared for the probe, and the captured stdout discards the init line it
    // prints.
    const ScopedGpuSetting allow(std::nullopt);
    testing::internal::CaptureStdout();
    const bool present = gpu::create_gpu_context().context != nullptr;
    testing::internal::GetCapturedStdout();
    return present;
}

// The machine's Vulkan devices: how many there are and how many are not software rasterizers.
struct DeviceCensus {
    int all = 0;
    int hardware = 0;
};

// The census uses its own Vulkan instance. If creating it fails, the census stays at zero and the
// selection test skips.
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
    // The first call only sizes the list, and the second call fills it.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(devices[i], &props);
        ++census.all;
        // Only the CPU device type counts as software, so any other type counts as hardware.
        census.hardware += props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU ? 1 : 0;
    }
    vkDestroyInstance(instance, nullptr);
    return census;
}

} // namespace

// Only exactly "1" lets a software rasterizer stand in for the GPU; on a machine that has nothing
// else the engine then runs on the CPU and says so.
TEST(GpuSelection, SoftwareDeviceOnlyWhenAllowedExactly) {
    const DeviceCensus census = count_devices();
    // The test makes sense only where every Vulkan device is software, because there refusal falls
    // back to the CPU with no alternative.
    if (census.all == 0 || census.hardware != 0)
        GTEST_SKIP() << "needs a machine whose only Vulkan devices are software ones";
    // These values sit close to "1": padded, doubled, spelled out, zero, empty and unset. Each
    // must still leave the engine on the CPU without printing.
    for (std::optional<std::string> value :
         {std::optional<std::string>("0"), {""}, {" 1"}, {"1 "}, {"true"}, {"11"}, {}}) {
        const ScopedEnvironment software("BRAKMOR_GPU_ALLOW_SOFTWARE", value);
        std::string printed;
        const EnginePtr e = engine_with(std::nullopt, &printed);
        const GpuInfo g = info(e.get());
        const std::string label = value ? "\"" + *value + "\"" : "unset";
        EXPECT_FALSE(g.available) << label;
        EXPECT_EQ(g.backend, "CPU") << label;
        EXPECT_EQ(g.adapter, "Sin GPU compatible") << label;
        EXPECT_EQ(printed, "") << label;
    }
    const ScopedEnvironment software("BRAKMOR_GPU_ALLOW_SOFTWARE", "1");
    std::string printed;
    const EnginePtr e = engine_with(std::nullopt, &printed);
    EXPECT_TRUE(info(e.get()).available);
    // rfind with start 0 tests whether the printed text begins with the init line.
    EXPECT_EQ(printed.rfind("[GPU] init adapter=\"", 0), 0u) << printed;
}

TEST(GpuSelection, OnlyExactlyZeroForbidsTheGpu) {
    std::string printed;
    const EnginePtr off = engine_with("0", &printed);
    const GpuInfo i = info(off.get());
    EXPECT_FALSE(i.available);
    EXPECT_EQ(i.backend, "CPU");
    EXPECT_EQ(i.adapter, "Sin GPU compatible");
    EXPECT_FALSE(engine_gpu_enabled(off.get()));
    EXPECT_EQ(printed, "");

    // Whether Vulkan is usable is decided once, and every non-disabling setting must then agree
    // with it.
    const bool present = vulkan_present();
    // "00" and " 0" are not exactly "0", so they must not forbid the GPU.
    for (std::optional<std::string> setting : {std::optional<std::string>("00"), {" 0"}, {"1"}, {""}, {}}) {
        const EnginePtr e = engine_with(setting, &printed);
        const GpuInfo g = info(e.get());
        const std::string label = setting ? "\"" + *setting + "\"" : "unset";
        EXPECT_EQ(g.available, present) << label;
        EXPECT_EQ(engine_gpu_enabled(e.get()), present) << label;
        EXPECT_EQ(g.backend, present ? "Vulkan" : "CPU") << label;
        EXPECT_EQ(printed.rfind("[GPU] init adapter=\"", 0) == 0, present) << label;
        if (present)
            EXPECT_EQ(g.adapter, e->gpu->adapter_name);
    }
}
