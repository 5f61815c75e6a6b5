// Stands in for the C library's open, openat, write and close in the test program it is linked into,
// passing every call on to them, so that a test sees the mode a file was created with and the mode it
// had at its first byte: both are gone by the time the call that wrote it returns. It stands in for
// fchown, fchmod and the ACL's calls too, to refuse them as a file system that keeps no owners or
// modes refuses them.
#include "io/created_files.h"

#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Notes {
    std::mutex mutex;
    std::string folder; // empty while nobody asks
    std::string real_folder;
    std::vector<brakmor::test::CreatedFile> files;
    std::map<int, size_t> unwritten; // descriptor -> its file in files
    std::function<void(const brakmor::test::CreatedFile&)> at_first_byte;
    int refused_access = 0; // the error fchown, fchmod and the ACL's calls fail with under folder
};

// Never destroyed: the C library's calls go on while the program's static objects are destroyed.
union Lasting {
    Notes notes;
    Lasting() : notes() {}
    ~Lasting() {}
};

Notes& notes() {
    static Lasting lasting;
    return lasting.notes;
}

template <class Function> Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool under_noted_folder(Notes& n, const std::string& path) {
    return !n.folder.empty() && (path.starts_with(n.folder) || path.starts_with(n.real_folder));
}

// The whole name of path opened from the folder dir, as the folder's descriptor names it.
std::string whole_name(int dir, const char* path) {
    if (path == nullptr || path[0] == '/' || dir == AT_FDCWD)
        return path == nullptr ? std::string() : std::string(path);
    char folder[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dir);
    const ssize_t n = ::readlink(link.c_str(), folder, sizeof folder);
    return n <= 0 ? std::string(path) : std::string(folder, static_cast<size_t>(n)) + "/" + path;
}

// Opens through open_file and notes the file when the call created it.
template <class Open> int open_noting(int dir, const char* path, int flags, mode_t mode, Open open_file) {
    if ((flags & O_CREAT) == 0)
        return open_file();
    Notes& n = notes();
    std::unique_lock lock(n.mutex);
    const std::string name = whole_name(dir, path);
    if (!under_noted_folder(n, name)) {
        lock.unlock();
        return open_file();
    }
    struct stat before {};
    const bool existed = ::fstatat(dir, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = open_file();
    if (fd >= 0 && !existed) {
        n.files.push_back({name, static_cast<mode_t>(mode & 07777)});
        n.unwritten[fd] = n.files.size() - 1;
    }
    return fd;
}

// The error a call giving fd an owner, a mode or an ACL is refused with, or 0 to make it.
int access_refusal(int fd) {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.refused_access == 0)
        return 0;
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), name, sizeof name);
    return size > 0 && under_noted_folder(n, std::string(name, static_cast<size_t>(size))) ? n.refused_access
                                                                                           : 0;
}

template <class Call> int refused_or(int fd, Call call) {
    if (const int error = access_refusal(fd); error != 0) {
        errno = error;
        return -1;
    }
    return call();
}

mode_t mode_argument(int flags, va_list args) {
    return (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto real = next_definition<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_noting(AT_FDCWD, path, flags, mode, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    static const auto real = next_definition<int (*)(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_noting(AT_FDCWD, path, flags, mode, [&] { return real(path, flags, mode); });
}

int openat(int dir, const char* path, int flags, ...) {
    static const auto real = next_definition<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return open_noting(dir, path, flags, mode, [&] { return real(dir, path, flags, mode); });
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto real = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
    Notes& n = notes();
    std::optional<brakmor::test::CreatedFile> first;
    std::function<void(const brakmor::test::CreatedFile&)> at_first_byte;
    {
        std::lock_guard lock(n.mutex);
        const auto it = n.unwritten.find(fd);
        if (it != n.unwritten.end()) {
            struct stat info {};
            brakmor::test::CreatedFile& file = n.files[it->second];
            if (::fstat(fd, &info) == 0) {
                file.written = true;
                file.mode_at_first_byte = info.st_mode & 07777;
                file.group_at_first_byte = info.st_gid;
                file.owner_at_first_byte = info.st_uid;
            }
            n.unwritten.erase(it);
            first = file;
            at_first_byte = n.at_first_byte;
        }
    }
    if (first && at_first_byte)
        at_first_byte(*first);
    return real(fd, bytes, count);
}

int close(int fd) {
    static const auto real = next_definition<int (*)(int)>("close");
    Notes& n = notes();
    {
        std::lock_guard lock(n.mutex);
        n.unwritten.erase(fd);
    }
    return real(fd);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static const auto real = next_definition<int (*)(int, uid_t, gid_t)>("fchown");
    return refused_or(fd, [&] { return real(fd, owner, group); });
}

int fchmod(int fd, mode_t mode) {
    static const auto real = next_definition<int (*)(int, mode_t)>("fchmod");
    return refused_or(fd, [&] { return real(fd, mode); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static const auto real =
        next_definition<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return refused_or(fd, [&] { return real(fd, name, value, size, flags); });
}

int fremovexattr(int fd, const char* name) {
    static const auto real = next_definition<int (*)(int, const char*)>("fremovexattr");
    return refused_or(fd, [&] { return real(fd, name); });
}

} // extern "C"

namespace brakmor::test {

CreatedFiles::CreatedFiles(const std::string& folder) {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    n.folder = folder;
    std::error_code ec;
    n.real_folder = std::filesystem::weakly_canonical(folder, ec).string();
    if (ec || n.real_folder.empty())
        n.real_folder = folder;
    n.files.clear();
    n.unwritten.clear();
}

CreatedFiles::~CreatedFiles() {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    n.folder.clear();
    n.files.clear();
    n.unwritten.clear();
    n.at_first_byte = nullptr;
    n.refused_access = 0;
}

void CreatedFiles::refuse_access(int error) {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    n.refused_access = error;
}

void CreatedFiles::at_first_byte(std::function<void(const CreatedFile&)> step) {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    n.at_first_byte = std::move(step);
}

std::vector<CreatedFile> CreatedFiles::list() const {
    Notes& n = notes();
    std::lock_guard lock(n.mutex);
    return n.files;
}

} // namespace brakmor::test
