#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brakmor::files {

// What a file takes once it is in place: permission bits, an owner, a group and an access ACL.
struct FileAccess {
    // Permission bits; set-id bits are never given to new bytes (a folder keeps its own setgid).
    unsigned mode = 0600;
    // None: the process's own (the owner), the group the system gives a new file there (the group).
    std::optional<unsigned> owner;
    std::optional<unsigned> group;
    // The access ACL as the system stores it; empty: none beyond the mode; nothing: left as it is.
    std::optional<std::string> acl;
};

// The access of the regular file path names (links followed), or nothing for another kind or none.
std::optional<FileAccess> access_of(const std::string& path);

// An access ACL as the system stores it with search added to every entry that grants reading: a
// folder's for files of that ACL, so that whoever may read them may reach them. Empty stays empty.
std::string searchable_where_readable(const std::string& acl);

#ifndef _WIN32
// Gives the open file or folder fd access: the owner and group first (a folder's setgid bit read
// before), then the mode, then the ACL. Where the group cannot be given, the group's bits and the
// ACL's grants to groups go: they would be another group's. An owner or a group the file cannot be
// given is granted by name in the ACL (a minimal one of the mode where it is empty) what the mode gives
// it; an ACL left as it is stays so. False with errno when the mode cannot be given.
// whole, when asked, tells whether the owner and the group were given (or the file system keeps none).
bool give_access(int fd, const FileAccess& access, bool* whole = nullptr);

// The access ACL of a file that only those who may write a file of acl may open: read and write for
// the owner, and for each entry that grants writing there (through the mask), nothing elsewhere.
// Empty where acl is none beyond the mode.
std::string writers_only_acl(const std::string& acl);

// Creates name in the folder fd (nothing may be there, not even a link) for writing. With access,
// it is created readable and writable by its user alone and given access before its first byte;
// without, it is created as the system creates a new file there (0666 under the umask or the
// folder's default ACL). The descriptor, or -1 with the system's error number in error.
int create_file(int folder, const std::string& name, const FileAccess* access, int& error,
                bool* whole = nullptr);
#endif

} // namespace brakmor::files
