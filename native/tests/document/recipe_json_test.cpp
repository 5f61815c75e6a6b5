/*
 * Checks the recipe JSON reader and writer. parse_project_recipe must read host-formatted text
 * with extra keys and the compact array forms, and must reject bad input with exact messages that
 * carry line and column. write_project_recipe must round-trip, and its text length must equal
 * document_bytes computed from stack_bytes and op_bytes without writing anything. The helpers in
 * the anonymous namespace build small documents and turn parse failures into plain strings, so
 * whole tables of cases can be compared.
 */
#include "brakmor_engine.h"
#include "document/recipe_json.h"
#include "io/json_reader.h"
#include "io/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace brakmor;

namespace {

// Only json::ParseError is caught, and other exceptions escape the test. A text that reads without
// error returns "parsed", so a case that wrongly succeeds fails the comparison with a readable
// value.
std::string parse_error(const std::string& text) {
    try {
        parse_project_recipe(text);
    } catch (const json::ParseError& e) {
        return e.what();
    }
    return "parsed";
}

const char* const minimal_stack =
    R"("stack": {"width_mm": 1, "length_mm": 2, "layers": 2, "layer_thickness_mm": 1,
  "nx": 2, "ny": 2, "nz": 2})";

// An empty ops gives an empty array. The failure messages' line-2 columns count from the break
// inside minimal_stack, so editing either string shifts every expected column in the failure
// table.
std::string document_with(const std::string& ops) {
    return std::string("{\"version\": 1, ") + minimal_stack + ", \"ops\": [" + ops + "]}";
}

} // namespace

TEST(RecipeReader, HostFormReadsLikeTheEnginesOwn) {
    ProjectRecipe doc;
    // The aggregate is positional. Its values are those the host text below spells out: width 40,
    // length 120, layers 0, layer thickness 0, counts 8, 6, 10, no layer definitions, a 2 by 2
    // matrix, cells 1.5 mm and cells 1 to 4.
    doc.stack = {40.0, 120.0, 0, 0.0, 8, 6, 10, {}, 2, 2, 1.5, {1, 2, 3, 4}};
    // The bevel and the sand core carry nz 12 while the stack has 10, so each op keeps its own
    // counts independently of the stack.
    doc.ops = {TwistOp{2.0, 8, 6, 10}, BevelOp{1, 0.5, 3.0, 8, 6, 12}, SandCoreOp{4.0, 0.0, 8, 6, 12}};
    // Sorted keys, four-blank indent, whole reals without fraction, "type" last, extra keys everywhere.
    const std::string host = R"({
    "ops": [
        {
            "nx": 8,
            "ny": 6,
            "nz": 10,
            "turns": 2,
            "type": "twist"
        },
        {
            "axis": 1,
            "nx": 8,
            "ny": 6,
            "nz": 12,
            "side_a_thickness_mm": 0.5,
            "side_b_thickness_mm": 3,
            "type": "bevel"
        },
        {
            "core_x_mm": 4,
            "core_y_mm": 0,
            "nx": 8,
            "ny": 6,
            "type": "sandCore",
            "nz": 12,
            "label": {"es": "Lijado"}
        }
    ],
    "stack": {
        "cell_thickness_mm": 1.5,
        "cells": [1, 2, 3, 4],
        "extra": [null, {"deep": [true]}],
        "layer_defs": [],
        "layer_thickness_mm": 0,
        "layers": 0,
        "length_mm": 120,
        "matrix_cols": 2,
        "matrix_rows": 2,
        "nx": 8,
        "ny": 6,
        "nz": 10,
        "width_mm": 40
    },
    "ui": {"steps": [{"label": "Crear", "description": "x\u00e9\ud83d\ude00"}], "current": 3},
    "version": 7
}

)";
    // Version 7 is accepted. The "ui" object, with its nested array and escaped surrogate pair, is
    // skipped without being stored.
    const ProjectRecipe read = parse_project_recipe(host);
    EXPECT_EQ(read.version, 7u);
    EXPECT_EQ(read.stack, doc.stack);
    EXPECT_EQ(read.ops, doc.ops);
    // This is the round trip through the engine's own writer. Only stack and ops are compared,
    // because the written version is not checked here.
    const ProjectRecipe own = parse_project_recipe(write_project_recipe(doc));
    EXPECT_EQ(own.stack, doc.stack);
    EXPECT_EQ(own.ops, doc.ops);
}

TEST(RecipeReader, ArrayFormsAndDefaults) {
    // The top level is [version, stack, ops]. The seven-element stack array gives width 10, length
    // 20, layers 3, layer thickness 1.5 and counts 4, 5, 6. Each array op lists its tag first and
    // then its fields in order, and object and array ops may be mixed.
    const ProjectRecipe doc = parse_project_recipe(
        R"([1, [10, 20, 3, 1.5, 4, 5, 6], [["twist", 3, 1, 2, 3], ["sandCore", 1, 2, 4, 5, 6],
            {"type": "bevel", "axis": 0, "side_a_thickness_mm": 1, "side_b_thickness_mm": 2, "nx": 1, "ny": 1,
             "nz": 1}]])");
    EXPECT_EQ(doc.stack.layers, 3u);
    EXPECT_TRUE(doc.stack.layer_defs.empty());
    // Fields absent from the array form keep their defaults, so the matrix column count is 0.
    EXPECT_EQ(doc.stack.matrix_cols, 0u);
    ASSERT_EQ(doc.ops.size(), 3u);
    // The integer 3 in ["twist", 3, 1, 2, 3] is read as the real turns 3.0.
    EXPECT_EQ(doc.ops[0], RecipeOp(TwistOp{3.0, 1, 2, 3}));
    EXPECT_EQ(doc.ops[1], RecipeOp(SandCoreOp{1.0, 2.0, 4, 5, 6}));
    EXPECT_EQ(doc.ops[2], RecipeOp(BevelOp{0, 1.0, 2.0, 1, 1, 1}));
}

TEST(RecipeReader, FailuresWithMessagesAndPositions) {
    struct Case {
        std::string text;
        const char* message;
    };
    // A column is the last character the reader consumed. For example, in {"version": 1.0} the
    // number occupies columns 13 to 15, so the error is at 15, and empty text reports column 0.
    // Missing fields are found when the object closes, so they point at its closing brace. The
    // 2000 nested brackets fail partway through the opening run, while the 200 in
    // AcceptedEdgeForms pass.
    const Case cases[] = {
        {"\xEF\xBB\xBF" + document_with(""), "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"version\": 1.0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 15"},
        {"{\"version\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {"{\"version\": \"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 15"},
        {"{\"version\": 4294967296}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
        {std::string("{") + minimal_stack + ", \"ops\": []}", "missing field `version` at line 2 column 40"},
        {"{\"version\": 1, \"stack\": {\"nz\": 3}, \"ops\": []}",
         "missing field `width_mm` at line 1 column 33"},
        {"{\"version\": 1,\n \"stack\": {\"nx\": 64.0}}",
         "invalid type: floating point `64.0`, expected u32 at line 2 column 21"},
        {"{\"version\": 1, \"version\": 2}", "duplicate field `version` at line 1 column 25"},
        {"{\"version\": 1, \"ops\": null}", "invalid type: null, expected a sequence at line 1 column 26"},
        {"{\"version\": 1, \"stack\": \"s\"}",
         "invalid type: string \"s\", expected struct StackRecipe at line 1 column 27"},
        {"{\"version\": 1, \"stack\": {\"layer_defs\": [{\"thickness_mm\": 1, \"material_id\": 256}]}}",
         "invalid value: integer `256`, expected u8 at line 1 column 78"},
        {"{\"version\": 1, \"stack\": {\"layer_defs\": [[1]]}}",
         "invalid length 1, expected struct StackLayerRecipe with 2 elements at line 1 column 43"},
        {"[1]", "invalid length 1, expected struct ProjectRecipe with 3 elements at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected struct ProjectRecipe at line 1 column 4"},
        {document_with("{\"type\": \"Twist\"}"),
         "unknown variant `Twist`, expected one of `twist`, `bevel`, `sandCore` at line 2 column 54"},
        // Quoted document text shows its control characters escaped.
        {"{\"version\": \"1\\u0000\\n\\u001f\\u007f\\t\"}",
         "invalid type: string \"1\\u0000\\n\\u001f\\u007f\\t\", expected u32 at line 1 column 37"},
        {document_with("{\"type\": \"tw\\u0000ist\"}"),
         "unknown variant `tw\\u0000ist`, expected one of `twist`, `bevel`, `sandCore` at line 2 column 60"},
        {document_with("{\"type\": \"sandcore\"}"),
         "unknown variant `sandcore`, expected one of `twist`, `bevel`, `sandCore` at line 2 column 57"},
        {document_with("{\"type\": 5}"),
         "invalid type: integer `5`, expected variant identifier at line 2 column 48"},
        {document_with("{\"turns\": 1}"), "missing field `type` at line 2 column 50"},
        {document_with("{\"type\": \"twist\", \"turns\": 1, \"type\": \"twist\"}"),
         "duplicate field `type` at line 2 column 75"},
        // Held members are read when the object ends, so their errors point at its closing brace.
        {document_with("{\"turns\": null, \"type\": \"twist\", \"nx\": 1, \"ny\": 1, \"nz\": 1}"),
         "invalid type: null, expected f64 at line 2 column 97"},
        {document_with("{\"nx\": 1, \"nx\": 1, \"type\": \"twist\"}"),
         "duplicate field `nx` at line 2 column 73"},
        {document_with("{\"type\": \"twist\", \"turns\": 1, \"nx\": 1, \"ny\": 1}"),
         "missing field `nz` at line 2 column 85"},
        {document_with("[\"twist\", 1, 2]"),
         "invalid length 2, expected struct variant RecipeOp::Twist with 4 elements at line 2 column 53"},
        {document_with("\"twist\""),
         "invalid type: string \"twist\", expected internally tagged enum RecipeOp at line 2 column 45"},
        {document_with("") + " {}", "trailing characters at line 2 column 42"},
        {document_with("") + " x", "trailing characters at line 2 column 42"},
        {"{\"version\" 1}", "expected `:` at line 1 column 12"},
        {"{\"version\": 1,}", "trailing comma at line 1 column 15"},
        {"{\"version\": 1 \"x\": 2}", "expected `,` or `}` at line 1 column 15"},
        {"{\"a\": \"\\q\"}", "invalid escape at line 1 column 9"},
        {"{\"a\": 1e999}", "number out of range at line 1 column 11"},
        {"{\"a\": 01}", "invalid number at line 1 column 7"},
        {"{\"a\": tru}", "expected ident at line 1 column 10"},
        {"{\"a\": [1, 2", "EOF while parsing a list at line 1 column 11"},
        {"{\"a\": \"abc", "EOF while parsing a string at line 1 column 10"},
        {"{\"ui\": " + std::string(2000, '[') + std::string(2000, ']') + "}",
         "recursion limit exceeded at line 1 column 1030"},
    };
    // The case text is streamed on failure so a mismatch names its input.
    for (const Case& c : cases)
        EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(RecipeReader, AcceptedEdgeForms) {
    // Trailing blank lines, "version" of any value, only the seven required stack keys, reals as integers.
    const ProjectRecipe doc =
        parse_project_recipe(document_with("{\"turns\": 3, \"type\": \"twist\", \"nx\": 1, "
                                           "\"ny\": 1, \"nz\": 1}") +
                             "\n\n\t\r\n");
    // The type tag may come after the other members, and the integer turns 3 becomes 3.0.
    EXPECT_EQ(doc.ops.at(0), RecipeOp(TwistOp{3.0, 1, 1, 1}));
    EXPECT_TRUE(doc.stack.layer_defs.empty());
    // Nesting below the record limit is fine in skipped values.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // substr(1) drops document_with's opening brace, so "ui" becomes the first key of the same
    // object and the 200-deep value must be skipped inside it.
    EXPECT_NO_THROW(parse_project_recipe("{\"ui\": " + deep + ", " + document_with("").substr(1)));
}

// The size a document's text is known by as the history grows is the size of the text written whole.
TEST(RecipeWriter, ItsSizeIsKnownWithoutWritingIt) {
    StackRecipe layers;
    layers.width_mm = 30.0;
    layers.length_mm = 200.0;
    layers.layers = 3;
    layers.layer_thickness_mm = 1.2;
    layers.nx = 6;
    layers.ny = 5;
    layers.nz = 8;
    layers.layer_defs = {{1.5, 1}, {0.1, 1}, {2.0, 3}};
    StackRecipe matrix;
    matrix.matrix_cols = 2;
    matrix.matrix_rows = 3;
    matrix.cell_thickness_mm = 2.5;
    matrix.cells = {1, 2, 3, 4, 255, 6};
    // The most layers and cells a stack may have, with the longest numbers: the largest stack text.
    StackRecipe largest = layers;
    // The largest stack uses the layer and matrix maxima with the longest shown number texts: a
    // 17-significant-digit real, 255 as material and cell, and 4294967295 as nx.
    largest.layers = ENGINE_DOC_LAYERS_MAX;
    largest.layer_thickness_mm = 0.012345678901234568;
    largest.nx = 4294967295u;
    largest.layer_defs.assign(ENGINE_DOC_LAYERS_MAX, {0.012345678901234568, 255});
    largest.cells.assign(size_t{ENGINE_DOC_MATRIX_SIDE_MAX} * ENGINE_DOC_MATRIX_SIDE_MAX, 255);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These values have unusual text forms: negative zero, the smallest subnormal, the real just
    // above 1, 1e15 and 1e16, and NaN. The sized count must match whatever text the writer
    // produces for each of them.
    const std::vector<RecipeOp> mixed = {
        TwistOp{2.0, 6, 5, 8},
        BevelOp{1, 1e-6, -0.0, 4, 5, 6},
        SandCoreOp{0.0, 1e15, 512, 640, 2048},
        TwistOp{5e-324, 4294967295u, 1, 1},
        BevelOp{0, 1.0000000000000002, nan, 1, 2, 3},
        SandCoreOp{1e16, 1e-7, 9, 99, 999},
    };
    struct Case {
        const char* name;
        // The stack is held by reference to the locals above, so the cases must not outlive them.
        const StackRecipe& stack;
        std::vector<RecipeOp> ops;
    };
    const Case cases[] = {
        {"layers", layers, {}},          {"matrix", matrix, {}},
        {"largest stack", largest, {}},  {"a twist", layers, {mixed[0]}},
        {"a bevel", matrix, {mixed[1]}}, {"a sand core", layers, {mixed[2]}},
        {"mixed", layers, mixed},        {"largest stack, mixed", largest, mixed},
    };
    for (const Case& c : cases) {
        // The per-op sizes are summed, then passed with the op count and the stack size. The
        // result must equal the written length exactly, not just bound it.
        uint64_t ops = 0;
        for (const RecipeOp& op : c.ops)
            ops += op_bytes(op);
        const ProjectRecipe doc{1, c.stack, c.ops};
        EXPECT_EQ(document_bytes(stack_bytes(c.stack), ops, c.ops.size()), write_project_recipe(doc).size())
            << c.name;
    }
    // Whatever stack a create makes fits with room to spare for the operations.
    EXPECT_LT(stack_bytes(largest), ENGINE_DOC_FILE_BYTES_MAX / 4);
}
