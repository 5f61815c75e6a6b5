/*
 * Writes fake proc and sys trees into temporary roots: group files, mountinfo, and memory files
 * for version 1 and version 2 control groups. It then checks that read_group_memory reports the
 * limit and usage of whichever group, or ancestor, leaves the least headroom, or nothing at all. A
 * second table checks that a ControlGroupMemory kept across changes to those files reads what a
 * fresh read sees. Outside Windows, a forked child joins a real memory group and must see that
 * group's limit through a reader opened before the fork.
 */
#include "document/control_group_memory.h"
#include "memory_group.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace brakmor;
using namespace brakmor::test;

namespace {

constexpr uint64_t MB = 1'000'000;

// The mounts of a system with version 1 hierarchies beside the unified one, as systemd's hybrid
// layout gives them.
const char* const hybrid_mounts = "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                                  "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                                  "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                                  "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

const char* const unified_mount =
    "25 30 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

using Files = std::vector<std::pair<std::string, std::string>>; // path below the root, content

// Holds the expected limit and usage from read_group_memory; nullopt means nothing is to be
// reported.
struct Case {
    const char* name;
    Files files;
    std::optional<uint64_t> limit;
    std::optional<uint64_t> usage;
};

// Written in place, as the system changes the files it keeps.
void write_files(const TempDir& root, const Files& files) {
    for (const auto& [path, content] : files) {
        // Each file's directories are created first, so a path deep in a group tree can be written
        // into an empty root.
        std::filesystem::create_directories((root.path() / path).parent_path());
        write_bytes(root.file(path), content);
    }
}

std::string number(uint64_t value) {
    // Values are newline-terminated, as the kernel's own number files are.
    return std::to_string(value) + "\n";
}

TEST(ControlGroupMemory, TheTightestOfTheGroupAndItsAncestors) {
    // These are paths below the fake root: the version 1 memory hierarchy's mount point in the
    // hybrid layout, and the unified mount point.
    const std::string v1 = "sys/fs/cgroup/memory";
    const std::string v2 = "sys/fs/cgroup";
    // The choice is by headroom, not by limit. In the parent case, the parent's 1000 − 900 = 100
    // MB beats the group's 400 − 50 = 350, so the parent's values are reported. In the v2
    // over-limit case, the group's 100 − 120 leaves less than the root's 50 − 10 = 40. With both
    // hierarchies limited, the unified 300 − 100 = 200 beats version 1's 800 − 100 = 700. A group
    // whose limit is max, or which has no usage, contributes nothing.
    const Case cases[] = {
        {"version 1, the group's own limit",
         {{"proc/self/cgroup", "4:memory:/box\n1:cpu:/\n0::/\n"},
          {"proc/self/mountinfo", hybrid_mounts},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/memory.usage_in_bytes", number(2000 * MB)},
          {v1 + "/box/memory.limit_in_bytes", number(400 * MB)},
          {v1 + "/box/memory.usage_in_bytes", number(100 * MB)}},
         400 * MB,
         100 * MB},
        {"version 1, a parent tighter than the group",
         {{"proc/self/cgroup", "4:memory:/users/box\n"},
          {"proc/self/mountinfo", hybrid_mounts},
          {v1 + "/users/memory.limit_in_bytes", number(1000 * MB)},
          {v1 + "/users/memory.usage_in_bytes", number(900 * MB)},
          {v1 + "/users/box/memory.limit_in_bytes", number(400 * MB)},
          {v1 + "/users/box/memory.usage_in_bytes", number(50 * MB)}},
         1000 * MB,
         900 * MB},
        {"version 1, controllers shared by one hierarchy",
         {{"proc/self/cgroup", "3:cpu,memory,cpuacct:/box\n"},
          {"proc/self/mountinfo",
           "40 32 0:33 / /sys/fs/cgroup/cpu,memory rw - cgroup cgroup rw,cpu,memory\n"},
          {"sys/fs/cgroup/cpu,memory/box/memory.limit_in_bytes", number(300 * MB)},
          {"sys/fs/cgroup/cpu,memory/box/memory.usage_in_bytes", number(10 * MB)}},
         300 * MB,
         10 * MB},
        {"version 1, a container's mount showing only its own group",
         {{"proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"proc/self/mountinfo",
           "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/memory.limit_in_bytes", number(400 * MB)},
          {v1 + "/memory.usage_in_bytes", number(380 * MB)}},
         400 * MB,
         380 * MB},
        {"version 1, a mount point with a blank",
         {{"proc/self/cgroup", "4:memory:/box\n"},
          {"proc/self/mountinfo", "36 32 0:33 / /cg\\040mem rw - cgroup cgroup rw,memory\n"},
          {"cg mem/box/memory.limit_in_bytes", number(700 * MB)},
          {"cg mem/box/memory.usage_in_bytes", number(1 * MB)}},
         700 * MB,
         1 * MB},
        {"version 1 without mountinfo, at the usual place",
         {{"proc/self/cgroup", "4:memory:/box\n"},
          {v1 + "/box/memory.limit_in_bytes", number(400 * MB)},
          {v1 + "/box/memory.usage_in_bytes", number(0)}},
         400 * MB,
         0},
        {"version 2, the group's own limit",
         {{"proc/self/cgroup", "0::/app.slice/run.scope\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/app.slice/run.scope/memory.max", number(400 * MB)},
          {v2 + "/app.slice/run.scope/memory.current", number(30 * MB)},
          {v2 + "/app.slice/memory.max", "max\n"},
          {v2 + "/app.slice/memory.current", number(500 * MB)}},
         400 * MB,
         30 * MB},
        {"version 2, an ancestor's limit below an unlimited group",
         {{"proc/self/cgroup", "0::/user.slice/user-1000.slice/app.scope\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/user.slice/user-1000.slice/app.scope/memory.max", "max\n"},
          {v2 + "/user.slice/user-1000.slice/app.scope/memory.current", number(30 * MB)},
          {v2 + "/user.slice/user-1000.slice/memory.max", "max\n"},
          {v2 + "/user.slice/user-1000.slice/memory.current", number(60 * MB)},
          {v2 + "/user.slice/memory.max", number(600 * MB)},
          {v2 + "/user.slice/memory.current", number(550 * MB)}},
         600 * MB,
         550 * MB},
        {"version 2, a group over its limit",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/box/memory.max", number(100 * MB)},
          {v2 + "/box/memory.current", number(120 * MB)},
          {v2 + "/memory.max", number(50 * MB)},
          {v2 + "/memory.current", number(10 * MB)}},
         100 * MB,
         120 * MB},
        {"version 2 in a container's namespace: the root is its group",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/memory.max", number(400 * MB)},
          {v2 + "/memory.current", number(200 * MB)}},
         400 * MB,
         200 * MB},
        {"hybrid: the memory controller on version 1, nothing on the unified one",
         {{"proc/self/cgroup", "4:memory:/box\n0::/box\n"},
          {"proc/self/mountinfo", hybrid_mounts},
          {v1 + "/box/memory.limit_in_bytes", number(800 * MB)},
          {v1 + "/box/memory.usage_in_bytes", number(100 * MB)},
          {v2 + "/unified/box/cgroup.procs", "1\n"}},
         800 * MB,
         100 * MB},
        {"both hierarchies limited: the tighter one",
         {{"proc/self/cgroup", "4:memory:/box\n0::/box\n"},
          {"proc/self/mountinfo", hybrid_mounts},
          {v1 + "/box/memory.limit_in_bytes", number(800 * MB)},
          {v1 + "/box/memory.usage_in_bytes", number(100 * MB)},
          {v2 + "/unified/box/memory.max", number(300 * MB)},
          {v2 + "/unified/box/memory.current", number(100 * MB)}},
         300 * MB,
         100 * MB},
        {"no limit anywhere",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/box/memory.max", "max\n"},
          {v2 + "/box/memory.current", number(5 * MB)}},
         std::nullopt,
         std::nullopt},
        {"a limit without its usage",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/box/memory.max", number(400 * MB)}},
         std::nullopt,
         std::nullopt},
        {"numbers that are no numbers",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/box/memory.max", "400M\n"},
          {v2 + "/box/memory.current", "-1\n"}},
         std::nullopt,
         std::nullopt},
        {"a group path that climbs out of its mount",
         {{"proc/self/cgroup", "0::/../../etc\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/memory.max", number(400 * MB)},
          {v2 + "/memory.current", number(1 * MB)}},
         400 * MB,
         1 * MB},
        {"no group file", {{"proc/self/mountinfo", unified_mount}}, std::nullopt, std::nullopt},
        {"a group file of nonsense", {{"proc/self/cgroup", "memory\n\n::\n"}}, std::nullopt, std::nullopt},
    };
    // The other cases exercise path resolution. They cover a version 1 mount with several
    // controllers in its option list, and a mount whose root is the group itself, so the files sit
    // at the mount point. Also covered: \040 in mountinfo read as a blank, no mountinfo falling
    // back to sys/fs/cgroup/memory, a group path of / reading the mount's top files, and
    // /../../etc yielding the mount root's values. A fresh root per case keeps one case's files
    // out of the next.
    for (const Case& c : cases) {
        TempDir root;
        write_files(root, c.files);
        // The reader is given the fake root, so the proc and sys files it reads are the ones
        // written below it.
        const GroupMemory group = read_group_memory(root.path());
        EXPECT_EQ(group.limit, c.limit) << c.name;
        EXPECT_EQ(group.usage, c.usage) << c.name;
    }
}

// A reading kept from one step to the next sees what a fresh one sees after every change the system
// makes between them.
TEST(ControlGroupMemory, AKeptReadingFollowsTheGroupsAsTheyChange) {
    const std::string v1 = "sys/fs/cgroup/memory";
    const std::string v2 = "sys/fs/cgroup";
    // The before files are written and read first. The written and removed entries are then
    // applied in place, and both the kept reading and a fresh one must give the expected limit and
    // usage.
    struct Change {
        const char* name;
        Files before;
        Files written;
        std::vector<std::string> removed;
        std::optional<uint64_t> limit;
        std::optional<uint64_t> usage;
    };
    // The group box has 400 − 30 = 370 MB of headroom against the root's 900 − 100 = 800, so box
    // is reported until a change moves the tightest bound.
    const Files box = {
        {"proc/self/cgroup", "0::/box\n"},          {"proc/self/mountinfo", unified_mount},
        {v2 + "/memory.max", number(900 * MB)},     {v2 + "/memory.current", number(100 * MB)},
        {v2 + "/box/memory.max", number(400 * MB)}, {v2 + "/box/memory.current", number(30 * MB)}};
    // Lifting box's limit leaves the root's 900/100, while usage growing to 380 keeps box, now
    // with 20 MB of headroom. Box files that appear after the first read must be found, turning
    // 900/100 into 400/30. Moving into inner, its 100 − 5 = 95 beats both box and root. After a
    // move, the kept reading must follow the new group file, not the old group's paths.
    const Change changes[] = {
        {"a limit set on the group",
         box,
         {{v2 + "/box/memory.max", number(200 * MB)}},
         {},
         200 * MB,
         30 * MB},
        {"a limit lifted", box, {{v2 + "/box/memory.max", "max\n"}}, {}, 900 * MB, 100 * MB},
        {"the group's usage grows",
         box,
         {{v2 + "/box/memory.current", number(380 * MB)}},
         {},
         400 * MB,
         380 * MB},
        {"the memory controller enabled for the group",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", unified_mount},
          {v2 + "/memory.max", number(900 * MB)},
          {v2 + "/memory.current", number(100 * MB)}},
         {{v2 + "/box/memory.max", number(400 * MB)}, {v2 + "/box/memory.current", number(30 * MB)}},
         {},
         400 * MB,
         30 * MB},
        {"moved to another group, the old one removed",
         box,
         {{v2 + "/other/memory.max", number(300 * MB)},
          {v2 + "/other/memory.current", number(10 * MB)},
          {"proc/self/cgroup", "0::/other\n"}},
         {v2 + "/box/memory.max", v2 + "/box/memory.current"},
         300 * MB,
         10 * MB},
        {"moved into a group below its own",
         box,
         {{v2 + "/box/inner/memory.max", number(100 * MB)},
          {v2 + "/box/inner/memory.current", number(5 * MB)},
          {"proc/self/cgroup", "0::/box/inner\n"}},
         {},
         100 * MB,
         5 * MB},
        {"moved on version 1",
         {{"proc/self/cgroup", "4:memory:/a\n0::/\n"},
          {"proc/self/mountinfo", hybrid_mounts},
          {v1 + "/a/memory.limit_in_bytes", number(800 * MB)},
          {v1 + "/a/memory.usage_in_bytes", number(100 * MB)},
          {v1 + "/b/memory.limit_in_bytes", number(500 * MB)},
          {v1 + "/b/memory.usage_in_bytes", number(50 * MB)}},
         {{"proc/self/cgroup", "4:memory:/b\n0::/\n"}},
         {},
         500 * MB,
         50 * MB},
    };
    for (const Change& c : changes) {
        TempDir root;
        write_files(root, c.before);
        // Built on the root and read before any change, so whatever it keeps comes from the before
        // files.
        ControlGroupMemory kept(root.path());
        const GroupMemory first = kept.read();
        // Compared against a fresh reading first, so no change starts from a wrong baseline.
        const GroupMemory fresh_first = read_group_memory(root.path());
        EXPECT_EQ(first.limit, fresh_first.limit) << c.name;
        EXPECT_EQ(first.usage, fresh_first.usage) << c.name;
        write_files(root, c.written);
        // Removal comes after writing, so on a move the new group exists before the old one's
        // files are gone.
        for (const std::string& path : c.removed)
            std::filesystem::remove(root.path() / path);
        const GroupMemory after = kept.read();
        EXPECT_EQ(after.limit, c.limit) << c.name;
        EXPECT_EQ(after.usage, c.usage) << c.name;
        // The fresh reading confirms that the expected values describe the changed files, not only
        // the kept reader's view.
        const GroupMemory fresh = read_group_memory(root.path());
        EXPECT_EQ(fresh.limit, c.limit) << c.name;
        EXPECT_EQ(fresh.usage, c.usage) << c.name;
    }
}

#ifndef _WIN32
// In a child forked after the reading was kept, moved into the group: the limit read is the group's,
// then its new one.
void read_in_group(ControlGroupMemory& kept, const MemoryGroup& group, uint64_t limit, uint64_t lower) {
    // Moves this process, the forked child, into the group; exit code 2 if that fails.
    if (!group.join(::getpid()))
        std::exit(2);
    const GroupMemory joined = kept.read();
    // A reading opened before the move must now report the group's 256 MiB limit.
    if (joined.limit != limit) {
        std::fprintf(stderr, "in the group: limit %llu\n",
                     static_cast<unsigned long long>(joined.limit.value_or(0)));
        std::exit(3);
    }
    // Lowers the group's limit in place; the same kept reading must then see 192 MiB.
    if (!group.limit(lower))
        std::exit(4);
    const GroupMemory lowered = kept.read();
    if (lowered.limit != lower) {
        std::fprintf(stderr, "lowered: limit %llu\n",
                     static_cast<unsigned long long>(lowered.limit.value_or(0)));
        std::exit(5);
    }
    std::exit(0);
}

TEST(ControlGroupMemoryDeathTest, AKeptReadingFollowsTheProcessIntoARealGroup) {
    // Both values are in binary units; they are written to the group and compared exactly.
    const uint64_t limit = 256ull << 20, lower = 192ull << 20;
    std::string why;
    // On failure, make reports why, and the test skips.
    const std::optional<MemoryGroup> group = MemoryGroup::make(limit, why);
    if (!group)
        GTEST_SKIP() << "no memory control group can be made here: " << why;
    // Default-constructed, so it reads the process's own proc and sys files rather than a fake
    // root.
    ControlGroupMemory kept;
    kept.read(); // its files found and kept open for this process and its groups
    // A fork, not a new program: the child starts with the parent's kept files.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Exit codes 2 to 5 name the failed step; only 0 passes.
    EXPECT_EXIT(read_in_group(kept, *group, limit, lower), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
