/*
 * Checks that the engine's C entry points for making stacks and applying twist, bevel and sand
 * core refuse values just past the bounds the recipe document reader keeps. The refusal must use
 * the reader's own words, come after the entry point's own checks, and leave the engine's state
 * unchanged. Small factories wrap each call as a function of an Engine so that tables of cases can
 * hold them, and expect_failures runs each entry. Fenced buffers end against an unreadable page,
 * so an entry point that reads past the count it was given crashes instead of passing. The last
 * two tests save histories made at the bounds, open them in a fresh engine and compare the text.
 */
#include "engine_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace brakmor::test;

namespace {

// count values of T that end where an unreadable page begins, so that reading one more faults.
template <class T> class Fenced {
  public:
    // Maps two anonymous pages and places data_ so the count values end exactly where the second
    // page starts. For example, with 4096-byte pages, count 4 and T = double, data_ sits at base_
    // + 4096 - 32. The count times sizeof(T) must fit in one page, or data_ would land before
    // base_.
    Fenced(size_t count, T fill) : page_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))) {
        void* base = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base, MAP_FAILED);
        base_ = static_cast<uint8_t*>(base);
        // The second page is made unreadable, so touching data_[count] faults at once instead of
        // quietly reading whatever follows.
        EXPECT_EQ(::mprotect(base_ + page_, page_, PROT_NONE), 0);
        // Pointer arithmetic on T* steps back count * sizeof(T) bytes from the start of the
        // unreadable page.
        data_ = reinterpret_cast<T*>(base_ + page_) - count;
        std::fill(data_, data_ + count, fill);
    }
    // Unmaps both pages in one call; copying is deleted so that no two objects unmap the same
    // mapping.
    ~Fenced() { ::munmap(base_, 2 * page_); }
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;

    // Gives the first of the count values; the value just past the last one is already unreadable.
    const T* data() const { return data_; }

  private:
    size_t page_;
    uint8_t* base_ = nullptr;
    T* data_ = nullptr;
};

// Material 2 for up to 257 by 257 cells, enough for the largest counts the first test passes, one
// past the 256 limit on either side.
const std::vector<uint8_t> cells(257 * 257, 2);

// Captures its arguments by value, so the returned function can be called after they are gone. The
// layer count is the number of thicknesses, and every layer gets material id 1.
std::function<bool(Engine*)> layers(double width, double length, std::vector<double> thicknesses, uint32_t nx,
                                    uint32_t ny, uint32_t nz) {
    return [=](Engine* e) {
        const std::vector<uint8_t> ids(thicknesses.size(), 1);
        return engine_create_stack_layers(e, width, length, static_cast<uint32_t>(thicknesses.size()),
                                          thicknesses.data(), ids.data(), nx, ny, nz);
    };
}

// Every matrix case reads from the shared cells table above, whatever counts it names.
std::function<bool(Engine*)> matrix(double width, double length, uint32_t cols, uint32_t rows, double cell,
                                    uint32_t nx, uint32_t ny, uint32_t nz) {
    return [=](Engine* e) {
        return engine_create_stack_matrix(e, width, length, cols, rows, cell, cells.data(), nx, ny, nz);
    };
}

// The default resolution of 4 on each axis stays inside its bounds, so only the value a case names
// is out of range.
std::function<bool(Engine*)> twist(double turns, uint32_t nx = 4, uint32_t ny = 4, uint32_t nz = 4) {
    return [=](Engine* e) { return engine_apply_twist(e, turns, nx, ny, nz); };
}

std::function<bool(Engine*)> bevel(uint32_t axis, double a, double b, uint32_t nx = 4, uint32_t ny = 4,
                                   uint32_t nz = 4) {
    return [=](Engine* e) { return engine_apply_bevel(e, axis, a, b, nx, ny, nz); };
}

std::function<bool(Engine*)> sand_core(double x, double y, uint32_t nx = 4, uint32_t ny = 4,
                                       uint32_t nz = 4) {
    return [=](Engine* e) { return engine_apply_sand_core(e, x, y, nx, ny, nz); };
}

// Asks twice. First, with no buffer and zero room, it learns the length. Then it passes length +
// 1, so the terminating zero lands in the string's own trailing slot and the text keeps exactly
// length characters.
std::string recipe_text(Engine* e) {
    uint64_t length = 0;
    EXPECT_TRUE(engine_recipe_text(e, nullptr, 0, &length)) << last_error(e);
    std::string text(length, '\0');
    EXPECT_TRUE(engine_recipe_text(e, text.data(), length + 1, &length)) << last_error(e);
    return text;
}

// Each value just past a bound the document reader keeps, handed to the entry point that takes it:
// refused with the reader's words, after the entry point's own checks, and nothing changes.
TEST(CInterface, EntryPointsRefuseWhatTheDocumentReaderRefuses) {
    // Starts from a created matrix so that each refusal can be checked against a state that
    // already exists.
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    const std::string stack = " del stack fuera de los límites: ";
    const std::string op = " de la operación fuera de los límites: ";
    // Each expected text is kept as a std::string beside its case, because the failure entries
    // built below point into it through c_str().
    const std::vector<std::pair<FailureCase, std::string>> cases = {
        {{"layers, narrow", layers(0.999, 10, {1, 1}, 4, 4, 4)},
         "`width_mm`" + stack + "0.999 (de 1.0 a 2000.0)"},
        {{"layers, wide", layers(2000.5, 10, {1, 1}, 4, 4, 4)},
         "`width_mm`" + stack + "2000.5 (de 1.0 a 2000.0)"},
        {{"layers, short", layers(10, 0.5, {1, 1}, 4, 4, 4)},
         "`length_mm`" + stack + "0.5 (de 1.0 a 5000.0)"},
        {{"layers, long", layers(10, 5001, {1, 1}, 4, 4, 4)},
         "`length_mm`" + stack + "5001.0 (de 1.0 a 5000.0)"},
        {{"layers, thick on average", layers(10, 10, {30, 30}, 4, 4, 4)},
         "`layer_thickness_mm`" + stack + "30.0 (de 0.0 a 20.0)"},
        {{"layers, one thick layer", layers(10, 10, {1, 20.5}, 4, 4, 4)},
         "`thickness_mm` de la capa 2 fuera de los límites: 20.5 (de 0.0 a 20.0)"},
        {{"layers, nx", layers(10, 10, {1, 1}, 513, 4, 4)}, "`nx`" + stack + "513 (de 1 a 512)"},
        {{"layers, ny", layers(10, 10, {1, 1}, 4, 641, 4)}, "`ny`" + stack + "641 (de 1 a 640)"},
        {{"layers, nz", layers(10, 10, {1, 1}, 4, 4, 2049)}, "`nz`" + stack + "2049 (de 1 a 2048)"},
        {{"matrix, narrow", matrix(0.5, 10, 2, 2, 1, 4, 4, 4)},
         "`width_mm`" + stack + "0.5 (de 1.0 a 2000.0)"},
        {{"matrix, long", matrix(10, 5000.25, 2, 2, 1, 4, 4, 4)},
         "`length_mm`" + stack + "5000.25 (de 1.0 a 5000.0)"},
        {{"matrix, columns", matrix(10, 10, 257, 2, 1, 4, 4, 4)},
         "`matrix_cols`" + stack + "257 (de 2 a 256)"},
        {{"matrix, rows", matrix(10, 10, 2, 257, 1, 4, 4, 4)}, "`matrix_rows`" + stack + "257 (de 2 a 256)"},
        {{"matrix, thin cells", matrix(10, 10, 2, 2, 0.05, 4, 4, 4)},
         "`cell_thickness_mm`" + stack + "0.05 (de 0.1 a 50.0)"},
        {{"matrix, thick cells", matrix(10, 10, 2, 2, 50.5, 4, 4, 4)},
         "`cell_thickness_mm`" + stack + "50.5 (de 0.1 a 50.0)"},
        {{"matrix, nx", matrix(10, 10, 2, 2, 1, 4000000000u, 4, 4)},
         "`nx`" + stack + "4000000000 (de 1 a 512)"},
        {{"matrix, nz", matrix(10, 10, 2, 2, 1, 4, 4, 2049)}, "`nz`" + stack + "2049 (de 1 a 2048)"},
        {{"twist backwards", twist(-1)}, "`turns`" + op + "-1.0 (de 0.0 a 50.0)"},
        {{"twist, a hair backwards", twist(-1e-300)}, "`turns`" + op + "-1e-300 (de 0.0 a 50.0)"},
        {{"twist, too many turns", twist(50.25)}, "`turns`" + op + "50.25 (de 0.0 a 50.0)"},
        {{"twist, nx", twist(1, 513, 4, 4)}, "`nx`" + op + "513 (de 1 a 512)"},
        {{"twist, ny before nz", twist(1, 4, 641, 2049)}, "`ny`" + op + "641 (de 1 a 640)"},
        {{"bevel side A", bevel(0, 20000.5, 1)}, "`side_a_thickness_mm`" + op + "20000.5 (de 0.0 a 20000.0)"},
        {{"bevel side B", bevel(1, 1, 1e300)}, "`side_b_thickness_mm`" + op + "1e+300 (de 0.0 a 20000.0)"},
        {{"bevel, nz", bevel(1, 1, 1, 4, 4, 4096)}, "`nz`" + op + "4096 (de 1 a 2048)"},
        {{"sand core, negative X", sand_core(-1, 1)}, "`core_x_mm`" + op + "-1.0 (de 0.0 a 10000.0)"},
        {{"sand core, wide Y", sand_core(1, 10000.5)}, "`core_y_mm`" + op + "10000.5 (de 0.0 a 10000.0)"},
        {{"sand core, ny", sand_core(1, 1, 4, 700, 4)}, "`ny`" + op + "700 (de 1 a 640)"},
    };
    // The entry points' own checks still come first.
    std::vector<FailureCase> failures = {
        {"own check first", matrix(-1, 10, 300, 2, 1, 4, 4, 4),
         "parámetros inválidos para crear stack matricial"},
        {"resolution first", twist(-1, 0, 4, 4), "resolución inválida"},
        {"finiteness first", sand_core(nan_value, -1), "sand core inválido: medidas no finitas"},
    };
    // The pointers taken here stay valid only while cases lives, which covers the expect_failures
    // call.
    for (const auto& [failure, text] : cases)
        failures.push_back({failure.name, failure.call, text.c_str()});
    expect_failures(e.get(), failures);
    // Seeded with 9, so the check can tell that the call wrote both values.
    uint32_t cursor = 9, count = 9;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cursor, &count));
    // One entry and state id 1 mean that only the first creation is held; no refused call added a
    // step.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(state_id(e.get()), 1u);
    // The metrics still show the nx of 16 the starting matrix had.
    EXPECT_EQ(metrics(e.get()).nx, 16u);
}

// The counts of a matrix say how many cells are read: past the limits they are refused before any
// cell is, whatever buffer comes with them (100000 columns with a 4-byte buffer once crashed). The
// other values keep their order, and counts within the limits read only their cells.
TEST(CInterface, MatrixCountsAreCheckedBeforeTheCellsAreRead) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    // Four cells: a 2 by 2 matrix reads exactly these, and a fifth read faults.
    const Fenced<uint8_t> four_cells(4, 2);
    // The inner function holds four_cells by reference, so it must not be called after four_cells
    // is destroyed. Length and resolution are fixed at 10 and 4.
    const auto matrix_of = [&](double width, uint32_t cols, uint32_t rows, double cell) {
        return [=, &four_cells](Engine* h) {
            return engine_create_stack_matrix(h, width, 10, cols, rows, cell, four_cells.data(), 4, 4, 4);
        };
    };
    const std::string stack = " del stack fuera de los límites: ";
    const std::vector<std::pair<FailureCase, std::string>> cases = {
        {{"100000 columns", matrix_of(10, 100000, 4, 1)}, "`matrix_cols`" + stack + "100000 (de 2 a 256)"},
        {{"100000 rows", matrix_of(10, 4, 100000, 1)}, "`matrix_rows`" + stack + "100000 (de 2 a 256)"},
        {{"largest counts", matrix_of(10, 4294967295u, 4294967295u, 1)},
         "`matrix_cols`" + stack + "4294967295 (de 2 a 256)"},
        {{"width first", matrix_of(0.5, 100000, 4, 1)}, "`width_mm`" + stack + "0.5 (de 1.0 a 2000.0)"},
        {{"rows before the cell thickness", matrix_of(10, 2, 100000, 51)},
         "`matrix_rows`" + stack + "100000 (de 2 a 256)"},
    };
    // These cases hold no entry point's own checks, so the list starts empty.
    std::vector<FailureCase> failures;
    for (const auto& [failure, text] : cases)
        failures.push_back({failure.name, failure.call, text.c_str()});
    expect_failures(e.get(), failures);
    EXPECT_EQ(state_id(e.get()), 1u);
    // Counts within the limits read only the four fenced cells, so the fence itself does not trip
    // a call that is allowed.
    EXPECT_TRUE(matrix_of(10, 2, 2, 1)(e.get())) << last_error(e.get());
}

// The layer count says how many thicknesses and ids are read: past the limit it is refused before any
// layer is (a million and one layers with short buffers once crashed, and a million were held but
// could not be saved). The entry point's own checks still come first.
TEST(CInterface, LayerCountIsCheckedBeforeTheLayersAreRead) {
    EnginePtr e(engine_new());
    ASSERT_TRUE(create_matrix(e.get()));
    // Four thicknesses and four ids, each ending at an unreadable page.
    const Fenced<double> thicknesses(4, 1.0);
    const Fenced<uint8_t> ids(4, 2);
    // The material buffer is passed per case so that a null pointer can reach the entry point's
    // own check.
    const auto layers_of = [&](double width, uint32_t count, const uint8_t* materials) {
        return [=, &thicknesses](Engine* h) {
            return engine_create_stack_layers(h, width, 10, count, thicknesses.data(), materials, 4, 4, 4);
        };
    };
    const std::string stack = " del stack fuera de los límites: ";
    // Built from ENGINE_DOC_LAYERS_MAX, so the expected text follows the constant if its value
    // changes.
    const std::string limit = " (de 2 a " + std::to_string(ENGINE_DOC_LAYERS_MAX) + ")";
    const std::string above = std::to_string(ENGINE_DOC_LAYERS_MAX + 1);
    const std::vector<std::pair<FailureCase, std::string>> cases = {
        {{"one past the limit", layers_of(10, ENGINE_DOC_LAYERS_MAX + 1, ids.data())},
         "`layers`" + stack + above + limit},
        {{"a million and one", layers_of(10, 1000001, ids.data())}, "`layers`" + stack + "1000001" + limit},
        {{"largest count", layers_of(10, 4294967295u, ids.data())},
         "`layers`" + stack + "4294967295" + limit},
        {{"count before the width", layers_of(0.5, 100000000, ids.data())},
         "`layers`" + stack + "100000000" + limit},
        {{"own check first", layers_of(10, 100000000, nullptr)},
         "parámetros inválidos para crear stack custom"},
    };
    std::vector<FailureCase> failures;
    for (const auto& [failure, text] : cases)
        failures.push_back({failure.name, failure.call, text.c_str()});
    expect_failures(e.get(), failures);
    EXPECT_EQ(state_id(e.get()), 1u);
    // Four layers read exactly the fenced thicknesses and ids, and the call succeeds.
    EXPECT_TRUE(layers_of(10, 4, ids.data())(e.get())) << last_error(e.get());
}

// As many layers as the limit allows, each written at its longest (the longest thickness text, a
// three-digit id), still make a document the reader takes.
TEST(RecipeDocument, TheMostLayersOpenAgain) {
    // A 2 by 2 by 2 resolution keeps the grid small, so only the document's size is at its limit.
    const std::vector<double> thicknesses(ENGINE_DOC_LAYERS_MAX, 1.2345678901234567e-300);
    const std::vector<uint8_t> ids(ENGINE_DOC_LAYERS_MAX, 255);
    EnginePtr made(engine_new());
    ASSERT_TRUE(engine_create_stack_layers(made.get(), 10, 10, ENGINE_DOC_LAYERS_MAX, thicknesses.data(),
                                           ids.data(), 2, 2, 2))
        << last_error(made.get());
    TempDir dir;
    const std::string path = dir.file("layers.kelm");
    ASSERT_TRUE(engine_save_recipe(made.get(), path.c_str())) << last_error(made.get());
    EnginePtr opened(engine_new());
    ASSERT_TRUE(engine_load_recipe(opened.get(), path.c_str())) << last_error(opened.get());
    // The text recipe_text gives for the opened engine must equal the saved file byte for byte.
    EXPECT_EQ(recipe_text(opened.get()), read_bytes(path));
}

// A history made at the bounds themselves is saved, opened again into a fresh engine and saved to the
// same text.
TEST(RecipeDocument, AHistoryAtTheLimitsOpensAgain) {
    struct Case {
        const char* name;
        std::function<bool(Engine*)> create;
        std::vector<std::function<bool(Engine*)>> operations;
    };
    // Each case reaches a bound on one axis or value. twist(-0.0) passes because -0.0 compares
    // equal to the lower bound 0.0.
    const Case cases[] = {
        {"widest and shortest layers, longest row", layers(2000, 1, {20, 0.001}, 512, 1, 1), {}},
        {"narrowest and longest layers, tallest column", layers(1, 5000, {20, 20}, 1, 640, 1), {}},
        {"deepest layers", layers(1, 5000, {0.5, 0.5}, 1, 1, 2048), {}},
        {"widest matrix, thickest cells", matrix(40, 80, 256, 2, 50, 4, 4, 4), {}},
        {"tallest matrix, thinnest cells", matrix(40, 80, 2, 256, 0.1, 4, 4, 4), {}},
        {"twists at both ends",
         matrix(40, 80, 4, 3, 2, 8, 8, 8),
         {twist(0), twist(50), twist(-0.0), twist(1, 512, 1, 1), twist(1, 1, 640, 1), twist(1, 1, 1, 2048)}},
        {"bevels at both ends",
         layers(10, 20, {1, 1}, 6, 6, 6),
         {bevel(0, 0, 20000), bevel(1, 20000, 0), bevel(1, 0, 0, 512, 1, 2)}},
        {"sand cores at both ends",
         layers(10, 20, {1, 1}, 6, 6, 6),
         {sand_core(0, 0), sand_core(10000, 10000), sand_core(0, 10000, 2, 640, 1)}},
    };
    TempDir dir;
    const std::string path = dir.file("limits.kelm");
    // Every case saves to the same path and overwrites what the case before it wrote.
    for (const Case& c : cases) {
        EnginePtr made(engine_new());
        ASSERT_TRUE(c.create(made.get())) << c.name << ": " << last_error(made.get());
        for (const auto& operation : c.operations)
            ASSERT_TRUE(operation(made.get())) << c.name << ": " << last_error(made.get());
        ASSERT_TRUE(engine_save_recipe(made.get(), path.c_str())) << c.name << ": " << last_error(made.get());

        // A fresh engine, so that nothing from the engine that made the file can take part in the
        // reading.
        EnginePtr opened(engine_new());
        ASSERT_TRUE(engine_load_recipe(opened.get(), path.c_str()))
            << c.name << ": " << last_error(opened.get());
        EXPECT_EQ(recipe_text(opened.get()), read_bytes(path)) << c.name;
        uint32_t cursor = 0, count = 0;
        ASSERT_TRUE(engine_history_cursor(opened.get(), &cursor, &count));
        // The creation is one entry in the history, and each operation adds one more; for example,
        // the twist case holds 6 + 1 = 7.
        EXPECT_EQ(count, c.operations.size() + 1) << c.name;
    }
}

} // namespace
