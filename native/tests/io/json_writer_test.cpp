/*
 * Checks that json::append_real writes each double in a fixed text form, and that a written and
 * re-parsed recipe keeps the value's exact bits.
 */
#include "document/recipe_json.h"
#include "io/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

using namespace brakmor;

TEST(RecipeNumbers, ShortestFormsAndExponentRules) {
    struct Case {
        double value;
        const char* text;
    };
    // Per the table, 1e15 stays plain with ".0" but 1e16 becomes "1e+16"; 0.00001 stays plain but
    // 1e-6 takes an exponent.
    const Case cases[] = {
        {1e16, "1e+16"},
        {0.1, "0.1"},
        {2.0, "2.0"},
        {1e-6, "1e-6"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {150.0, "150.0"},
        {12.75, "12.75"},
        {0.00001, "0.00001"},
        {1e15, "1000000000000000.0"},
        {2.5e20, "2.5e+20"},
        {1.5e-7, "1.5e-7"},
        {-3.25, "-3.25"},
        {123456789.125, "123456789.125"},
        {0.3, "0.3"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::nan(""), "null"},
        {-INFINITY, "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        json::append_real(out, c.value);
        EXPECT_EQ(out, c.text) << c.text;
        // NaN and infinity are written as null, so no bits come back to compare.
        if (!std::isfinite(c.value))
            continue;
        // Each form reads back to the identical bits.
        ProjectRecipe doc;
        doc.stack.width_mm = c.value;
        const ProjectRecipe back = parse_project_recipe(write_project_recipe(doc));
        // Comparing bit patterns tells -0.0 from 0.0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(back.stack.width_mm), std::bit_cast<uint64_t>(c.value)) << c.text;
    }
}
