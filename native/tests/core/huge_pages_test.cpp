#include "core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace brakmor;

// A vector that grows from small blocks into mapped ones keeps its elements; the mapped blocks start
// on a huge-page boundary.
TEST(HugePageAllocator, GrowsFromSmallBlocksIntoHugePages) {
    std::vector<uint32_t, HugePageAllocator<uint32_t>> values;
    for (uint32_t k = 0; k < 1'000'000; ++k)
        values.push_back(k * 7);
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % huge_page_bytes, 0u);
#endif
    for (uint32_t k = 0; k < values.size(); k += 9973)
        ASSERT_EQ(values[k], k * 7);
    values.resize(3);
    values.shrink_to_fit();
    EXPECT_EQ(values[2], 14u);
}

TEST(HugePages, MappingLengthIsWholePages) {
    if (!huge_pages_supported())
        GTEST_SKIP() << "no huge pages on this system";
    EXPECT_EQ(huge_mapping_length(1), huge_page_bytes);
    EXPECT_EQ(huge_mapping_length(huge_page_bytes), huge_page_bytes);
    EXPECT_EQ(huge_mapping_length(huge_page_bytes + 1), 2 * huge_page_bytes);
    EXPECT_EQ(huge_mapping_length(0), 0u);
    uint8_t* block = map_huge_pages(3 * huge_page_bytes / 2);
    EXPECT_EQ(block[huge_page_bytes + 5], 0); // fresh pages read as zero
    block[2 * huge_page_bytes - 1] = 1;
    unmap_huge_pages(block, 3 * huge_page_bytes / 2);
}
