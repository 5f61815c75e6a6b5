#include "files/path_walk.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brakmor::files {

namespace {

constexpr int link_hops_max = 40; // as Linux follows them

#ifdef _WIN32
constexpr std::string_view separators = "/\\";
#else
constexpr std::string_view separators = "/";
#endif

#ifndef _WIN32
std::string link_text(const std::string& link) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    text.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return text;
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

// Puts the names of path on todo, the first one last.
void push_names(std::vector<std::string>& todo, std::string_view path) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        names.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    todo.insert(todo.end(), names.rbegin(), names.rend());
}

// The real form of the folder path, walked name by name as the system walks it: each link on the
// way is followed and counted against links_left, which the rest of the lookup shares. 0, or the
// system's error number (ELOOP past the count).
int real_folder(const std::string& path, std::string& real, int& links_left) {
    if (!path.starts_with('/')) {
        // The working folder cannot be read: the system's own answer, which cannot do better.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
            return errno;
        real = resolved;
        return 0;
    }
    std::vector<std::string> todo;
    push_names(todo, path);
    std::string done; // the real folder so far; empty for the root
    while (!todo.empty()) {
        const std::string name = std::move(todo.back());
        todo.pop_back();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            done.resize(std::min(done.size(), done.rfind('/')));
            continue;
        }
        const std::string next = done + "/" + name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0)
            return errno;
        if (S_ISLNK(info.st_mode)) {
            if (links_left-- <= 0)
                return ELOOP;
            const std::string text = link_text(next);
            if (text.empty())
                return errno != 0 ? errno : ENOENT;
            if (text.starts_with('/'))
                done.clear();
            push_names(todo, text);
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return ENOTDIR;
        done = next;
    }
    real = done.empty() ? "/" : done;
    return 0;
}
#endif

} // namespace

std::string folder_of(std::string_view target) {
    const size_t slash = target.find_last_of(separators);
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string(target.substr(0, 1)) : std::string(target.substr(0, slash));
}

std::string name_of(std::string_view target) {
    const size_t slash = target.find_last_of(separators);
    return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

#ifdef _WIN32

PathWalk walk_path(std::string_view path) {
    // Links there are rare and the system's own walk is not at hand: each link's text, made whole.
    namespace fs = std::filesystem;
    PathWalk walk;
    std::error_code ec;
    fs::path current = fs::absolute(fs::path(std::u8string(path.begin(), path.end())), ec);
    // With "/" between folders, the one form a name walked before is compared in.
    const auto utf8 = [](const fs::path& p) {
        const std::u8string text = p.generic_u8string();
        return std::string(text.begin(), text.end());
    };
    for (int hop = 0; hop <= link_hops_max; ++hop) {
        if (!fs::is_symlink(fs::symlink_status(current, ec))) {
            walk.target = utf8(current);
            return walk;
        }
        const fs::path next = fs::read_symlink(current, ec);
        if (ec)
            break;
        walk.links.push_back({utf8(current), utf8(next)});
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    walk.target = utf8(current);
    walk.loop = true;
    walk.error = ELOOP;
    return walk;
}

#else

PathWalk walk_path(std::string_view path) {
    PathWalk walk;
    // Relative names are taken from the working folder, as the system takes them; nothing is cleaned.
    std::string current(path);
    if (!current.starts_with('/')) {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        if (!ec)
            current = joined(here, current);
    }
    // One count for the whole name, the folders' links and its own, as the system counts them.
    int links_left = link_hops_max;
    for (;;) {
        const std::string name = name_of(current);
        if (name.empty() || name == "." || name == "..") {
            // Only a folder answers to such a name; what the system says otherwise is the answer.
            std::string real;
            walk.error = real_folder(current, real, links_left);
            walk.target = walk.error == 0 ? real : current;
            walk.loop = walk.error == ELOOP;
            return walk;
        }
        std::string folder;
        walk.error = real_folder(folder_of(current), folder, links_left);
        if (walk.error != 0) {
            walk.target = current;
            walk.loop = walk.error == ELOOP;
            return walk;
        }
        current = joined(folder, name);
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            walk.target = current;
            return walk;
        }
        const std::string text = link_text(current);
        if (text.empty() || links_left-- <= 0)
            break;
        walk.links.push_back({current, text});
        current = text.starts_with('/') ? text : joined(folder, text);
    }
    walk.target = current;
    walk.loop = true;
    walk.error = ELOOP;
    return walk;
}

#endif

} // namespace brakmor::files
