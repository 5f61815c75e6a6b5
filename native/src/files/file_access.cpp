#include "files/file_access.h"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace brakmor::files {

#ifdef _WIN32

std::optional<FileAccess> access_of(const std::string&) {
    return std::nullopt;
}

#else

namespace {

constexpr const char* acl_name = "system.posix_acl_access";

// The file's access ACL, empty when it has none (or its file system keeps none).
std::optional<std::string> acl_of(const std::string& path) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), acl_name, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP ? std::optional<std::string>(std::string())
                                                        : std::nullopt;
        std::string bytes(static_cast<size_t>(size), '\0');
        const ssize_t got = ::getxattr(path.c_str(), acl_name, bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return bytes;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

bool give_acl(int fd, const std::string& acl) {
    if (acl.empty())
        return ::fremovexattr(fd, acl_name) == 0 || errno == ENODATA || errno == ENOTSUP;
    return ::fsetxattr(fd, acl_name, acl.data(), acl.size(), 0) == 0 || errno == ENOTSUP;
}

} // namespace

std::optional<FileAccess> access_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileAccess{unsigned(info.st_mode & 07777), unsigned(info.st_uid), unsigned(info.st_gid),
                      acl_of(path)};
}

bool give_access(int fd, const FileAccess& access) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    mode_t mode = access.mode & 0777;
    if (S_ISDIR(info.st_mode))
        mode |= info.st_mode & S_ISGID; // new files in it keep taking its group
    const uid_t keep_owner = static_cast<uid_t>(-1);
    const gid_t group = access.group ? static_cast<gid_t>(*access.group) : static_cast<gid_t>(-1);
    bool group_given = true;
    if (!access.owner || ::fchown(fd, static_cast<uid_t>(*access.owner), group) != 0)
        group_given = !access.group || ::fchown(fd, keep_owner, group) == 0;
    if (!group_given)
        mode &= ~static_cast<mode_t>(0070);
    if (::fchmod(fd, mode) != 0)
        return false;
    if (!access.acl)
        return true;
    const int code = errno;
    const bool given = give_acl(fd, group_given ? *access.acl : std::string());
    errno = code;
    return given || !group_given;
}

int create_file(int folder, const std::string& name, const FileAccess* access, int& error) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    do
        fd = ::openat(folder, name.c_str(), flags, access != nullptr ? 0600 : 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (access != nullptr && !give_access(fd, *access)) {
        error = errno;
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        return -1;
    }
    return fd;
}

#endif

} // namespace brakmor::files
