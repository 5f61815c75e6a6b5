/*
 * On glibc, fixes the mmap threshold at 1 << 20 bytes; elsewhere nothing.
 */
#include "platform/large_blocks.h"

#include <cstdlib> // names the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void mapLargeBlocksOnTheirOwn() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}
