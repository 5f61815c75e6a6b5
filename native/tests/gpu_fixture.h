#pragma once

#include "gpu/gpu_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace brakmor::test {

// Sets BRAKMOR_GPU (or removes it) for one scope.
class ScopedGpuSetting {
  public:
    explicit ScopedGpuSetting(std::optional<std::string> value) {
        if (const char* old = std::getenv("BRAKMOR_GPU"))
            saved_ = old;
        if (value)
            setenv("BRAKMOR_GPU", value->c_str(), 1);
        else
            unsetenv("BRAKMOR_GPU");
    }
    ~ScopedGpuSetting() {
        if (saved_)
            setenv("BRAKMOR_GPU", saved_->c_str(), 1);
        else
            unsetenv("BRAKMOR_GPU");
    }

  private:
    std::optional<std::string> saved_;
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
            GTEST_SKIP() << "no Vulkan device: " << setup.failure;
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

} // namespace brakmor::test
