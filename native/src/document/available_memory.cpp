/*
 * Gathers memory readings from the platform and reduces them to one headroom figure. On Windows,
 * one status call gives available physical memory and the virtual address limit and use. Elsewhere
 * the readings are MemAvailable from a kept /proc/meminfo (or sysconf free pages when that fails),
 * the control group's tightest limit and usage, and RLIMIT_AS with the address-space size from
 * /proc/self/statm. memory_headroom takes the minimum of the available figure and of each limit
 * less its use.
 */
#include "document/available_memory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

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
// The count at the start of text, after any blanks.
std::optional<uint64_t> leading_count(std::string_view text) {
    // Blank or unparsable text gives no count; from_chars stops at the first non-digit, so a
    // trailing " kB" is ignored.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    uint64_t value = 0;
    if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

// "MemAvailable:   123456 kB" of /proc/meminfo, the third of its fifty-odd lines.
std::optional<uint64_t> meminfo_available(KeptFile& meminfo) {
    if (!meminfo.is_open())
        meminfo = KeptFile("/proc/meminfo");
    std::array<char, 4096> buffer;
    const std::optional<std::string_view> text = meminfo.read(buffer);
    if (!text) {
        // A failed read drops the kept file, so the next call opens it again.
        meminfo = KeptFile();
        return std::nullopt;
    }
    constexpr std::string_view key = "MemAvailable:";
    for (size_t at = 0; at < text->size();) {
        const size_t end = std::min(text->find('\n', at), text->size());
        const std::string_view line = text->substr(at, end - at);
        if (line.starts_with(key)) {
            const std::optional<uint64_t> kib = leading_count(line.substr(key.size()));
            // The figure is in KiB: 123456 kB becomes 126418944 bytes.
            return kib ? std::optional<uint64_t>(*kib * 1024) : std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The pages of the process's address space, the first count of /proc/self/statm.
uint64_t address_space_pages() {
    std::array<char, 256> buffer;
    const std::optional<std::string_view> text = KeptFile("/proc/self/statm").read(buffer);
    return text ? leading_count(*text).value_or(0) : 0;
}
#endif

} // namespace

uint64_t memory_headroom(const MemoryReadings& r) {
    uint64_t headroom = UINT64_MAX;
    const auto within = [&](const std::optional<uint64_t>& limit, const std::optional<uint64_t>& used) {
        // Only a limit read together with its use bounds the headroom; a use above its limit gives
        // 0 instead of wrapping around.
        if (limit && used)
            headroom = std::min(headroom, *limit > *used ? *limit - *used : 0);
    };
    if (r.system_available)
        headroom = std::min(headroom, *r.system_available);
    within(r.group_limit, r.group_usage);
    within(r.address_limit, r.address_used);
    return headroom;
}

MemoryReadings AvailableMemory::read() {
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
    r.system_available = meminfo_available(meminfo_);
    if (!r.system_available) {
        // This fallback applies when meminfo gives no reading: free pages times page size, kept
        // only when both are positive.
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && page_size > 0)
            r.system_available = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }
    const GroupMemory group = group_.read();
    r.group_limit = group.limit;
    r.group_usage = group.usage;
    rlimit limit{};
    // An unlimited address space gives no address readings, so it never bounds the headroom.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        r.address_limit = static_cast<uint64_t>(limit.rlim_cur);
        const long page_size = ::sysconf(_SC_PAGE_SIZE);
        // A missing page size records zero use rather than leaving the reading out.
        r.address_used = page_size > 0 ? address_space_pages() * static_cast<uint64_t>(page_size) : 0;
    }
#endif
    return r;
}

MemoryReadings read_memory_readings() {
    return AvailableMemory().read();
}

uint64_t available_memory_bytes() {
    return AvailableMemory().bytes();
}

} // namespace brakmor
