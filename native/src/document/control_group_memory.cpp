#include "document/control_group_memory.h"

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace brakmor {

namespace fs = std::filesystem;

namespace {

// Where a hierarchy is mounted as the system names it, and which of its groups the mount shows at
// that folder ("/" unless the mount shows only a part of the tree, as in a container).
struct Mount {
    std::string point;
    std::string group_root;
};

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool contains(const std::vector<std::string>& parts, std::string_view word) {
    for (const std::string& part : parts)
        if (part == word)
            return true;
    return false;
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as three octal digits.
std::string unescaped(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Without "." and ".." and without a closing separator, so that levels compare as paths.
fs::path normal(const fs::path& path) {
    fs::path out = path.lexically_normal();
    return out.has_filename() || !out.has_parent_path() ? out : out.parent_path();
}

std::optional<std::string> first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// A plain decimal count; "max" and anything else give none.
std::optional<uint64_t> number_in(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 20 ||
        text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    try {
        return std::stoull(*text);
    } catch (...) {
        return std::nullopt;
    }
}

// The mount of the unified hierarchy, or of the version 1 hierarchy that holds the memory controller:
// "id parent dev root point options [optional...] - type source super-options".
std::optional<Mount> find_mount(const fs::path& root, bool unified) {
    std::ifstream in(root / "proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = split(line, ' ');
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        if (dash + 3 >= fields.size())
            continue;
        const std::string& type = fields[dash + 1];
        const bool found = unified ? type == "cgroup2"
                                   : type == "cgroup" && contains(split(fields[dash + 3], ','), "memory");
        if (found)
            return Mount{unescaped(fields[4]), unescaped(fields[3])};
    }
    return std::nullopt;
}

// The group's folder below the mount, or the mount's own folder when the group lies outside what the
// mount shows: that folder is then the nearest ancestor there is to read.
fs::path group_folder(const fs::path& top, const Mount& mount, const std::string& group) {
    std::string below = group;
    if (mount.group_root != "/") {
        const bool inside =
            group.compare(0, mount.group_root.size(), mount.group_root) == 0 &&
            (group.size() == mount.group_root.size() || group[mount.group_root.size()] == '/');
        below = inside ? group.substr(mount.group_root.size()) : std::string();
    }
    const fs::path folder = normal(top / fs::path(below).relative_path());
    const fs::path inside_top = folder.lexically_relative(top);
    if (inside_top.empty() || *inside_top.begin() == "..")
        return top;
    return folder;
}

// Each level from the group up to the top of its mount, keeping the one with the least room.
void read_levels(const fs::path& top, const fs::path& group, const char* limit_file, const char* usage_file,
                 GroupMemory& tightest, uint64_t& least_room) {
    for (fs::path at = group;; at = at.parent_path()) {
        const std::optional<uint64_t> limit = number_in(first_line(at / limit_file));
        const std::optional<uint64_t> usage = number_in(first_line(at / usage_file));
        if (limit && usage) {
            const uint64_t room = *limit > *usage ? *limit - *usage : 0;
            if (!tightest.limit || room < least_room) {
                tightest = {limit, usage};
                least_room = room;
            }
        }
        if (at == top || at == at.parent_path())
            return;
    }
}

} // namespace

GroupMemory read_group_memory(const fs::path& root) {
    GroupMemory tightest;
    uint64_t least_room = UINT64_MAX;
    std::ifstream groups(root / "proc/self/cgroup");
    std::string line;
    // "id:controllers:path"; the unified hierarchy is "0::path".
    while (std::getline(groups, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        const bool unified = id == "0" && controllers.empty();
        if (!unified && !contains(split(controllers, ','), "memory"))
            continue;
        const Mount mount = find_mount(root, unified)
                                .value_or(Mount{unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory", "/"});
        const fs::path top = normal(root / fs::path(mount.point).relative_path());
        if (unified)
            read_levels(top, group_folder(top, mount, group), "memory.max", "memory.current", tightest,
                        least_room);
        else
            read_levels(top, group_folder(top, mount, group), "memory.limit_in_bytes",
                        "memory.usage_in_bytes", tightest, least_room);
    }
    return tightest;
}

} // namespace brakmor
