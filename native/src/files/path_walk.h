#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lowest layer: files as the system sees them, shared by the engine and the host. No Qt, no engine
// types; failures come back as values with the system's error number.
namespace brakmor::files {

// One link passed on the way to a file: its name (in its real folder) and its text.
struct LinkHop {
    std::string name;
    std::string text;
    bool operator==(const LinkHop&) const = default;
};

// Where a name leads, walked as the system walks it: each folder on the way taken as it really is
// (through folder links), each link's text taken from the link's real folder, never ".." cleaned by
// text, at most 40 links. target is the final name in its real folder, there or not.
struct PathWalk {
    std::vector<LinkHop> links;
    std::string target;
    // The links lead round (or too deep for the system): the walk gave up at target.
    bool loop = false;
    // The system's error number where it cannot reach a name there (a folder on the way missing or
    // not a folder, a loop), else 0.
    int error = 0;
};

PathWalk walk_path(std::string_view path);

// The folder part of a final name and its last name (target as walk_path gives it).
std::string folder_of(std::string_view target);
std::string name_of(std::string_view target);

} // namespace brakmor::files
