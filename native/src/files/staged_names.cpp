/*
 * Builds the names a save writes beside a file (staged names and copies of old bytes) and reads
 * staged names back to find leftovers. name_within keeps every name within 255 bytes by cutting a
 * long stem and tagging it with its hash. staged_leftover rebuilds the stem with the same reserved
 * bytes staged_name used, so a leftover matches only the name it was made for, and it recovers the
 * id of the process that wrote it.
 */
#include "files/staged_names.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace brakmor::files {

namespace {

constexpr std::string_view marker = ".saving-";
// The suffix of the older names: an attempt number below 100.
constexpr size_t older_suffix_max_bytes = 8 + 10 + 1 + 2;
// Sixteen lower hex digits print the 64 random bits.
constexpr size_t random_digits = 16;

uint64_t random_part() {
    try {
        std::random_device device; // the system's own source (getrandom on Linux)
        // Two draws, shifted and joined, fill 64 bits; random_device may throw where the system
        // has no source.
        return (uint64_t{device()} << 32) ^ uint64_t { device() };
    } catch (const std::exception&) {
        std::mt19937_64 fallback(
            static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        return fallback();
    }
}

bool all_of(std::string_view text, bool (*digit)(char)) {
    for (char c : text)
        if (!digit(c))
            return false;
    // Empty text is refused, so a bare dash or nothing after ".saving-" never matches.
    return !text.empty();
}

bool decimal(char c) {
    return c >= '0' && c <= '9';
}

bool lower_hex(char c) {
    return decimal(c) || (c >= 'a' && c <= 'f');
}

// The process id of "<stem>.saving-<pid>-<tail>" when tail is what accept takes, else 0.
unsigned long pid_in(std::string_view file, std::string_view stem, bool (*accept)(std::string_view)) {
    if (!file.starts_with(stem) || !file.substr(stem.size()).starts_with(marker))
        return 0;
    const std::string_view rest = file.substr(stem.size() + marker.size());
    const size_t dash = rest.find('-');
    // At most 10 digits before the dash, as many as the suffix reserves for the id; the tail after
    // the dash is judged by accept.
    if (dash == std::string_view::npos || dash > 10 || !all_of(rest.substr(0, dash), decimal) ||
        !accept(rest.substr(dash + 1)))
        return 0;
    unsigned long pid = 0;
    for (char c : rest.substr(0, dash))
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
    return pid;
}

} // namespace

static uint32_t fnv1a(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string name_within(std::string_view name, size_t reserved) {
    if (name.size() + reserved <= file_name_max_bytes)
        return std::string(name);
    char tag[10];
    std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(fnv1a(name)));
    // E.g. a 300-byte name with 35 reserved keeps 255-35-9 = 211 bytes; if byte 211 continues a
    // UTF-8 character, keep moves back to that character's first byte, so the character is dropped
    // whole.
    size_t keep = file_name_max_bytes - reserved - (sizeof tag - 1);
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(name.substr(0, keep)) + tag;
}

std::string staged_name(std::string_view name, unsigned long pid) {
    char tail[random_digits + 1];
    std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(random_part()));
    return name_within(name, staged_suffix_max_bytes) + std::string(marker) + std::to_string(pid) + "-" +
           tail;
}

std::string copy_name_beside(std::string_view name) {
    constexpr std::string_view suffix = ".before-saving";
    return name_within(name, suffix.size()) + std::string(suffix);
}

std::string copy_name_elsewhere(std::string_view target) {
    char tag[10];
    // The hash of the whole target keeps copies of same-named files from different folders apart
    // in the one copies folder.
    std::snprintf(tag, sizeof tag, "%08x-", static_cast<unsigned>(fnv1a(target)));
    const size_t slash = target.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
    return tag + copy_name_beside(name.substr(0, std::min(name.size(), file_name_max_bytes - 9)));
}

StagedLeftover staged_leftover(std::string_view file, std::string_view name) {
    const unsigned long pid =
        pid_in(file, name_within(name, staged_suffix_max_bytes),
               [](std::string_view tail) { return tail.size() == random_digits && all_of(tail, lower_hex); });
    if (pid != 0)
        return {pid, false};
    // The older kind reserved 21 bytes, so a long stem was cut at another length before its hash
    // tag.
    const unsigned long older =
        pid_in(file, name_within(name, older_suffix_max_bytes),
               [](std::string_view tail) { return tail.size() <= 2 && all_of(tail, decimal); });
    return {older, older != 0};
}

} // namespace brakmor::files
