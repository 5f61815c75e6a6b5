#pragma once

#include <chrono>

namespace brakmor {

class Stopwatch {
  public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    // Milliseconds since construction: (whole seconds + nanoseconds / 1e9) * 1000, never negative.
    double elapsed_ms() const;

  private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace brakmor
