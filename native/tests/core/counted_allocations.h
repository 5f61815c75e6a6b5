#pragma once

#include <cstddef>

// Stands in for the global operator new of the test program it is linked into: it counts the
// allocations made while a test asks, and can make one of them fail, as a machine out of memory does.
namespace brakmor::test {

class CountedAllocations {
  public:
    // Counts from here; with fail_at, the allocation of that number (0 the next one) throws
    // std::bad_alloc, and every later one succeeds.
    explicit CountedAllocations(long fail_at = -1);
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    long count() const;
    bool failed() const;
};

} // namespace brakmor::test
