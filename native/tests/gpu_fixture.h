#pragma once

#include "engine_fixture.h"
#include "gpu/gpu_context.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace brakmor::test {

// Sets an environment variable (or removes it) for one scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        set(value);
    }
    ~ScopedEnvironment() { set(saved_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void set(const std::optional<std::string>& value) const {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> saved_;
};

// Sets BRAKMOR_GPU (or removes it) for one scope.
class ScopedGpuSetting : public ScopedEnvironment {
  public:
    explicit ScopedGpuSetting(std::optional<std::string> value)
        : ScopedEnvironment("BRAKMOR_GPU", std::move(value)) {}
};

// A context on the machine's Vulkan device; the test is skipped without one.
class GpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ScopedGpuSetting allow(std::nullopt);
        testing::internal::CaptureStdout();
        gpu::GpuSetup setup = gpu::create_gpu_context();
        init_output = testing::internal::GetCapturedStdout();
        if (!setup.context)
            GTEST_SKIP() << "no Vulkan device: " << setup.failure
                         << " (a software one needs BRAKMOR_GPU_ALLOW_SOFTWARE=1)";
        context = std::move(setup.context);
    }

    gpu::GpuContext& gpu() { return *context; }

    // Planning limits small enough that the grids of a test split into chunks and slabs.
    void lower(uint64_t usable_storage, uint32_t chunk, uint32_t max_dispatch = 65535) {
        gpu::lower_limits_for_test(gpu(), {context->max_storage, usable_storage, max_dispatch, chunk});
    }

    gpu::GpuContextPtr context;
    std::string init_output;
};

// Odd source counts: no resample position lands exactly on a half, so both roads pick the same voxel.
inline VoxelGrid odd_source() {
    return patterned_grid(15, 11, 21, 40.0, 22.0, 80.0);
}

struct Counts {
    uint32_t nx, ny, nz;
};
// A quarter turn of a slice maps the centre column onto the mid-plane of Y; with an even ny that
// sample is an exact half, so twisted targets with a centre column keep ny odd.
inline constexpr Counts targets[] = {{15, 11, 21}, {13, 9, 17}, {24, 20, 31}, {7, 1, 5}, {1, 7, 3}};

inline testing::AssertionResult same(const VoxelGrid& g, const VoxelGrid& cpu) {
    if (g.width_mm != cpu.width_mm || g.height_mm != cpu.height_mm || g.length_mm != cpu.length_mm)
        return testing::AssertionFailure() << "extents differ";
    if (!same_voxels(g, cpu)) {
        size_t diff = 0;
        for (size_t i = 0; i < std::min(g.voxel_count(), cpu.voxel_count()); ++i)
            diff += g.voxels()[i] != cpu.voxels()[i];
        return testing::AssertionFailure() << diff << " voxels differ";
    }
    return testing::AssertionSuccess();
}

// The GpuFailure text of a call, or "" when it succeeds.
template <class Call> std::string failure_of(Call&& call) {
    try {
        call();
    } catch (const gpu::GpuFailure& failure) {
        return failure.what();
    }
    return "";
}

// An engine made with BRAKMOR_GPU set to setting (or unset); out receives what it printed.
inline EnginePtr engine_with(std::optional<std::string> setting, std::string* out = nullptr) {
    const ScopedGpuSetting scoped(std::move(setting));
    testing::internal::CaptureStdout();
    EnginePtr e(engine_new());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out)
        *out = printed;
    return e;
}

} // namespace brakmor::test
