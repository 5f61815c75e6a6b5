/*
 * Reports the milliseconds elapsed on the steady clock since the stopwatch was built.
 */
#include "core/stopwatch.h"

namespace brakmor {

double Stopwatch::elapsed_ms() const {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
                  .count();
    if (ns < 0)
        ns = 0;
    // Whole seconds and leftover nanoseconds convert separately: 2.5 s becomes 2 + 0.5, then 2500
    // ms.
    const auto seconds = static_cast<double>(ns / 1'000'000'000);
    const auto nanos = static_cast<double>(ns % 1'000'000'000);
    return (seconds + nanos / 1e9) * 1000.0;
}

} // namespace brakmor
