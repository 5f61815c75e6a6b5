/*
 * Drives the engine's C interface to create stacks and checks both outcomes. A table of bad
 * arguments must each fail with its exact error text and leave the history empty. A valid
 * three-layer stack must record its mean thickness, metrics, height and volume. The largest grid
 * must be refused before it allocates under a capped address space. The per-layer material query
 * must agree with effective_layers. Each test makes its own engine and shares nothing but the
 * fixture helpers.
 */
#include "api/engine_state.h"
#include "core/voxelize.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace brakmor::test;

// Each case is a closure built by the layers or grid factory, so only the argument under test
// differs from a valid call. All cases run in order on one engine, so each refusal must leave the
// engine as it found it.
TEST(CInterface, CreateStackRefusals) {
    EnginePtr e(engine_new());
    const double t[3] = {1.0, 2.0, 3.0};
    const uint8_t ids[3] = {0, 2, 3};
    // The returned closure copies the pointer arguments, which stay valid because t, ids and cells
    // outlive every call. ny and nz are fixed at 4 for layers, and nx and ny are fixed at 4 for
    // grid.
    auto layers = [&](double w, double l, uint32_t n, const double* th, const uint8_t* m, uint32_t nx) {
        return [=](Engine* h) { return engine_create_stack_layers(h, w, l, n, th, m, nx, 4, 4); };
    };
    const char* custom = "parámetros inválidos para crear stack custom";
    const char* matrix = "parámetros inválidos para crear stack matricial";
    const uint8_t cells[4] = {1, 2, 3, 4};
    auto grid = [&](double w, double l, uint32_t cols, uint32_t rows, double cell, const uint8_t* c,
                    uint32_t nz) {
        return [=](Engine* h) { return engine_create_stack_matrix(h, w, l, cols, rows, cell, c, 4, 4, nz); };
    };
    const double zero_t[2] = {1.0, 0.0}, neg_t[2] = {-1.0, 1.0}, nan_t[2] = {nan_value, 1.0},
                 inf_t[2] = {inf, 1.0};
    // Each value is finite, so the per-layer thickness check passes. Their sum, about 3.4e308,
    // exceeds the largest double, so only the total-height check refuses.
    const double huge_t[2] = {1.7e308, 1.7e308};
    expect_failures(e.get(),
                    {
                        {"null ids", layers(10, 10, 3, t, nullptr, 4), custom},
                        {"null thicknesses", layers(10, 10, 3, nullptr, ids, 4), custom},
                        {"zero length", layers(10, 0, 3, t, ids, 4), custom},
                        {"NaN width", layers(nan_value, 10, 3, t, ids, 4), custom},
                        {"infinite length", layers(10, inf, 3, t, ids, 4), custom},
                        {"one layer", layers(10, 10, 1, t, ids, 4), custom},
                        {"zero nx", layers(10, 10, 3, t, ids, 0), custom},
                        {"zero thickness", layers(10, 10, 2, zero_t, ids, 4), "espesor de capa inválido"},
                        {"negative thickness", layers(10, 10, 2, neg_t, ids, 4), "espesor de capa inválido"},
                        {"NaN thickness", layers(10, 10, 2, nan_t, ids, 4), "espesor de capa inválido"},
                        {"infinite thickness", layers(10, 10, 2, inf_t, ids, 4), "espesor de capa inválido"},
                        {"sum overflows", layers(10, 10, 2, huge_t, ids, 4), "altura total inválida"},
                        {"one column", grid(10, 10, 1, 4, 1.0, cells, 4), matrix},
                        {"zero cell thickness", grid(10, 10, 2, 2, 0.0, cells, 4), matrix},
                        {"NaN cell thickness", grid(10, 10, 2, 2, nan_value, cells, 4), matrix},
                        {"null cells", grid(10, 10, 2, 2, 1.0, nullptr, 4), matrix},
                        {"zero nz", grid(10, 10, 2, 2, 1.0, cells, 0), matrix},
                        {"infinite width", grid(inf, 10, 2, 2, 1.0, cells, 4), matrix},
                    });
    // Count stays zero because no refused creation adds a history step.
    uint32_t cur, count;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cur, &count));
    EXPECT_EQ(count, 0u);
}

TEST(CInterface, CreateLayersRecordsTheMeanThicknessAndMetrics) {
    EnginePtr e(engine_new());
    const double t[3] = {1.0, 2.0, 3.0};
    const uint8_t ids[3] = {0, 2, 3};
    // Width 30 and length 50, with three layers of 1, 2 and 3 mm at 6 x 12 x 10 voxels.
    ASSERT_TRUE(engine_create_stack_layers(e.get(), 30, 50, 3, t, ids, 6, 12, 10));
    const auto& recipe = *e->base_recipe;
    // The recipe keeps the mean thickness: (1 + 2 + 3) / 3 = 2.
    EXPECT_DOUBLE_EQ(recipe.layer_thickness_mm, 2.0);
    ASSERT_EQ(recipe.layer_defs.size(), 3u);
    // Layer id 0 is recorded as material 1.
    EXPECT_EQ(recipe.layer_defs[0].material_id, 1);
    EXPECT_EQ(recipe.layers, 3u);
    EXPECT_EQ(recipe.matrix_cols, 0u);
    const OpMetrics m = metrics(e.get());
    EXPECT_EQ(m.op_code, 1u);
    EXPECT_EQ(m.exec_mode, 1u);
    EXPECT_EQ(m.nx, 6u);
    EXPECT_EQ(m.ny, 12u);
    EXPECT_EQ(m.nz, 10u);
    // 6 * 12 * 10 = 720 voxels.
    EXPECT_EQ(m.voxel_count, 720u);
    EXPECT_EQ(m.op_ms, m.total_ms);
    EXPECT_EQ(m.preview_ms, 0.0);
    double w, h, l;
    ASSERT_TRUE(engine_current_dimensions_mm(e.get(), &w, &h, &l));
    EXPECT_DOUBLE_EQ(h, 6.0);
    double vol, fill;
    ASSERT_TRUE(engine_material_volume(e.get(), &vol, &fill));
    EXPECT_DOUBLE_EQ(fill, 1.0);
    // The fill is full, so the volume is length 50 times height 6 times width 30, which is 9000.
    EXPECT_DOUBLE_EQ(vol, 50.0 * 6.0 * 30.0);
}

#ifndef _WIN32
// The largest grid the limits allow, under an address-space limit too tight for it: the step is refused
// before it allocates. Run in a child of its own, which takes the limit.
void create_under_address_limit() {
    // The first field of statm is the process's current size in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages))
        std::exit(2);
    // The limit is the current size plus 256 MiB. For example, 100000 pages of 4096 bytes plus 256
    // MiB is about 647 MiB.
    const rlim_t bytes = pages * static_cast<uint64_t>(::sysconf(_SC_PAGE_SIZE)) + (256ull << 20);
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(2);
    EnginePtr e(engine_new());
    // Exits with code 3 and prints the error if the call succeeded or failed for any reason other
    // than the not-enough-memory refusal.
    const auto refused = [&](bool done) {
        if (done ||
            last_error(e.get()).find("no hay memoria suficiente para otro paso") == std::string::npos) {
            std::fprintf(stderr, "%s\n", last_error(e.get()).c_str());
            std::exit(3);
        }
    };
    // 512 x 640 x 2048 is 671,088,640 voxels.
    refused(create_matrix(e.get(), 512, 640, 2048));
    // A default-sized matrix must still be created after the refusal, or the child exits with code
    // 4.
    if (!create_matrix(e.get()))
        std::exit(4);
    refused(engine_apply_twist(e.get(), 1.0, 512, 640, 2048));
    uint32_t cur = 0, count = 0;
    // Only the successful creation is in history, and the metrics still describe it with op code
    // 1; otherwise the child exits with code 5.
    if (!engine_history_cursor(e.get(), &cur, &count) || count != 1 || metrics(e.get()).op_code != 1u)
        std::exit(5);
    std::exit(0);
}

TEST(CInterfaceDeathTest, GridTooLargeForMemoryIsRefused) {
    // The threadsafe style runs the child as a fresh run of the test binary, so setrlimit affects
    // only that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(create_under_address_limit(), ::testing::ExitedWithCode(0), "");
}
#endif

// The host lists a recipe's layers by this answer; it must be the rule the engine builds them by.
TEST(CInterface, LayerMaterialsAreThoseOfARecipeByLayerCount) {
    // Only the layer count and thickness are set, so effective_layers assigns materials from the
    // count alone.
    brakmor::StackRecipe recipe;
    recipe.layers = 5;
    recipe.layer_thickness_mm = 1.0;
    const std::vector<brakmor::StackLayerRecipe> layers = brakmor::effective_layers(recipe);
    ASSERT_EQ(layers.size(), 5u);
    for (uint32_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(engine_layer_material_id(i), layers[i].material_id) << i;
    // Layer 0 maps to material 2, and an index far out of range still answers 1.
    EXPECT_EQ(engine_layer_material_id(0), 2);
    EXPECT_EQ(engine_layer_material_id(UINT32_MAX), 1);
}
