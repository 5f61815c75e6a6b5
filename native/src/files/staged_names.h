#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brakmor::files {

// What a staged name adds to the name it stands for at most: ".saving-", a process id, "-", and 16
// hex digits no one can guess.
inline constexpr size_t staged_suffix_max_bytes = 8 + 10 + 1 + 16;
// The common file systems take names of up to 255 bytes.
inline constexpr size_t file_name_max_bytes = 255;

// The name itself when name and reserved more bytes fit in a file name; else its first bytes, cut
// on a character boundary, then "~" and 8 hex digits of its FNV-1a hash, so that names made from a
// long name stay legal and still belong to it.
std::string name_within(std::string_view name, size_t reserved);

// "<stem>.saving-<pid>-<16 hex digits>", a fresh random part each time.
std::string staged_name(std::string_view name, unsigned long pid);

// The name of the copy of a file's old bytes while the file is written in place: beside it,
// "<name>.before-saving"; in another folder, 8 hex digits of the FNV-1a hash of the file's whole name
// (target), "-", and that.
std::string copy_name_beside(std::string_view name);
std::string copy_name_elsewhere(std::string_view target);

// Whether file is a staged name of name's that a save which has ended may have left: the process
// that wrote it is named in it. Names of the older kind ("-<attempt>" below 100, the stem cut for
// a shorter suffix) count too, as a killed older save left them.
struct StagedLeftover {
    unsigned long pid = 0; // 0: not a staged name of this name's
    bool older_kind = false;
};
StagedLeftover staged_leftover(std::string_view file, std::string_view name);

} // namespace brakmor::files
