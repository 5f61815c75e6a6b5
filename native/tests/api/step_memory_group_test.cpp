// The engine in a real memory control group, stepping on until a step is refused.
#include "engine_fixture.h"
#include "memory_group.h"
#include "temp_dir.h"

#include <sys/wait.h>

#include <regex>
#include <string>

using namespace brakmor::test;

// 128 x 160 x 512 grids (10.5 MB) in 200 MB: the steps go on until one is refused, with the reason,
// never killed; the history is whole, its meshes are made again and it is saved and opened again.
TEST(StepMemoryInAGroup, StepsGoOnUntilOneIsRefusedAndTheProcessIsNeverKilled) {
    std::string why;
    const std::optional<MemoryGroup> group = MemoryGroup::make(200ull << 20, why);
    if (!group)
        GTEST_SKIP() << "no memory control group can be made here: " << why;
    const TempDir dir;
    const std::string out = dir.file("child.txt");
    const int status = group->run({STEP_MEMORY_CHILD, dir.path().string(), "128", "160", "512"}, out);
    const std::string output = read_bytes(out);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "\n"
                                   << output;
    ASSERT_EQ(WEXITSTATUS(status), 0) << output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, std::regex("steps ([0-9]+)\n"))) << output;
    const uint32_t steps = static_cast<uint32_t>(std::stoul(m[1]));
    EXPECT_GE(steps, 3u) << output; // the group holds a few grids beside the program
    EXPECT_TRUE(std::regex_search(
        output,
        std::regex("refused: no hay memoria suficiente para otro paso a esta resolución: necesita unos "
                   "[0-9]+ MB y hay [0-9]+ MB libres; guarda el proyecto o elige una resolución más baja\n")))
        << output;
    EnginePtr e(engine_new());
    ASSERT_TRUE(engine_load_recipe(e.get(), dir.file("doc.kelm").c_str())) << last_error(e.get());
    uint32_t cursor = 0, count = 0;
    ASSERT_TRUE(engine_history_cursor(e.get(), &cursor, &count));
    EXPECT_EQ(count, steps);
    EXPECT_EQ(cursor + 1, count);
}
