#pragma once

#include "document/control_group_memory.h"
#include "io/kept_file.h"

#include <cstdint>
#include <optional>

namespace brakmor {

// What the system says about the memory this process may still take; each reading may be missing.
struct MemoryReadings {
    std::optional<uint64_t> system_available; // free and reclaimable memory of the machine
    std::optional<uint64_t> group_limit;      // the tightest limit of the control group or an ancestor
    std::optional<uint64_t> group_usage;      // what that group holds now
    std::optional<uint64_t> address_limit;    // RLIMIT_AS
    std::optional<uint64_t> address_used;     // the process's address space now
};

// The smallest headroom the readings allow; UINT64_MAX when none of them bounds it.
uint64_t memory_headroom(const MemoryReadings& readings);

// What the process can still allocate now: what the machine has available, within the limits of its
// control group and the group's ancestors and the process's address-space limit. What the process already
// holds (a history kept while another is rebuilt) is no longer part of it.
//
// Asked before every step: it keeps the files it reads open, and where the control group's are (see
// ControlGroupMemory), so that a reading costs a few small reads.
class AvailableMemory {
  public:
    MemoryReadings read();
    uint64_t bytes() { return memory_headroom(read()); }

  private:
    KeptFile meminfo_;
    ControlGroupMemory group_;
};

// One reading, nothing kept.
MemoryReadings read_memory_readings();
uint64_t available_memory_bytes();

} // namespace brakmor
