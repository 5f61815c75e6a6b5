#pragma once

#include <cstddef>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace brakmor {

// Runs body(z) for every slice z in [0, nz) on the worker pool. Each slice writes only its own bytes,
// so the result does not depend on the scheduling.
template <class Body> void parallel_for_slices(uint32_t nz, Body&& body) {
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, nz), [&](const tbb::blocked_range<uint32_t>& r) {
        for (uint32_t z = r.begin(); z != r.end(); ++z)
            body(z);
    });
}

// Runs body(begin, end) over [0, size) in blocks of at least 1 MiB.
template <class Body> void parallel_for_blocks(size_t size, Body&& body) {
    constexpr size_t grain = size_t{1} << 20;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, size, grain),
                      [&](const tbb::blocked_range<size_t>& r) { body(r.begin(), r.end()); });
}

} // namespace brakmor
