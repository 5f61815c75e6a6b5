#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace brakmor {

// The root of everything the engine throws: thrown where the fault is found, its text the caller's
// error message, and turned into false plus that text once, at the C boundary. The kinds below it
// are caught on their own where they mean something else: GridTooLarge (core/voxel_grid.h),
// json::ParseError (io/json_reader.h), gpu::GpuFailure (gpu/gpu_backend.h), which the
// operation road turns into a CPU run, and compute::ComputeError (gpu/compute_layer.h).
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs step; an EngineError from it comes out again with prefix before its text.
template <class Step> decltype(auto) with_error_prefix(std::string_view prefix, Step&& step) {
    try {
        return step();
    } catch (const EngineError& failure) {
        throw EngineError(std::string(prefix) + failure.what());
    }
}

} // namespace brakmor
