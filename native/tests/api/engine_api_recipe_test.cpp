#include "api/engine_state.h"
#include "document/document_limits.h"
#include "document/recipe_json.h"
#include "document/replay_capacity.h"
#include "engine_fixture.h"
#include "io/json_writer.h"
#include "temp_dir.h"
#include "test_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>

using namespace brakmor;
using namespace brakmor::test;

namespace {

// create + twist + bevel, with the number forms the document must keep to the byte.
const char* const golden_document = R"({
  "version": 1,
  "stack": {
    "width_mm": 30.0,
    "length_mm": 200.0,
    "layers": 3,
    "layer_thickness_mm": 1.2,
    "nx": 6,
    "ny": 5,
    "nz": 8,
    "layer_defs": [
      {
        "thickness_mm": 1.5,
        "material_id": 1
      },
      {
        "thickness_mm": 0.1,
        "material_id": 1
      },
      {
        "thickness_mm": 2.0,
        "material_id": 3
      }
    ],
    "matrix_cols": 0,
    "matrix_rows": 0,
    "cell_thickness_mm": 0.0,
    "cells": []
  },
  "ops": [
    {
      "type": "twist",
      "turns": 2.0,
      "nx": 6,
      "ny": 5,
      "nz": 8
    },
    {
      "type": "bevel",
      "axis": 1,
      "side_a_thickness_mm": 1e-6,
      "side_b_thickness_mm": -0.0,
      "nx": 4,
      "ny": 5,
      "nz": 6
    }
  ]
})";

void build_golden_history(Engine* e) {
    const double thicknesses[3] = {1.5, 0.1, 2.0};
    const uint8_t materials[3] = {1, 0, 3};
    ASSERT_TRUE(engine_create_stack_layers(e, 30.0, 200.0, 3, thicknesses, materials, 6, 5, 8));
    ASSERT_TRUE(engine_apply_twist(e, 2.0, 6, 5, 8));
    ASSERT_TRUE(engine_apply_bevel(e, 1, 0.000001, -0.0, 4, 5, 6));
}

// Everything a load may replace, to compare before and after.
struct EngineState {
    std::vector<const VoxelGrid*> grids;
    std::vector<uint64_t> ids;
    std::vector<RecipeOp> ops;
    uint64_t cursor, counter;
    std::optional<StackRecipe> base;
    uint64_t written_bytes; // of the stack and all operations
    OpMetrics metrics;

    explicit EngineState(const Engine& e)
        : ids(e.history.state_ids()), ops(e.history.ops()), cursor(e.history.cursor()),
          counter(e.history.state_counter()), base(e.base_recipe),
          written_bytes(e.base_recipe_bytes + e.history.ops_bytes(e.history.ops().size())),
          metrics(e.last_metrics) {
        for (const Snapshot& s : e.history.snapshots())
            grids.push_back(s.get());
    }
    bool operator==(const EngineState& o) const {
        return grids == o.grids && ids == o.ids && ops == o.ops && cursor == o.cursor &&
               counter == o.counter && base == o.base && written_bytes == o.written_bytes &&
               std::memcmp(&metrics, &o.metrics, sizeof metrics) == 0;
    }
};

// A document of a small layer stack with some fields replaced or added, and the given operations.
std::string small_document(const std::vector<std::pair<std::string, std::string>>& fields,
                           const std::string& ops = "") {
    std::vector<std::pair<std::string, std::string>> stack = {
        {"width_mm", "10"}, {"length_mm", "20"}, {"layers", "2"}, {"layer_thickness_mm", "1"},
        {"nx", "4"},        {"ny", "4"},         {"nz", "4"}};
    for (const auto& [key, value] : fields) {
        auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& f) { return f.first == key; });
        if (it != stack.end())
            it->second = value;
        else
            stack.emplace_back(key, value);
    }
    std::string text = "{\"version\": 1, \"stack\": {";
    for (size_t i = 0; i < stack.size(); ++i)
        text += (i ? ", \"" : "\"") + stack[i].first + "\": " + stack[i].second;
    return text + "}, \"ops\": [" + ops + "]}";
}

// count layers of 1 mm in the array form, the shortest a document can give them.
std::string explicit_layers(size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
        text += i ? ",[1,2]" : "[1,2]";
    return text + "]";
}

// count cells of material 1.
std::string cell_list(size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
        text += i ? ",1" : "1";
    return text + "]";
}

// count twists, each on the largest grid a document may name.
std::string largest_grid_twists(int count) {
    std::string ops;
    for (int i = 0; i < count; ++i)
        ops +=
            std::string(i ? ", " : "") + R"({"type": "twist", "turns": 1, "nx": 512, "ny": 640, "nz": 2048})";
    return ops;
}

// The most layers a stack may have, each with a thickness of 17 digits, and no operation: about a
// fifth of the largest document, the rest left to operations.
ProjectRecipe longest_layer_stack() {
    ProjectRecipe doc;
    StackRecipe& s = doc.stack;
    s.width_mm = 10.0;
    s.length_mm = 20.0;
    s.layers = ENGINE_DOC_LAYERS_MAX;
    s.layer_thickness_mm = 0.012345678901234568;
    s.nx = s.ny = s.nz = 2;
    for (uint32_t i = 0; i < ENGINE_DOC_LAYERS_MAX; ++i)
        s.layer_defs.push_back({0.012345678901234568, static_cast<uint8_t>(1 + i % 2)});
    return doc;
}

// A bevel of the longest numbers on a 2 x 2 x 2 grid: quick to replay, long to write.
const BevelOp long_bevel{0, 0.012345678901234568, 0.023456789012345678, 2, 2, 2};

// A layer stack and its bevels as compactly as a document can give them: records as arrays, no blanks.
std::string compact_text(const ProjectRecipe& doc) {
    const auto real = [](double v) {
        std::string out;
        json::append_real(out, v);
        return out;
    };
    const StackRecipe& s = doc.stack;
    std::string text = "{\"version\":1,\"stack\":[" + real(s.width_mm) + "," + real(s.length_mm) + "," +
                       std::to_string(s.layers) + "," + real(s.layer_thickness_mm) + "," +
                       std::to_string(s.nx) + "," + std::to_string(s.ny) + "," + std::to_string(s.nz) + ",[";
    for (size_t i = 0; i < s.layer_defs.size(); ++i) {
        text += i ? ",[" : "[";
        json::append_real(text, s.layer_defs[i].thickness_mm);
        text += "," + std::to_string(s.layer_defs[i].material_id) + "]";
    }
    text += "]],\"ops\":[";
    for (size_t i = 0; i < doc.ops.size(); ++i) {
        const auto& b = std::get<BevelOp>(doc.ops[i]);
        text += i ? ",[\"bevel\"," : "[\"bevel\",";
        text += std::to_string(b.axis) + ",";
        json::append_real(text, b.side_a_thickness_mm);
        text += ",";
        json::append_real(text, b.side_b_thickness_mm);
        text += "," + std::to_string(b.nx) + "," + std::to_string(b.ny) + "," + std::to_string(b.nz) + "]";
    }
    return text + "]}";
}

} // namespace

TEST(RecipeDocument, GoldenBytesAndRoundTrip) {
    TempDir dir;
    EnginePtr live(engine_new());
    build_golden_history(live.get());
    const std::string path = dir.file("golden.kelm");
    ASSERT_TRUE(engine_save_recipe(live.get(), path.c_str()));
    EXPECT_EQ(read_bytes(path), golden_document);

    EnginePtr loaded(engine_new());
    ASSERT_TRUE(create_matrix(loaded.get())); // an earlier history that the load replaces
    ASSERT_TRUE(engine_load_recipe(loaded.get(), path.c_str())) << last_error(loaded.get());
    const History& a = live->history;
    const History& b = loaded->history;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.cursor(), 2u);
    EXPECT_EQ(b.state_ids(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(b.ops(), a.ops());
    EXPECT_EQ(loaded->base_recipe, live->base_recipe);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same_voxels(*a.snapshots()[i], *b.snapshots()[i])) << i;
    const OpMetrics m = metrics(loaded.get());
    EXPECT_EQ(m.op_code, ENGINE_OP_LOAD_RECIPE);
    EXPECT_EQ(m.exec_mode, ENGINE_EXEC_NONE);
    EXPECT_EQ(m.nx, 4u);
    EXPECT_EQ(m.nz, 6u);
    EXPECT_EQ(m.voxel_count, 4u * 5 * 6);
    EXPECT_EQ(m.op_ms, 0.0);

    const std::string again = dir.file("again.kelm");
    ASSERT_TRUE(engine_save_recipe(loaded.get(), again.c_str()));
    EXPECT_EQ(read_bytes(again), golden_document);
    // The next operation continues the numbering after the loaded steps.
    ASSERT_TRUE(engine_apply_twist(loaded.get(), 1.0, 4, 5, 6));
    EXPECT_EQ(state_id(loaded.get()), 4u);
}

// A live CPU twist writes its section line twice (the kernel's result, the live operation's); the
// same twist replayed by a load writes it once.
TEST(RecipeDocument, ReplayedTwistWritesItsSectionOnce) {
    TempDir dir;
    EnginePtr live(engine_new());
    ASSERT_TRUE(create_matrix(live.get()));
    testing::internal::CaptureStderr();
    const bool twisted = engine_apply_twist(live.get(), 1.5, 16, 12, 20);
    const std::string live_log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(twisted);
    const std::string section = live_log.substr(0, live_log.find('\n') + 1);
    ASSERT_EQ(section.rfind("[Native] twistSection applyTwist ", 0), 0u) << live_log;
    EXPECT_EQ(live_log.rfind(section + section, 0), 0u) << live_log;
    const std::string path = dir.file("twist.kelm");
    ASSERT_TRUE(engine_save_recipe(live.get(), path.c_str()));

    EnginePtr loaded(engine_new());
    testing::internal::CaptureStderr();
    const bool opened = engine_load_recipe(loaded.get(), path.c_str());
    const std::string load_log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << last_error(loaded.get());
    EXPECT_EQ(load_log, section);
}

TEST(RecipeDocument, SaveLeavesOutTheRedoTail) {
    TempDir dir;
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get(), 8, 6, 10));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(engine_apply_sand_core(e.get(), 5.0 + i, 0.0, 8, 6, 10));
    ASSERT_TRUE(engine_undo(e.get()));
    ASSERT_TRUE(engine_undo(e.get()));
    const EngineState before(*e);
    const std::string path = dir.file("three.kelm");
    ASSERT_TRUE(engine_save_recipe(e.get(), path.c_str()));
    EXPECT_TRUE(EngineState(*e) == before);

    EnginePtr loaded(engine_new());
    ASSERT_TRUE(engine_load_recipe(loaded.get(), path.c_str()));
    uint32_t cursor = 0, count = 0;
    ASSERT_TRUE(engine_history_cursor(loaded.get(), &cursor, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(cursor, 3u);
    EXPECT_FALSE(engine_redo(loaded.get()));
}

TEST(RecipeDocument, FailedLoadLeavesTheEngineUntouched) {
    TempDir dir;
    EnginePtr e(engine_new());
    build_golden_history(e.get());
    ASSERT_TRUE(engine_undo(e.get()));
    const EngineState before(*e);

    const std::string doc_head =
        std::string(golden_document).substr(0, std::string(golden_document).find("\"ops\""));
    struct Case {
        const char* name;
        std::string bytes;
        std::string error_prefix;
    };
    const Case cases[] = {
        {"syntax", "{\"version\": 1,", "recipe inválida: EOF while parsing an object at line 1 column 14"},
        {"not utf-8", std::string(golden_document) + "\xff",
         "error leyendo recipe: stream did not contain valid UTF-8"},
        {"bad op late",
         doc_head + "\"ops\": [{\"type\": \"twist\", \"turns\": 1, \"nx\": 6, \"ny\": 5, \"nz\": 8}, 7]}",
         "recipe inválida: invalid type: integer `7`, expected internally tagged enum RecipeOp"},
        {"overflowing grid",
         doc_head + "\"ops\": [{\"type\": \"twist\", \"turns\": 1, \"nx\": 4294967295, "
                    "\"ny\": 4294967295, \"nz\": 4294967295}]}",
         "recipe inválida: `nx` de la operación 1 fuera de los límites: 4294967295 (de 1 a 512)"},
        {"beyond memory", doc_head + "\"ops\": [" + largest_grid_twists(4000) + "]}",
         "recipe inválida: reconstruir la historia necesita "},
        {"billions of layers",
         R"({"version": 1, "stack": {"width_mm": 1, "length_mm": 1, "layers": 4000000000, "layer_thickness_mm": 1,
             "nx": 2, "ny": 2, "nz": 2}, "ops": []})",
         "recipe inválida: `layers` del stack fuera de los límites: 4000000000 (de 2 a 65536)"},
    };
    // Values outside the program's limits, each refused with its field before any work.
    const Case limits[] = {
        {"width -30", small_document({{"width_mm", "-30"}}),
         "recipe inválida: `width_mm` del stack fuera de los límites: -30.0 (de 1.0 a 2000.0)"},
        {"width 1e308", small_document({{"width_mm", "1e308"}}),
         "recipe inválida: `width_mm` del stack fuera de los límites: 1e+308 (de 1.0 a 2000.0)"},
        {"length", small_document({{"length_mm", "5000.5"}}),
         "recipe inválida: `length_mm` del stack fuera de los límites: 5000.5 (de 1.0 a 5000.0)"},
        {"layer", small_document({{"layer_defs", R"([{"thickness_mm": 1, "material_id": 1},
                                                 {"thickness_mm": 1e300, "material_id": 2}])"}}),
         "recipe inválida: `thickness_mm` de la capa 2 fuera de los límites: 1e+300 (de 0.0 a 20.0)"},
        {"layer count", small_document({{"layers", "65537"}}),
         "recipe inválida: `layers` del stack fuera de los límites: 65537 (de 2 a 65536)"},
        {"explicit layers", small_document({{"layer_defs", explicit_layers(65537)}}),
         "recipe inválida: `layer_defs` del stack fuera de los límites: 65537 (de 2 a 65536)"},
        // More cells than the largest matrix holds, which a layer stack keeps without reading them.
        {"cells", small_document({{"cells", cell_list(65537)}}),
         "recipe inválida: `cells` del stack fuera de los límites: 65537 (de 4 a 65536)"},
        {"cell thickness",
         small_document({{"matrix_cols", "2"},
                         {"matrix_rows", "2"},
                         {"cells", "[1, 2, 2, 1]"},
                         {"cell_thickness_mm", "0.05"}}),
         "recipe inválida: `cell_thickness_mm` del stack fuera de los límites: 0.05 (de 0.1 a 50.0)"},
        // The editor holds at most 256 x 256 cells; a wider matrix is refused whether its cells match or not.
        {"wide matrix",
         small_document({{"matrix_cols", "100000"}, {"matrix_rows", "2"}, {"cells", "[1, 2, 2, 1]"}}),
         "recipe inválida: `matrix_cols` del stack fuera de los límites: 100000 (de 2 a 256)"},
        {"tall matrix", small_document({{"matrix_cols", "2"}, {"matrix_rows", "257"}, {"cells", "[]"}}),
         "recipe inválida: `matrix_rows` del stack fuera de los límites: 257 (de 2 a 256)"},
        {"zero count", small_document({{"nz", "0"}}),
         "recipe inválida: `nz` del stack fuera de los límites: 0 (de 1 a 2048)"},
        {"count above the largest grid", small_document({{"ny", "641"}}),
         "recipe inválida: `ny` del stack fuera de los límites: 641 (de 1 a 640)"},
        {"turns", small_document({}, R"({"type": "twist", "turns": 1e308, "nx": 4, "ny": 4, "nz": 4})"),
         "recipe inválida: `turns` de la operación 1 fuera de los límites: 1e+308 (de 0.0 a 50.0)"},
        {"negative turns", small_document({}, R"({"type": "twist", "turns": -1, "nx": 4, "ny": 4, "nz": 4})"),
         "recipe inválida: `turns` de la operación 1 fuera de los límites: -1.0 (de 0.0 a 50.0)"},
        {"bevel axis", small_document({}, R"({"type": "bevel", "axis": 7, "side_a_thickness_mm": 1,
                                "side_b_thickness_mm": 2, "nx": 4, "ny": 4, "nz": 4})"),
         "recipe inválida: `axis` de la operación 1 fuera de los límites: 7 (0 = X, 1 = Y)"},
        {"bevel side", small_document({}, R"({"type": "bevel", "axis": 0, "side_a_thickness_mm": 1,
                                "side_b_thickness_mm": -2, "nx": 4, "ny": 4, "nz": 4})"),
         "recipe inválida: `side_b_thickness_mm` de la operación 1 fuera de los límites: -2.0 (de 0.0 a "
         "20000.0)"},
        {"half-extent",
         small_document({}, R"({"type": "sandCore", "core_x_mm": 1, "core_y_mm": 1e308, "nx": 4, "ny": 4,
                                "nz": 4}, {"type": "twist", "turns": 1, "nx": 4, "ny": 4, "nz": 4})"),
         "recipe inválida: `core_y_mm` de la operación 1 fuera de los límites: 1e+308 (de 0.0 a 10000.0)"},
        {"second operation's grid",
         small_document({}, R"({"type": "twist", "turns": 1, "nx": 4, "ny": 4, "nz": 4},
                               {"type": "twist", "turns": 1, "nx": 1500000000, "ny": 1, "nz": 1})"),
         "recipe inválida: `nx` de la operación 2 fuera de los límites: 1500000000 (de 1 a 512)"},
    };
    for (const Case& c : limits) {
        const std::string path = dir.file("bad.kelm");
        write_bytes(path, c.bytes);
        EXPECT_FALSE(engine_load_recipe(e.get(), path.c_str())) << c.name;
        EXPECT_EQ(last_error(e.get()), c.error_prefix) << c.name;
        EXPECT_TRUE(EngineState(*e) == before) << c.name;
    }
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.kelm");
        write_bytes(path, c.bytes);
        EXPECT_FALSE(engine_load_recipe(e.get(), path.c_str())) << c.name;
        EXPECT_EQ(last_error(e.get()).rfind(c.error_prefix, 0), 0u) << c.name << ": " << last_error(e.get());
        EXPECT_TRUE(EngineState(*e) == before) << c.name;
    }
    EXPECT_FALSE(engine_load_recipe(e.get(), dir.file("missing.kelm").c_str()));
    EXPECT_EQ(last_error(e.get()), "error leyendo recipe: No such file or directory");
    EXPECT_FALSE(engine_load_recipe(e.get(), "\xc3("));
    EXPECT_EQ(last_error(e.get()), "path de entrada inválido");
    EXPECT_FALSE(engine_load_recipe(e.get(), nullptr));
    EXPECT_EQ(last_error(e.get()), "path de entrada inválido");
    EXPECT_TRUE(EngineState(*e) == before);
}

// A file larger than any document is refused before it is read, however sparse: a 4 GiB one once took
// minutes and gigabytes to end in a syntax error. At the bound itself the reader has its say.
TEST(RecipeDocument, FilesLargerThanAnyDocumentAreNotRead) {
    TempDir dir;
    EnginePtr e(engine_new());
    build_golden_history(e.get());
    const EngineState before(*e);
    const std::string too_large = "error leyendo recipe: documento demasiado grande: más de 33554432 bytes";
    const std::pair<uint64_t, std::string> cases[] = {
        {ENGINE_DOC_FILE_BYTES_MAX, "recipe inválida: expected value at line 1 column 1"},
        {ENGINE_DOC_FILE_BYTES_MAX + 1, too_large},
        {uint64_t{4} << 30, too_large},
    };
    for (const auto& [size, text] : cases) {
        const std::string path = dir.file("sparse.kelm");
        write_bytes(path, "");
        std::filesystem::resize_file(path, size); // a hole, read as zeros
        EXPECT_FALSE(engine_load_recipe(e.get(), path.c_str())) << size;
        EXPECT_EQ(last_error(e.get()), text) << size;
        EXPECT_TRUE(EngineState(*e) == before) << size;
    }
}

// The engine writes no document its reader would refuse: a text past the bound (here half a million
// layers, put in place behind the entry points, which refuse so many and keep every history within it)
// comes out neither as a file nor as text.
TEST(RecipeDocument, NoDocumentLargerThanTheReaderTakesIsWritten) {
    TempDir dir;
    EnginePtr e(engine_new());
    const double two[2] = {1, 1};
    const uint8_t ids[2] = {1, 2};
    ASSERT_TRUE(engine_create_stack_layers(e.get(), 10, 10, 2, two, ids, 1, 1, 1)) << last_error(e.get());
    e->base_recipe->layer_defs.assign(500000, {0.001, 1});
    const std::string too_large = "documento demasiado grande: más de 33554432 bytes";
    const std::string path = dir.file("many.kelm");
    EXPECT_FALSE(engine_save_recipe(e.get(), path.c_str()));
    EXPECT_EQ(last_error(e.get()), too_large);
    EXPECT_FALSE(std::filesystem::exists(path));
    uint64_t length = 0;
    EXPECT_FALSE(engine_recipe_text(e.get(), nullptr, 0, &length));
    EXPECT_EQ(last_error(e.get()), too_large);
}

// Whatever the engine holds it can write: a compact document whose written form would pass the largest
// document is refused at loading, and an operation that would take the document past it is refused.
// Both were taken once, and every save after them refused. After an undo the redo step goes, so the
// same operation fits again.
TEST(RecipeDocument, EveryHistoryHeldCanBeWritten) {
    TempDir dir;
    ProjectRecipe small;
    small.ops.assign(1, long_bevel);
    const uint64_t small_one = write_project_recipe(small).size();
    small.ops.assign(2, long_bevel);
    const uint64_t each = write_project_recipe(small).size() - small_one;
    ProjectRecipe doc = longest_layer_stack();
    doc.ops.assign(1, long_bevel);
    const uint64_t one = write_project_recipe(doc).size();
    const size_t most = static_cast<size_t>((ENGINE_DOC_FILE_BYTES_MAX - one) / each + 1);
    doc.ops.assign(most, long_bevel);
    const uint64_t full = one + (most - 1) * each; // as the engine's text shows below
    ASSERT_GT(full + each, ENGINE_DOC_FILE_BYTES_MAX);
    const std::string past_text =
        "el documento tendría " + std::to_string(full + each) + " bytes al guardarse, más de 33554432";

    EnginePtr e(engine_new());
    build_golden_history(e.get());
    const EngineState before(*e);
    doc.ops.push_back(long_bevel);
    const std::string past = dir.file("past.kelm");
    write_bytes(past, compact_text(doc));
    ASSERT_LE(std::filesystem::file_size(past), ENGINE_DOC_FILE_BYTES_MAX);
    EXPECT_FALSE(engine_load_recipe(e.get(), past.c_str()));
    EXPECT_EQ(last_error(e.get()), "recipe inválida: " + past_text);
    EXPECT_TRUE(EngineState(*e) == before);

    doc.ops.pop_back();
    const std::string at = dir.file("at.kelm");
    write_bytes(at, compact_text(doc));
    ASSERT_TRUE(engine_load_recipe(e.get(), at.c_str())) << last_error(e.get());
    const EngineState loaded(*e);
    const auto& b = long_bevel;
    EXPECT_FALSE(engine_apply_bevel(e.get(), b.axis, b.side_a_thickness_mm, b.side_b_thickness_mm, 2, 2, 2));
    EXPECT_EQ(last_error(e.get()), "historia demasiado larga: " + past_text);
    EXPECT_TRUE(EngineState(*e) == loaded);

    ASSERT_TRUE(engine_undo(e.get()));
    EXPECT_TRUE(engine_apply_bevel(e.get(), b.axis, b.side_a_thickness_mm, b.side_b_thickness_mm, 2, 2, 2))
        << last_error(e.get());
    uint64_t length = 0;
    EXPECT_TRUE(engine_recipe_text(e.get(), nullptr, 0, &length)) << last_error(e.get());
    EXPECT_EQ(length, full);
}

// A history whose document is exactly ENGINE_DOC_FILE_BYTES_MAX bytes is held, saved and read again;
// a file one byte longer is not read.
TEST(RecipeDocument, ADocumentOfExactlyTheBoundIsSavedAndRead) {
    TempDir dir;
    const auto size_of = [](const ProjectRecipe& doc) { return write_project_recipe(doc).size(); };
    ProjectRecipe small;
    small.ops.assign(1, long_bevel);
    const uint64_t small_one = size_of(small);
    // Bevels whose first thickness has fewer digits, by how much shorter their op is written.
    const std::string digits = "0.0123456789123456789";
    std::map<uint64_t, BevelOp> shorter;
    for (size_t length = 4; length < digits.size(); ++length) {
        BevelOp op = long_bevel;
        op.side_a_thickness_mm = std::stod(digits.substr(0, length));
        small.ops.assign(1, op);
        if (size_of(small) < small_one)
            shorter.emplace(small_one - size_of(small), op);
    }
    const uint64_t most_cut = shorter.rbegin()->first;
    for (uint64_t cut = 1; cut <= most_cut; ++cut)
        ASSERT_TRUE(shorter.count(cut)) << cut;
    small.ops.assign(2, long_bevel);
    const uint64_t each = size_of(small) - small_one;
    ProjectRecipe doc = longest_layer_stack();
    doc.ops.assign(1, long_bevel);
    const uint64_t one = size_of(doc);
    // One op past the bound, then as many ops cut as bring it back to the bound exactly.
    const size_t ops = static_cast<size_t>((ENGINE_DOC_FILE_BYTES_MAX - one) / each + 2);
    uint64_t over = one + (ops - 1) * each - ENGINE_DOC_FILE_BYTES_MAX;
    ASSERT_LE(over, each);
    doc.ops.assign(ops, long_bevel);
    for (size_t k = 0; over > 0; ++k) {
        const uint64_t cut = std::min(over, most_cut);
        doc.ops[k] = shorter.at(cut);
        over -= cut;
    }
    ASSERT_EQ(size_of(doc), ENGINE_DOC_FILE_BYTES_MAX);

    EnginePtr e(engine_new());
    const std::string compact = dir.file("compact.kelm");
    write_bytes(compact, compact_text(doc));
    ASSERT_TRUE(engine_load_recipe(e.get(), compact.c_str())) << last_error(e.get());
    uint64_t length = 0;
    EXPECT_TRUE(engine_recipe_text(e.get(), nullptr, 0, &length)) << last_error(e.get());
    EXPECT_EQ(length, ENGINE_DOC_FILE_BYTES_MAX);
    const std::string saved = dir.file("saved.kelm");
    ASSERT_TRUE(engine_save_recipe(e.get(), saved.c_str())) << last_error(e.get());
    EXPECT_EQ(std::filesystem::file_size(saved), ENGINE_DOC_FILE_BYTES_MAX);
    EXPECT_TRUE(engine_load_recipe(e.get(), saved.c_str())) << last_error(e.get());

    std::ofstream(saved, std::ios::binary | std::ios::app) << ' ';
    EXPECT_FALSE(engine_load_recipe(e.get(), saved.c_str()));
    EXPECT_EQ(last_error(e.get()), "error leyendo recipe: documento demasiado grande: más de 33554432 bytes");
}

// The size the engine keeps of the document of the current step, through creates, operations, undo,
// an operation that cuts the redo steps, and a load, is the size of the text it writes.
TEST(RecipeDocument, TheEngineKnowsTheSizeOfItsDocument) {
    TempDir dir;
    EnginePtr e(engine_new());
    const auto expect_known_size = [&](const char* step) {
        const auto kept = static_cast<size_t>(e->history.cursor());
        uint64_t length = 0;
        ASSERT_TRUE(engine_recipe_text(e.get(), nullptr, 0, &length)) << step << ": " << last_error(e.get());
        EXPECT_EQ(document_bytes(e->base_recipe_bytes, e->history.ops_bytes(kept), kept), length) << step;
    };
    ASSERT_TRUE(create_matrix(e.get(), 4, 3, 5));
    expect_known_size("matrix");
    ASSERT_TRUE(engine_apply_twist(e.get(), 1.25, 4, 3, 5));
    ASSERT_TRUE(engine_apply_bevel(e.get(), 1, 0.5, 1e-6, 5, 4, 3));
    expect_known_size("twist, bevel");
    ASSERT_TRUE(engine_undo(e.get()));
    expect_known_size("undo");
    ASSERT_TRUE(engine_apply_sand_core(e.get(), 3.0, 0.0, 6, 5, 4));
    expect_known_size("sand core in place of the bevel");
    ASSERT_TRUE(engine_undo(e.get()));
    ASSERT_TRUE(engine_undo(e.get()));
    expect_known_size("back to the stack");
    ASSERT_TRUE(engine_redo(e.get()));
    expect_known_size("redo");
    build_golden_history(e.get());
    expect_known_size("layers, twist, bevel");
    const std::string path = dir.file("doc.kelm");
    write_bytes(path, golden_document);
    ASSERT_TRUE(engine_load_recipe(e.get(), path.c_str())) << last_error(e.get());
    expect_known_size("loaded");
    ASSERT_TRUE(engine_undo(e.get()));
    ASSERT_TRUE(engine_apply_twist(e.get(), 12.5, 6, 5, 8));
    expect_known_size("loaded, undo, twist");
}

TEST(RecipeDocument, EmptyOpsGiveOneStep) {
    TempDir dir;
    const std::string path = dir.file("empty.kelm");
    write_bytes(path, R"({"version": 1, "stack": {"width_mm": 10, "length_mm": 20, "layers": 3,
        "layer_thickness_mm": 1, "nx": 4, "ny": 6, "nz": 5}, "ops": []})");
    EnginePtr e(engine_new());
    ASSERT_TRUE(engine_load_recipe(e.get(), path.c_str()));
    EXPECT_EQ(state_id(e.get()), 1u);
    EXPECT_EQ(e->history.cursor(), 0u);
    EXPECT_EQ(metrics(e.get()).op_code, ENGINE_OP_LOAD_RECIPE);
    EXPECT_EQ(metrics(e.get()).ny, 6u);
    EXPECT_FALSE(engine_undo(e.get()));
}

TEST(RecipeDocument, SaveFailures) {
    TempDir dir;
    EnginePtr e(engine_new());
    const std::string path = dir.file("none.kelm");
    EXPECT_FALSE(engine_save_recipe(e.get(), path.c_str()));
    EXPECT_EQ(last_error(e.get()), "no hay stack base para guardar");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(engine_save_recipe(e.get(), nullptr));
    EXPECT_EQ(last_error(e.get()), "path de salida inválido");
    EXPECT_FALSE(engine_save_recipe(nullptr, path.c_str()));

    ASSERT_TRUE(create_matrix(e.get()));
    EXPECT_FALSE(engine_save_recipe(e.get(), dir.file("no/such/folder.kelm").c_str()));
    EXPECT_EQ(last_error(e.get()), "error guardando recipe: No such file or directory");

    // A save that cannot replace the target leaves what was there and no temporary file beside it.
    const std::string blocked = dir.file("blocked.kelm");
    std::filesystem::create_directory(blocked);
    write_bytes(blocked + "/keep", "x");
    EXPECT_FALSE(engine_save_recipe(e.get(), blocked.c_str()));
    EXPECT_EQ(last_error(e.get()).rfind("error guardando recipe: ", 0), 0u);
    EXPECT_EQ(read_bytes(blocked + "/keep"), "x");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);

    // Saving over an existing document replaces it whole.
    const std::string doc = dir.file("doc.kelm");
    write_bytes(doc, std::string(100000, 'x'));
    ASSERT_TRUE(engine_save_recipe(e.get(), doc.c_str()));
    EXPECT_EQ(read_bytes(doc).front(), '{');
    EXPECT_EQ(read_bytes(doc).back(), '}');
}

// The text a caller writes itself is the file's, byte for byte; a short buffer gets only the length.
TEST(RecipeDocument, TextIsTheSavedFile) {
    TempDir dir;
    EnginePtr e(engine_new());
    uint64_t length = 0;
    EXPECT_FALSE(engine_recipe_text(e.get(), nullptr, 0, &length));
    EXPECT_EQ(last_error(e.get()), "no hay stack base para guardar");
    ASSERT_TRUE(create_matrix(e.get()));
    EXPECT_FALSE(engine_recipe_text(e.get(), nullptr, 0, nullptr));
    EXPECT_EQ(last_error(e.get()), "salida nula para recipe");
    EXPECT_FALSE(engine_recipe_text(nullptr, nullptr, 0, &length));

    ASSERT_TRUE(engine_recipe_text(e.get(), nullptr, 0, &length));
    ASSERT_GT(length, 0u);
    std::string exact(length, '#');
    ASSERT_TRUE(engine_recipe_text(e.get(), exact.data(), length, &length));
    EXPECT_EQ(exact, std::string(length, '#'));
    std::string text(length + 1, '#');
    ASSERT_TRUE(engine_recipe_text(e.get(), text.data(), length + 1, &length));
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    const std::string path = dir.file("doc.kelm");
    ASSERT_TRUE(engine_save_recipe(e.get(), path.c_str()));
    EXPECT_EQ(text, read_bytes(path));
}

// Small documents that once cost far more than the grids they describe (found by fuzzing).
TEST(RecipeDocument, CraftedDocuments) {
    const std::string fixtures = BRAKMOR_TEST_FIXTURES;
    EnginePtr e(engine_new());
    EXPECT_FALSE(engine_load_recipe(e.get(), (fixtures + "/version_with_nul.kelm").c_str()));
    EXPECT_EQ(last_error(e.get()),
              "recipe inválida: invalid type: string \"1\\u0000 tail\", expected u32 at line 1 column 26");

    // Operations on grids with a zero count, and a row of 1.5 billion voxels that took a minute and
    // gigabytes to rebuild: refused before any work.
    for (const char* name : {"sand_core_empty_grid.kelm", "sand_core_empty_slices.kelm",
                             "twist_wide_row.kelm", "matrix_wide_row.kelm"}) {
        EXPECT_FALSE(engine_load_recipe(e.get(), (fixtures + "/" + name).c_str())) << name;
        EXPECT_NE(last_error(e.get()).find("fuera de los límites"), std::string::npos) << last_error(e.get());
        EXPECT_EQ(e->history.size(), 0u) << name;
    }

    // A row of 1.5 billion voxels, as a matrix stack and as a twist: too large to rebuild here, but
    // their rebuild needs the grids (snapshots and two working grids) and no table of that size.
    const uint64_t row = 1'500'000'000;
    const std::pair<const char*, uint64_t> wide[] = {{"matrix_wide_row.kelm", 3 * row + 4 * 3},
                                                     {"twist_wide_row.kelm", 64 + 3 * row + 2 * 24}};
    for (const auto& [name, need] : wide) {
        const ProjectRecipe doc = parse_project_recipe(read_bytes(fixtures + "/" + name));
        EXPECT_EQ(replay_need_bytes(doc), need) << name;
    }
}

TEST(RecipeDocument, LimitsAreInclusive) {
    // The largest grid and every bound itself pass; the check runs before any voxel exists.
    ProjectRecipe doc = parse_project_recipe(small_document(
        {{"width_mm", "2000"}, {"length_mm", "1"}, {"nx", "512"}, {"ny", "640"}, {"nz", "2048"}},
        R"({"type": "twist", "turns": 50, "nx": 1, "ny": 1, "nz": 1},
           {"type": "bevel", "axis": 1, "side_a_thickness_mm": 0, "side_b_thickness_mm": 20000,
            "nx": 512, "ny": 640, "nz": 2048},
           {"type": "sandCore", "core_x_mm": 10000, "core_y_mm": 0, "nx": 2, "ny": 2, "nz": 2})"));
    EXPECT_NO_THROW(check_document_limits(doc));
    doc.stack.matrix_cols = 256;
    doc.stack.matrix_rows = 256;
    doc.stack.cells.assign(256 * 256, 1);
    doc.stack.cell_thickness_mm = 50;
    EXPECT_NO_THROW(check_document_limits(doc));
    doc.stack.matrix_cols = doc.stack.matrix_rows = 0;
    doc.stack.cells.clear();
    doc.stack.layers = ENGINE_DOC_LAYERS_MAX;
    EXPECT_NO_THROW(check_document_limits(doc));
    doc.stack.layer_defs.assign(ENGINE_DOC_LAYERS_MAX, {1.0, 2});
    EXPECT_NO_THROW(check_document_limits(doc));
    // A layer stack's cell thickness is never read, so it is not held to the matrix's limits.
    doc.stack.cell_thickness_mm = 1e300;
    EXPECT_NO_THROW(check_document_limits(doc));
}
