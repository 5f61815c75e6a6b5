#pragma once

#include "gpu/gpu_context.h"

#include <gtest/gtest.h>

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

} // namespace brakmor::test
