#include "files/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace brakmor::files {

namespace {

// The access ACL as the system stores it: a 4-byte version, then entries of a 2-byte tag, 2-byte
// permissions and a 4-byte id, in the machine's byte order.
constexpr size_t acl_header_bytes = 4;
constexpr size_t acl_entry_bytes = 8;
constexpr uint16_t acl_user_obj = 0x01;
constexpr uint16_t acl_user = 0x02;
constexpr uint16_t acl_group_obj = 0x04;
constexpr uint16_t acl_group = 0x08;
constexpr uint16_t acl_mask = 0x10;
constexpr uint16_t acl_other = 0x20;
constexpr uint32_t acl_version = 2;
constexpr uint32_t acl_no_id = 0xffffffff;
constexpr uint16_t acl_read = 0x04;
constexpr uint16_t acl_execute = 0x01;
constexpr uint16_t acl_read_write = 06;
constexpr uint16_t acl_write = 02;

bool whole_entries(const std::string& acl) {
    return acl.size() >= acl_header_bytes && (acl.size() - acl_header_bytes) % acl_entry_bytes == 0;
}

uint16_t field_at(const std::string& acl, size_t at) {
    uint16_t value = 0;
    std::memcpy(&value, acl.data() + at, sizeof value);
    return value;
}

} // namespace

std::string searchable_where_readable(const std::string& acl) {
    if (!whole_entries(acl))
        return {};
    std::string searchable = acl;
    for (size_t at = acl_header_bytes; at < searchable.size(); at += acl_entry_bytes) {
        uint16_t perm = field_at(searchable, at + 2);
        if ((perm & acl_read) != 0)
            perm |= acl_execute;
        std::memcpy(searchable.data() + at + 2, &perm, sizeof perm);
    }
    return searchable;
}

#ifdef _WIN32

std::optional<FileAccess> access_of(const std::string&) {
    return std::nullopt;
}

#else

namespace {

constexpr const char* acl_name = "system.posix_acl_access";

struct AclEntry {
    uint16_t tag = 0;
    uint16_t perm = 0;
    uint32_t id = acl_no_id;
};

std::vector<AclEntry> entries_of(const std::string& acl) {
    std::vector<AclEntry> entries;
    for (size_t at = acl_header_bytes; at + acl_entry_bytes <= acl.size(); at += acl_entry_bytes) {
        AclEntry entry;
        std::memcpy(&entry.tag, acl.data() + at, sizeof entry.tag);
        std::memcpy(&entry.perm, acl.data() + at + 2, sizeof entry.perm);
        std::memcpy(&entry.id, acl.data() + at + 4, sizeof entry.id);
        entries.push_back(entry);
    }
    return entries;
}

std::string stored_acl(std::span<const AclEntry> entries) {
    std::string acl(acl_header_bytes + entries.size() * acl_entry_bytes, '\0');
    std::memcpy(acl.data(), &acl_version, sizeof acl_version);
    size_t at = acl_header_bytes;
    for (const AclEntry& entry : entries) {
        std::memcpy(acl.data() + at, &entry.tag, sizeof entry.tag);
        std::memcpy(acl.data() + at + 2, &entry.perm, sizeof entry.perm);
        std::memcpy(acl.data() + at + 4, &entry.id, sizeof entry.id);
        at += acl_entry_bytes;
    }
    return acl;
}

// The entries the mask bounds: the named ones and the owning group.
bool masked(uint16_t tag) {
    return tag == acl_user || tag == acl_group_obj || tag == acl_group;
}

// What the mask lets through; everything where there is none.
uint16_t mask_of(std::span<const AclEntry> entries) {
    for (const AclEntry& entry : entries)
        if (entry.tag == acl_mask)
            return entry.perm;
    return 07;
}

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

// acl without what it grants the file's group and named groups: the grants of a group the file no
// longer has are not another group's. Named users keep theirs, and the mask is what they need; with
// no named user left, no ACL beyond the mode.
std::string without_group_grants(const std::string& acl) {
    if (!whole_entries(acl))
        return {};
    std::string kept = acl.substr(0, acl_header_bytes);
    // What the old mask let through is all the named users keep.
    const uint16_t mask = mask_of(entries_of(acl));
    uint16_t users = 0;
    bool named_user = false;
    size_t mask_at = std::string::npos;
    for (size_t at = acl_header_bytes; at < acl.size(); at += acl_entry_bytes) {
        std::string entry = acl.substr(at, acl_entry_bytes);
        uint16_t tag = 0;
        uint16_t perm = 0;
        std::memcpy(&tag, entry.data(), sizeof tag);
        std::memcpy(&perm, entry.data() + 2, sizeof perm);
        if (tag == acl_group)
            continue;
        if (tag == acl_user) {
            users |= perm & mask;
            named_user = true;
        }
        if (tag == acl_group_obj) {
            perm = 0;
            std::memcpy(entry.data() + 2, &perm, sizeof perm);
        }
        if (tag == acl_mask)
            mask_at = kept.size();
        kept += entry;
    }
    if (!named_user || mask_at == std::string::npos)
        return {};
    std::memcpy(kept.data() + mask_at + 2, &users, sizeof users);
    return kept;
}

// Whether the system refused to give fd an owner, a mode or an ACL because its file system keeps
// none (FAT through FUSE, for one): nothing is there to keep. A refusal to change a file of this
// user's own can only be the file system's.
bool no_owners_there(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool kept_by_none(int fd, int error) {
    if (no_owners_there(error))
        return true;
    struct stat info {};
    return error == EPERM && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
}

// What acl (empty: the mode alone) grants the owning group.
uint16_t group_grant(const std::string& acl, mode_t mode) {
    if (!whole_entries(acl))
        return uint16_t((mode >> 3) & 07);
    const std::vector<AclEntry> entries = entries_of(acl);
    uint16_t group = 0;
    for (const AclEntry& entry : entries)
        if (entry.tag == acl_group_obj)
            group = entry.perm;
    return group & mask_of(entries);
}

// acl (empty: the minimal one of mode) with grants merged in, in the order the system requires (by
// tag, then by id), under a mask that covers the named entries and the owning group. What the old
// mask let through is what stays granted.
std::string with_grants(const std::string& acl, mode_t mode, std::span<const AclEntry> grants) {
    std::vector<AclEntry> entries = whole_entries(acl) ? entries_of(acl) : std::vector<AclEntry>();
    if (entries.empty())
        entries = {{acl_user_obj, uint16_t((mode >> 6) & 07), acl_no_id},
                   {acl_group_obj, uint16_t((mode >> 3) & 07), acl_no_id},
                   {acl_other, uint16_t(mode & 07), acl_no_id}};
    const uint16_t mask = mask_of(entries);
    std::erase_if(entries, [](const AclEntry& entry) { return entry.tag == acl_mask; });
    for (AclEntry& entry : entries)
        if (masked(entry.tag))
            entry.perm &= mask;
    for (const AclEntry& grant : grants) {
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const AclEntry& entry) {
            return entry.tag == grant.tag && entry.id == grant.id;
        });
        if (same != entries.end())
            same->perm |= grant.perm;
        else
            entries.push_back(grant);
    }
    uint16_t group_class = 0;
    for (const AclEntry& entry : entries)
        if (masked(entry.tag))
            group_class |= entry.perm;
    entries.push_back({acl_mask, group_class, acl_no_id});
    std::sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) {
        return std::tie(a.tag, a.id) < std::tie(b.tag, b.id);
    });
    return stored_acl(entries);
}

bool give_acl(int fd, const std::string& acl) {
    if (acl.empty())
        return ::fremovexattr(fd, acl_name) == 0 || errno == ENODATA || kept_by_none(fd, errno);
    return ::fsetxattr(fd, acl_name, acl.data(), acl.size(), 0) == 0 || kept_by_none(fd, errno);
}

} // namespace

std::string writers_only_acl(const std::string& acl) {
    if (!whole_entries(acl))
        return {};
    std::vector<AclEntry> entries = entries_of(acl);
    const uint16_t mask = mask_of(entries);
    uint16_t group_class = 0;
    AclEntry* mask_entry = nullptr;
    for (AclEntry& entry : entries) {
        // The mask bounds what the named entries and the owning group are granted.
        const uint16_t perm = masked(entry.tag) ? entry.perm & mask : entry.perm;
        entry.perm = entry.tag == acl_user_obj || (perm & acl_write) != 0 ? acl_read_write : 0;
        if (masked(entry.tag))
            group_class |= entry.perm;
        if (entry.tag == acl_mask)
            mask_entry = &entry;
    }
    if (mask_entry == nullptr)
        return {};
    mask_entry->perm = group_class;
    return stored_acl(entries);
}

std::optional<FileAccess> access_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileAccess{unsigned(info.st_mode & 07777), unsigned(info.st_uid), unsigned(info.st_gid),
                      acl_of(path)};
}

bool give_access(int fd, const FileAccess& access, bool* whole) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    mode_t mode = access.mode & 0777;
    if (S_ISDIR(info.st_mode))
        mode |= info.st_mode & S_ISGID; // new files in it keep taking its group
    const uid_t keep_owner = static_cast<uid_t>(-1);
    const gid_t group = access.group ? static_cast<gid_t>(*access.group) : static_cast<gid_t>(-1);
    bool owner_given = true;
    bool group_given = true;
    if (!access.owner || ::fchown(fd, static_cast<uid_t>(*access.owner), group) != 0) {
        const bool none_kept = access.owner && no_owners_there(errno);
        group_given = !access.group || ::fchown(fd, keep_owner, group) == 0 || no_owners_there(errno);
        // What the file system gives every file may be what was asked.
        struct stat now {};
        const bool read = ::fstat(fd, &now) == 0;
        owner_given = !access.owner || none_kept || (read && now.st_uid == *access.owner);
        group_given = group_given || (read && now.st_gid == group);
    }
    if (whole != nullptr)
        *whole = owner_given && group_given;
    if (!group_given)
        mode &= ~static_cast<mode_t>(0070);
    if (::fchmod(fd, mode) != 0 && !kept_by_none(fd, errno))
        return false;
    if (!access.acl)
        return true;
    std::string acl = group_given ? *access.acl : without_group_grants(*access.acl);
    // An owner or a group the file cannot have is granted by name what it would have had.
    std::vector<AclEntry> grants;
    if (!owner_given)
        grants.push_back({acl_user, uint16_t((mode >> 6) & 07), *access.owner});
    if (!group_given)
        grants.push_back({acl_group, group_grant(*access.acl, access.mode & 0777), *access.group});
    if (!grants.empty())
        acl = with_grants(acl, mode, grants);
    const int code = errno;
    const bool given = give_acl(fd, acl);
    errno = code;
    return given;
}

int create_file(int folder, const std::string& name, const FileAccess* access, int& error, bool* whole) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    do
        fd = ::openat(folder, name.c_str(), flags, access != nullptr ? 0600 : 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (access != nullptr && !give_access(fd, *access, whole)) {
        error = errno;
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        return -1;
    }
    return fd;
}

#endif

} // namespace brakmor::files
