#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A line of /proc/self/status in bytes: "VmRSS:" the resident set now, "VmHWM:" its peak.
inline uint64_t process_status_bytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            uint64_t kib = 0;
            in >> kib;
            return kib * 1024;
        }
    }
    return 0;
}
