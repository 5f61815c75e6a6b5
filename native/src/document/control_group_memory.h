#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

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
GroupMemory read_group_memory(const std::filesystem::path& root);

} // namespace brakmor
