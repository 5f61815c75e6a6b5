#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few file-system calls the engine makes, over the platform's own API (POSIX or Win32), with
// UTF-8 paths. Each returns the system's error text on failure.
namespace brakmor {

// Writes into a new file beside the target, flushes it to disk and renames it over the target, so
// that a failed save never leaves the previous file damaged.
std::optional<std::string> write_file_replacing(const std::string& path, std::string_view bytes);

// The whole file appended to out.
std::optional<std::string> read_whole_file(const std::string& path, std::string& out);

// Installed physical memory in bytes; UINT64_MAX when the system does not tell.
uint64_t physical_memory_bytes();

} // namespace brakmor
