// A twist at a short history against the same twist at a long one, on a 2 x 2 x 2 grid, where the
// kernel costs next to nothing and what the history does at each step shows: the two should cost the
// same. Each iteration adds one step to the history it was given.
#include "brakmor_engine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct EngineFree {
    void operator()(Engine* e) const { engine_free(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineFree>;

constexpr uint32_t side = 2;

// A 2 x 2 stack and steps twists after it.
EnginePtr engine_with_history(int64_t steps) {
    EnginePtr e(engine_new());
    const uint8_t cells[] = {1, 2, 2, 1};
    if (!engine_create_stack_matrix(e.get(), 40.0, 60.0, 2, 2, 1.0, cells, side, side, side))
        std::abort();
    for (int64_t i = 0; i < steps; ++i)
        if (!engine_apply_twist(e.get(), 1.0, side, side, side))
            std::abort();
    return e;
}

void twist_at_history(benchmark::State& state) {
    const EnginePtr e = engine_with_history(state.range(0));
    for (auto _ : state)
        if (!engine_apply_twist(e.get(), 1.0, side, side, side))
            state.SkipWithError(engine_last_error(e.get()));
    state.counters["steps_before"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(twist_at_history)->Arg(1000)->Arg(55000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
