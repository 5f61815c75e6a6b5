/*
 * Checks that memory_headroom takes the tightest of the machine, control-group and address-space
 * readings, and that the machine reading exists and bounds available_memory_bytes. Outside Windows
 * it also checks engine_load_recipe under a real address-space limit, both for refusal and for
 * recovery.
 */
#include "document/available_memory.h"
#include "engine_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace brakmor;
using namespace brakmor::test;

namespace {

constexpr uint64_t GB = 1'000'000'000;

TEST(AvailableMemory, TheTightestReadingBounds) {
    struct Case {
        const char* name;
        MemoryReadings readings;
        uint64_t headroom;
    };
    // Group headroom is limit minus usage: 3 − 1 = 2 GB, below the machine's 8. Usage over the
    // limit gives 0 rather than wrapping, and a limit without usage is ignored. The address space
    // gives 3 − 0.5. With every limit present the result is min(8, 6 − 2, 3 − 2) = 1 GB, and with
    // nothing known it is UINT64_MAX.
    const Case cases[] = {
        {"nothing known", {}, UINT64_MAX},
        {"machine only", {.system_available = 8 * GB}, 8 * GB},
        {"group below the machine", {8 * GB, 3 * GB, 1 * GB}, 2 * GB},
        {"group over its limit", {8 * GB, 3 * GB, 4 * GB}, 0},
        {"group limit without usage", {8 * GB, 3 * GB, std::nullopt}, 8 * GB},
        {"address space", {8 * GB, std::nullopt, std::nullopt, 3 * GB, GB / 2}, 3 * GB - GB / 2},
        {"address space above the machine", {1 * GB, std::nullopt, std::nullopt, 3 * GB, 0}, 1 * GB},
        {"every limit, the address space tightest", {8 * GB, 6 * GB, 2 * GB, 3 * GB, 2 * GB}, 1 * GB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory_headroom(c.readings), c.headroom) << c.name;
}

TEST(AvailableMemory, TheMachineIsRead) {
    const MemoryReadings readings = read_memory_readings();
    ASSERT_TRUE(readings.system_available.has_value());
    EXPECT_GT(*readings.system_available, 0u);
    // The machine's free memory moves between two readings; the figure must only stay within it.
    const uint64_t slack = 256ull << 20;
    EXPECT_LE(available_memory_bytes(), *readings.system_available + slack);
}

#ifndef _WIN32
// count twists on the largest grid a document may name: a few kilobytes that ask for gigabytes.
std::string largest_grid_document(int count) {
    std::string ops;
    for (int i = 0; i < count; ++i)
        ops +=
            std::string(i ? ", " : "") + R"({"type": "twist", "turns": 1, "nx": 512, "ny": 640, "nz": 2048})";
    return R"({"version": 1, "stack": {"width_mm": 40, "length_mm": 200, "layers": 2, "layer_thickness_mm": 1,
        "nx": 512, "ny": 640, "nz": 2048}, "ops": [)" +
           ops + "]}";
}

// Under an address-space limit of 3 GB (prlimit --as), a document that needs 24.8 GB is refused before
// any grid exists, and one that fits still opens. Run in a child of its own, which takes the limit.
void load_under_address_limit(const std::string& big, const std::string& small) {
    // The soft and hard limits are both 3 GiB; exit code 2 means the limit could not be set.
    rlimit limit{3ull << 30, 3ull << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(2);
    EnginePtr e(engine_new());
    if (engine_load_recipe(e.get(), big.c_str())) {
        std::fprintf(stderr, "the 24.8 GB document was accepted\n");
        std::exit(3);
    }
    const std::string text = last_error(e.get());
    // rfind at position 0 is a prefix test: the message must open with the given text and also
    // name the 24.8 GB total.
    if (text.rfind("recipe inválida: reconstruir la historia necesita ", 0) != 0 ||
        text.find(" disponibles (24.8 GB en total)") == std::string::npos) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::exit(4);
    }
    // Both values are preset to 1 so that only a call that writes them passes; a count of 0 means
    // the refusal left no history behind.
    uint32_t cursor = 1, count = 1;
    if (!engine_history_cursor(e.get(), &cursor, &count) || count != 0)
        std::exit(5);
    // The same engine must still load a document that fits.
    if (!engine_load_recipe(e.get(), small.c_str())) {
        std::fprintf(stderr, "%s\n", last_error(e.get()).c_str());
        std::exit(6);
    }
    std::exit(0);
}

TEST(AvailableMemoryDeathTest, AnAddressLimitRefusesAtOnce) {
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string big = dir.file("twists.kelm");
    const std::string small = dir.file("small.kelm");
    write_bytes(big, largest_grid_document(34));
    write_bytes(small, R"({"version": 1, "stack": {"width_mm": 10, "length_mm": 20, "layers": 2,
        "layer_thickness_mm": 1, "nx": 4, "ny": 4, "nz": 4}, "ops": [{"type": "twist", "turns": 1, "nx": 4,
        "ny": 4, "nz": 4}]})");
    // Each step fails with its own exit code, from 2 to 6, so the code names the check that
    // failed; only 0 passes.
    EXPECT_EXIT(load_under_address_limit(big, small), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
