/*
 * Replaces global operator new and delete with malloc and free, sending every new through one
 * shared hook that a CountedAllocations object switches on. While it is on, each allocation takes
 * the next number from 0, and the one numbered fail_at throws std::bad_alloc.
 */
#include "core/counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The hook lives as long as the program: operator new is called before and after any test.
struct Hook {
    std::atomic<bool> counting{false};
    std::atomic<long> count{0};
    std::atomic<long> fail_at{-1};
    std::atomic<bool> failed{false};
};

Hook& hook() {
    // Built on first use, so an operator new that runs before main still finds it.
    static Hook h;
    return h;
}

void* allocate(std::size_t size) {
    Hook& h = hook();
    if (h.counting.load()) {
        // fetch_add returns the old value, so a failing allocation still uses up its number and
        // later ones never match.
        const long n = h.count.fetch_add(1);
        if (n == h.fail_at.load()) {
            h.failed = true;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace brakmor::test {

CountedAllocations::CountedAllocations(long fail_at) {
    Hook& h = hook();
    h.count = 0;
    h.fail_at = fail_at;
    h.failed = false;
    // Turned on last, after the reset.
    h.counting = true;
}

CountedAllocations::~CountedAllocations() {
    hook().counting = false;
}

long CountedAllocations::count() const {
    return hook().count.load();
}

bool CountedAllocations::failed() const {
    return hook().failed.load();
}

} // namespace brakmor::test
