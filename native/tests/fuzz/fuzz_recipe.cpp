// Project documents through engine_load_recipe: parsing, the limits, the capacity check and the
// rebuild. Only documents whose rebuild the check puts within a small budget are rebuilt, so a kernel
// that allocates more than the check counts shows up against libFuzzer's memory limit.
#include "api/c_boundary.h"
#include "brakmor_engine.h"
#include "document/document_limits.h"
#include "document/recipe_json.h"
#include "document/replay_capacity.h"
#include "io/json_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr uint64_t rebuild_budget = uint64_t{256} << 20;

const std::string& document_path() {
    static const std::string path = "/tmp/brakmor-fuzz-recipe-" + std::to_string(getpid()) + ".kelm";
    return path;
}

} // namespace

// The CPU road: a software GPU would only make every run slower.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRAKMOR_GPU", "0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!brakmor::is_valid_utf8(text))
        return 0;
    try {
        const brakmor::ProjectRecipe doc = brakmor::parse_project_recipe(text);
        brakmor::check_document_limits(doc);
        brakmor::check_replay_capacity(doc, rebuild_budget);
    } catch (const brakmor::EngineError&) {
        return 0; // unreadable, or too large to rebuild here
    }
    FILE* file = std::fopen(document_path().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Engine* engine = engine_new();
    engine_load_recipe(engine, document_path().c_str());
    engine_free(engine);
    return 0;
}
