// The limits a GPU context plans with and the line it reports them in.
#include "gpu_fixture.h"

#include <gtest/gtest.h>

using namespace brakmor;
using namespace brakmor::test;

TEST(GpuLimits, DerivedFromDeviceLimits) {
    const gpu::DerivedLimits d = gpu::derive_limits(compute::Limits{});
    EXPECT_EQ(d.max_dispatch, 65535u);
    EXPECT_EQ(d.max_storage, 134217728u);
    EXPECT_EQ(d.usable_storage, 114085069u); // round(0.85 * 134217728)
    EXPECT_EQ(d.chunk, 114085069u);

    const gpu::DerivedLimits small = gpu::derive_limits({1000, 2000, 3});
    EXPECT_EQ(small.max_storage, 1000u);
    EXPECT_EQ(small.usable_storage, 4194304u); // the floor
    EXPECT_EQ(small.chunk, 9u * 1024u);        // a chunk never needs more than 3 x 3 groups
    EXPECT_EQ(gpu::derive_limits({0, 0, 0}).max_dispatch, 1u);
    EXPECT_EQ(gpu::derive_limits({0, 0, 0}).max_storage, 4u);
}

TEST_F(GpuTest, InitLineReportsTheDeviceAndItsLimits) {
    const std::string expected = "[GPU] init adapter=\"" + gpu().adapter_name +
                                 "\" backend=Vulkan maxDispatch=" + std::to_string(gpu().max_dispatch) +
                                 " maxStorage=" + std::to_string(gpu().max_storage) +
                                 " usableStorage=" + std::to_string(gpu().usable_storage) +
                                 " resampleChunk=" + std::to_string(gpu().resample_chunk) +
                                 " opChunk=" + std::to_string(gpu().op_chunk) + "\n";
    EXPECT_EQ(init_output, expected);
    EXPECT_EQ(gpu().backend_name, "Vulkan");
    EXPECT_FALSE(gpu().adapter_name.empty());
    // Any device that meets the defaults reports exactly them.
    EXPECT_LE(gpu().max_dispatch, 65535u);
    EXPECT_LE(gpu().max_storage, 134217728u);
    const gpu::DerivedLimits d = gpu::derive_limits(gpu().device.limits());
    EXPECT_EQ(gpu().usable_storage, d.usable_storage);
    EXPECT_EQ(gpu().op_chunk, d.chunk);
}
