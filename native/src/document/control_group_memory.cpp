#include "document/control_group_memory.h"

#include <array>
#include <charconv>
#include <fstream>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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

// A plain decimal count on the first line; "max" and anything else give none.
std::optional<uint64_t> number_in(std::string_view text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.empty() || line.size() > 20 || line.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t value = 0;
    if (std::from_chars(line.data(), line.data() + line.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

// proc/self/cgroup has a line for each hierarchy, each naming a group of at most a path's length.
constexpr size_t groups_bound = 64 << 10;
// A count of at most 20 digits and its newline; anything longer is no count.
constexpr size_t number_bound = 32;

int process_id() {
#ifdef _WIN32
    return ::_getpid();
#else
    return ::getpid();
#endif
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

// The count in a level's file, opening it where it was missing; lost when a kept file can no longer
// be read (its group was removed).
std::optional<uint64_t> read_number(std::string_view path, KeptFile& kept, bool& lost) {
    if (!kept.is_open())
        kept = KeptFile(std::string(path));
    if (!kept.is_open())
        return std::nullopt;
    std::array<char, number_bound> buffer;
    const std::optional<std::string_view> text = kept.read(buffer);
    if (!text) {
        lost = true;
        return std::nullopt;
    }
    return number_in(*text);
}

} // namespace

GroupMemory ControlGroupMemory::read() {
    const std::optional<std::string_view> now = groups_now();
    // Beyond the bound it is not the system's file: no groups are read from it.
    const std::string_view groups = now && now->size() < groups_bound ? *now : std::string_view();
    if (groups_ != groups)
        find_levels(groups);
    bool lost = false;
    const GroupMemory tightest = read_levels(lost);
    if (!lost)
        return tightest;
    find_levels(groups);
    return read_levels(lost);
}

// The file is opened again in a forked child: the /proc/self it was opened through is its parent.
std::optional<std::string_view> ControlGroupMemory::groups_now() {
    const int process = process_id();
    if (!groups_file_.is_open() || groups_file_process_ != process) {
        groups_file_ = KeptFile((root_ / "proc/self/cgroup").string());
        groups_file_process_ = process;
    }
    groups_buffer_.resize(groups_bound);
    const std::optional<std::string_view> text = groups_file_.read(groups_buffer_);
    if (!text)
        groups_file_ = KeptFile();
    return text;
}

// Each level from the group up to the top of its mount, for every hierarchy with the memory
// controller, in the order the file names them.
void ControlGroupMemory::find_levels(std::string_view groups) {
    groups_ = std::string(groups);
    levels_.clear();
    const auto add_levels = [&](const fs::path& top, const fs::path& group, const char* limit_file,
                                const char* usage_file) {
        for (fs::path at = group;; at = at.parent_path()) {
            levels_.push_back({{(at / limit_file).string(), {}}, {(at / usage_file).string(), {}}});
            if (at == top || at == at.parent_path())
                return;
        }
    };
    // "id:controllers:path"; the unified hierarchy is "0::path".
    for (const std::string& line : split(groups, '\n')) {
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
        const Mount mount = find_mount(root_, unified)
                                .value_or(Mount{unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory", "/"});
        const fs::path top = normal(root_ / fs::path(mount.point).relative_path());
        if (unified)
            add_levels(top, group_folder(top, mount, group), "memory.max", "memory.current");
        else
            add_levels(top, group_folder(top, mount, group), "memory.limit_in_bytes",
                       "memory.usage_in_bytes");
    }
}

// The level with the least room, the first of equals; a level without a limit has no usage read.
GroupMemory ControlGroupMemory::read_levels(bool& lost) {
    GroupMemory tightest;
    uint64_t least_room = UINT64_MAX;
    for (Level& level : levels_) {
        const std::optional<uint64_t> limit = read_number(level.limit.path, level.limit.kept, lost);
        if (!limit)
            continue;
        const std::optional<uint64_t> usage = read_number(level.usage.path, level.usage.kept, lost);
        if (!usage)
            continue;
        const uint64_t room = *limit > *usage ? *limit - *usage : 0;
        if (!tightest.limit || room < least_room) {
            tightest = {limit, usage};
            least_room = room;
        }
    }
    return tightest;
}

GroupMemory read_group_memory(const fs::path& root) {
    return ControlGroupMemory(root).read();
}

} // namespace brakmor
