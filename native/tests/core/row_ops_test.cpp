// The AVX2 build of the byte loops against the portable one: the same bytes for every length (the
// vector body, its tail and a short row), unaligned starts, and the float values that trip comparisons.
#include "core/row_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace brakmor;

namespace {

struct Rows {
    std::vector<uint8_t> src, mask;
    std::vector<float> column;
};

Rows random_rows(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    const float specials[] = {0.0f,
                              -0.0f,
                              1.5f,
                              -1.5f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min()};
    Rows r{std::vector<uint8_t>(n), std::vector<uint8_t>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        r.src[i] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
        r.mask[i] = rng() % 2 == 0 ? 0x00 : 0xFF;
        r.column[i] = specials[rng() % 8];
    }
    return r;
}

class RowOpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wide_ = best_row_ops();
        if (!wide_.wide)
            GTEST_SKIP() << "no AVX2 build on this machine";
    }
    RowOps portable_ = portable_row_ops();
    RowOps wide_{};
};

const uint32_t lengths[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 100, 255, 4096};

} // namespace

TEST_F(RowOpsTest, MasksKeepTheSameBytes) {
    for (const uint32_t n : lengths) {
        const Rows r = random_rows(n + 3, n);
        for (const float limit : {0.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
            std::vector<uint8_t> a(n + 3, 9), b(n + 3, 9);
            portable_.mask(r.src.data() + 3, r.mask.data() + 1, a.data() + 3, n);
            wide_.mask(r.src.data() + 3, r.mask.data() + 1, b.data() + 3, n);
            ASSERT_EQ(a, b) << "mask " << n;
            portable_.keep_within(r.src.data() + 1, r.column.data() + 2, limit, a.data(), n);
            wide_.keep_within(r.src.data() + 1, r.column.data() + 2, limit, b.data(), n);
            ASSERT_EQ(a, b) << "within " << n << " " << limit;
            portable_.keep_beyond(r.src.data(), r.column.data() + 1, limit, a.data() + 1, n);
            wide_.keep_beyond(r.src.data(), r.column.data() + 1, limit, b.data() + 1, n);
            ASSERT_EQ(a, b) << "beyond " << n << " " << limit;
        }
    }
}

TEST_F(RowOpsTest, CountsTheSameFilledBytes) {
    for (const uint32_t n : {0u, 31u, 32u, 8160u, 8161u, 100000u}) {
        const Rows r = random_rows(n + 1, n);
        EXPECT_EQ(portable_.count_filled(r.src.data() + 1, n), wide_.count_filled(r.src.data() + 1, n)) << n;
    }
    const std::vector<uint8_t> full(20000, 7);
    EXPECT_EQ(wide_.count_filled(full.data(), full.size()), full.size()); // beyond a byte counter's range
}

// Rows of every width around the 32-byte step, some empty, some filled only at an end.
TEST_F(RowOpsTest, FindsTheSameFactsOfRows) {
    for (const uint32_t nx : {1u, 31u, 32u, 33u, 64u, 100u, 240u}) {
        Rows r = random_rows(size_t{nx} * 6, nx);
        std::fill_n(r.src.begin(), nx * 2, 0); // two empty rows first
        std::fill_n(r.src.begin() + nx * 3, nx, 0);
        r.src[nx * 3 + nx - 1] = 4; // a row with only its last byte
        std::fill_n(r.src.begin() + nx * 5, nx, 0);
        for (const uint32_t rows : {0u, 2u, 4u, 6u}) {
            const RowsFacts a = portable_.rows_facts(r.src.data(), nx, rows);
            const RowsFacts b = wide_.rows_facts(r.src.data(), nx, rows);
            EXPECT_EQ(std::tie(a.filled, a.x0, a.x1, a.y0, a.y1), std::tie(b.filled, b.x0, b.x1, b.y0, b.y1))
                << nx << " " << rows;
            EXPECT_EQ(a.filled, std::count_if(r.src.begin(), r.src.begin() + size_t{nx} * rows,
                                              [](uint8_t v) { return v != 0; }));
        }
    }
}

// Columns of a shrink (windows shared by neighbours), a stretch (repeats), a spread wider than the
// window (byte by byte) and columns at the very end of the row (the window pulled back inside it).
TEST_F(RowOpsTest, GatherTakesTheSameSourceBytes) {
    const uint32_t src_nx = 700;
    const Rows r = random_rows(src_nx, 5);
    const auto shrink = [](uint32_t i) { return i * 10 / 9; };
    const auto stretch = [](uint32_t i) { return i / 3; };
    const auto spread = [](uint32_t i) { return i * 5 % 700; };
    const auto at_end = [](uint32_t i) { return 699 - i % 20; };
    for (const auto& rule : std::vector<uint32_t (*)(uint32_t)>{shrink, stretch, spread, at_end}) {
        for (const uint32_t n : lengths) {
            if (n > 600)
                continue;
            std::vector<uint32_t> columns(n);
            for (uint32_t i = 0; i < n; ++i)
                columns[i] = rule(i);
            std::vector<GatherGroup> groups(n / 16 + 1);
            plan_gather_groups(columns.data(), n, src_nx, groups.data());
            std::vector<uint8_t> a(n), b(n);
            portable_.gather(r.src.data(), columns.data(), groups.data(), a.data(), n);
            wide_.gather(r.src.data(), columns.data(), groups.data(), b.data(), n);
            ASSERT_EQ(a, b) << n;
        }
    }
}
