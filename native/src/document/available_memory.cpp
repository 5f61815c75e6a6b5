#include "document/available_memory.h"

#include "document/control_group_memory.h"

#include <algorithm>
#include <fstream>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brakmor {

namespace {

#ifndef _WIN32
// "MemAvailable:   123456 kB" of /proc/meminfo.
std::optional<uint64_t> meminfo_available() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return std::nullopt;
}
#endif

} // namespace

uint64_t memory_headroom(const MemoryReadings& r) {
    uint64_t headroom = UINT64_MAX;
    const auto within = [&](const std::optional<uint64_t>& limit, const std::optional<uint64_t>& used) {
        if (limit && used)
            headroom = std::min(headroom, *limit > *used ? *limit - *used : 0);
    };
    if (r.system_available)
        headroom = std::min(headroom, *r.system_available);
    within(r.group_limit, r.group_usage);
    within(r.address_limit, r.address_used);
    return headroom;
}

MemoryReadings read_memory_readings() {
    MemoryReadings r;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) != 0) {
        r.system_available = status.ullAvailPhys;
        r.address_limit = status.ullTotalVirtual;
        r.address_used = status.ullTotalVirtual - status.ullAvailVirtual;
    }
#else
    r.system_available = meminfo_available();
    if (!r.system_available) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && page_size > 0)
            r.system_available = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }
    const GroupMemory group = read_group_memory("/");
    r.group_limit = group.limit;
    r.group_usage = group.usage;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        r.address_limit = static_cast<uint64_t>(limit.rlim_cur);
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        const long page_size = ::sysconf(_SC_PAGE_SIZE);
        if (statm >> pages && page_size > 0)
            r.address_used = pages * static_cast<uint64_t>(page_size);
        else
            r.address_used = 0;
    }
#endif
    return r;
}

uint64_t available_memory_bytes() {
    return memory_headroom(read_memory_readings());
}

} // namespace brakmor
