#pragma once

#include "io/kept_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

// The memory limit of a control group and what the group holds now.
struct GroupMemory {
    std::optional<uint64_t> limit;
    std::optional<uint64_t> usage;
};

// The tightest memory limit over the process's own control group and every ancestor visible to it, in
// the version 1 memory hierarchy and the unified one: the level whose limit less its usage is smallest,
// among those where both can be read. Files are looked up under root ("/" for the running system):
// proc/self/cgroup names the groups, proc/self/mountinfo where their hierarchies are mounted.
//
// Which levels there are is found once and their files are kept open, so that a reading reads only
// proc/self/cgroup and the levels' limit and usage files. The levels are found again when the process
// is in other groups than they were found for (it was moved, or is a forked child), and when a kept
// file can no longer be read. A file missing at a level (its controller not enabled) is looked for again
// at every reading.
class ControlGroupMemory {
  public:
    explicit ControlGroupMemory(std::filesystem::path root = "/") : root_(std::move(root)) {}

    GroupMemory read();

  private:
    // A limit or usage file, opened when first read.
    struct File {
        std::string path;
        KeptFile kept;
    };
    struct Level {
        File limit;
        File usage;
    };

    std::optional<std::string_view> groups_now();
    void find_levels(std::string_view groups);
    // lost: a kept file could not be read again.
    GroupMemory read_levels(bool& lost);

    std::filesystem::path root_;
    KeptFile groups_file_;
    int groups_file_process_ = 0;
    std::string groups_buffer_;
    // What proc/self/cgroup said when the levels were found; none before the first reading.
    std::optional<std::string> groups_;
    std::vector<Level> levels_;
};

// One reading, nothing kept.
GroupMemory read_group_memory(const std::filesystem::path& root);

} // namespace brakmor
