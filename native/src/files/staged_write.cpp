#include "files/staged_write.h"

#include "files/file_access.h"
#include "files/path_walk.h"
#include "files/process_ended.h"
#include "files/staged_names.h"
#include "files/wide_path.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brakmor::files {

namespace {

constexpr int staged_attempts = 8; // another name is taken only by chance or by someone guessing

WriteOutcome failed(WriteFault fault, int error = 0) {
    return {fault, error};
}

WriteOutcome system_failure(int error) {
    return {WriteFault::system, error};
}

// Why the system refused to make a file in a folder or to write one there, as a reason of its own
// where it has one.
WriteOutcome refused_there(int error, bool making) {
    if (error == EROFS)
        return failed(WriteFault::read_only_disk, error);
    if (making && (error == EACCES || error == EPERM))
        return failed(WriteFault::folder_closed, error);
    return system_failure(error);
}

// The walk's refusal of path, if any: a loop, a name the system cannot reach, another end than
// expected.
std::optional<WriteOutcome> refused_walk(const PathWalk& walk, std::string_view expected) {
    if (walk.loop)
        return failed(WriteFault::link_loop, ELOOP);
    if (walk.error != 0)
        return system_failure(walk.error);
    if (!expected.empty() && walk.target != expected)
        return failed(WriteFault::leads_elsewhere);
    return std::nullopt;
}

// Whether a staged name was left by a save that has ended: one of another process that has ended,
// or one of the older kind, which this process never makes. This process's own names of today's kind
// may be a save running now on another thread.
bool left_by_ended_save(const StagedLeftover& left, unsigned long own) {
    if (left.pid == 0)
        return false;
    return (left.older_kind && left.pid == own) || (left.pid != own && process_has_ended(left.pid));
}

} // namespace

StagedWrite::StagedWrite(StagedWrite&& other) noexcept {
    *this = std::move(other);
}

StagedWrite& StagedWrite::operator=(StagedWrite&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        staged_ = std::exchange(other.staged_, std::string());
        file_ = std::exchange(other.file_, invalid);
        folder_ = std::move(other.folder_);
        replacing_ = other.replacing_;
        committed_ = std::exchange(other.committed_, false);
        synced_ = other.synced_;
        in_place_ = std::exchange(other.in_place_, false);
        emptied_ = std::exchange(other.emptied_, false);
        written_device_ = other.written_device_;
        written_inode_ = other.written_inode_;
        copy_folder_ = std::move(other.copy_folder_);
        copy_ = std::exchange(other.copy_, std::string());
        copies_folder_ = std::move(other.copies_folder_);
    }
    return *this;
}

StagedWrite::~StagedWrite() {
    discard();
}

WriteOutcome replace_file(std::string_view path, std::string_view bytes, std::string_view expected,
                          std::string_view copies_folder) {
    StagedWrite file;
    file.keep_copies_in(std::string(copies_folder));
    WriteOutcome outcome = file.open(path, expected);
    if (outcome)
        outcome = file.write(bytes);
    if (outcome)
        outcome = file.sync();
    if (outcome)
        outcome = file.close();
    if (outcome)
        outcome = file.commit();
    return outcome;
}

WriteOutcome StagedWrite::open(std::string_view path, std::string_view expected, SharedFolder beside) {
    return open_walked(path, walk_path(path), expected, std::move(beside));
}

WriteOutcome StagedWrite::open(std::string_view path, const PathWalk& walk) {
    return open_walked(path, walk, {}, {});
}

WriteOutcome StagedWrite::start(std::string_view path, const PathWalk& walk, std::string_view expected) {
    discard();
    committed_ = synced_ = in_place_ = emptied_ = false;
    path_ = std::string(path);
    target_.clear();
    if (const std::optional<WriteOutcome> refused = refused_walk(walk, expected))
        return *refused;
    target_ = walk.target;
    return {};
}

WriteOutcome StagedWrite::closed_where_it_led() {
    if (is_open())
        if (const WriteOutcome closed = close(); !closed)
            return closed;
    const PathWalk walk = walk_path(path_);
    if (walk.loop || walk.error != 0 || walk.target != target_)
        return failed(WriteFault::leads_elsewhere);
    return {};
}

#ifdef _WIN32

namespace {

int errno_of(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

WriteOutcome last_failure() {
    return system_failure(errno_of(GetLastError()));
}

// Whether the target is there as a file; a folder or a device there is refused, not replaced, and a
// read-only file too.
WriteOutcome examine(const std::string& target, bool& exists) {
    const DWORD attributes = GetFileAttributesW(wide_path(target).c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists)
        return {};
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return failed(WriteFault::not_regular);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return failed(WriteFault::not_writable, EACCES);
    return {};
}

void remove_leftovers(const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string name = name_of(target);
    const unsigned long own = GetCurrentProcessId();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide_path(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const std::wstring wide = found.cFileName;
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
        std::string file(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), file.data(), n, nullptr,
                            nullptr);
        if (left_by_ended_save(staged_leftover(file, name), own))
            DeleteFileW(wide_path(folder + "\\" + file).c_str());
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

} // namespace

struct HeldFolder {};

SharedFolder hold_folder(std::string_view) {
    return {};
}

std::string copy_left_by_a_save(std::string_view, std::string_view) {
    return {}; // files are never written in place here
}

WriteOutcome may_replace(std::string_view path) {
    const PathWalk walk = walk_path(path);
    if (const std::optional<WriteOutcome> refused = refused_walk(walk, {}))
        return *refused;
    bool exists = false;
    return examine(walk.target, exists);
}

WriteOutcome StagedWrite::open_walked(std::string_view path, const PathWalk& walk, std::string_view expected,
                                      SharedFolder) {
    if (const WriteOutcome started = start(path, walk, expected); !started)
        return started;
    const WriteOutcome examined = examine(target_, replacing_);
    if (!examined)
        return examined;
    remove_leftovers(target_);
    const std::string folder = folder_of(target_);
    for (int attempt = 0; attempt < staged_attempts; ++attempt) {
        const std::string name = staged_name(name_of(target_), GetCurrentProcessId());
        HANDLE file = CreateFileW(wide_path(folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = reinterpret_cast<intptr_t>(file);
            staged_ = folder + "\\" + name;
            return {};
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return refused_there(errno_of(GetLastError()), true);
    }
    return system_failure(EEXIST);
}

WriteOutcome StagedWrite::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (WriteFile(reinterpret_cast<HANDLE>(file_), bytes.data(), chunk, &written, nullptr) == 0)
            return last_failure();
        bytes.remove_prefix(written);
    }
    return {};
}

WriteOutcome StagedWrite::rewind() {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(reinterpret_cast<HANDLE>(file_), zero, nullptr, FILE_BEGIN) == 0)
        return last_failure();
    return {};
}

WriteOutcome StagedWrite::restart() {
    if (const WriteOutcome rewound = rewind(); !rewound)
        return rewound;
    if (SetEndOfFile(reinterpret_cast<HANDLE>(file_)) == 0)
        return last_failure();
    return {};
}

WriteOutcome StagedWrite::sync() {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file_)) == 0)
        return last_failure();
    synced_ = true;
    return {};
}

WriteOutcome StagedWrite::close() {
    const HANDLE file = reinterpret_cast<HANDLE>(std::exchange(file_, invalid));
    if (CloseHandle(file) == 0)
        return last_failure();
    return {};
}

WriteOutcome StagedWrite::commit() {
    if (const WriteOutcome ready = closed_where_it_led(); !ready)
        return ready;
    bool exists = false;
    if (const WriteOutcome examined = examine(target_, exists); !examined) // a node put at the name stays
        return examined;
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (synced_ ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExW(wide_path(staged_).c_str(), wide_path(target_).c_str(), flags) == 0)
        return last_failure();
    staged_.clear();
    committed_ = true;
    return {};
}

void StagedWrite::withdraw() {
    if (committed_ && !replacing_)
        DeleteFileW(wide_path(target_).c_str());
    committed_ = false;
}

void StagedWrite::discard() noexcept {
    if (file_ != invalid)
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(file_, invalid)));
    if (!staged_.empty())
        DeleteFileW(wide_path(staged_).c_str());
    staged_.clear();
}

#else

namespace {

// Whether a staged name is safely ours to remove: a regular file of this user's, left by a save that
// has ended.
bool is_leftover(int folder, const std::string& file, std::string_view name) {
    if (!left_by_ended_save(staged_leftover(file, name), static_cast<unsigned long>(::getpid())))
        return false;
    struct stat info {};
    return ::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

void remove_leftovers(int folder, std::string_view name) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string file = entry->d_name;
        if (is_leftover(folder, file, name))
            ::unlinkat(folder, file.c_str(), 0);
    }
    ::closedir(entries);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What is at name in folder: nothing, a regular file this user may write, or the refusal.
WriteOutcome examine(int folder, const std::string& name, bool& exists) {
    struct stat info {};
    exists = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists)
        return errno == ENOENT ? WriteOutcome{} : system_failure(errno);
    if (S_ISLNK(info.st_mode))
        return failed(WriteFault::leads_elsewhere);
    if (!S_ISREG(info.st_mode))
        return failed(WriteFault::not_regular);
    // A file without write bits is refused as Windows refuses it, the superuser's save too.
    if ((info.st_mode & 0222) == 0)
        return failed(WriteFault::not_writable, EACCES);
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? refused_there(errno, false) : failed(WriteFault::not_writable, errno);
    return {};
}

int open_folder(const std::string& folder) {
    int fd = -1;
    do
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool same_node(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies every byte of from into to, from the start of both; false with errno.
bool copy_bytes(int from, int to) {
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t put = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = EIO;
                return false;
            }
            done += put;
        }
        at += n;
    }
}

// Whether a sticky folder refuses this user the rename over a file of another's: only the file's
// owner, the folder's and the superuser may.
bool sticky_refuses(const struct stat& folder, const struct stat& file) {
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && folder.st_uid != user;
}

} // namespace

struct HeldFolder {
    int fd = -1;
    struct stat node {};
    explicit HeldFolder(int folder) : fd(folder) {}
    ~HeldFolder() { ::close(fd); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

SharedFolder hold_folder(std::string_view path) {
    const int fd = open_folder(std::string(path));
    if (fd < 0)
        return {};
    auto held = std::make_shared<HeldFolder>(fd);
    if (::fstat(fd, &held->node) != 0)
        return {};
    return held;
}

WriteOutcome may_replace(std::string_view path) {
    const PathWalk walk = walk_path(path);
    if (const std::optional<WriteOutcome> refused = refused_walk(walk, {}))
        return *refused;
    const int folder = open_folder(folder_of(walk.target));
    if (folder < 0)
        return system_failure(errno);
    bool exists = false;
    WriteOutcome examined = examine(folder, name_of(walk.target), exists);
    // A new name needs a folder this user may make files in, as the system answers.
    if (examined && !exists && ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        examined = refused_there(errno, true);
    ::close(folder);
    return examined;
}

WriteOutcome StagedWrite::open_walked(std::string_view path, const PathWalk& walk, std::string_view expected,
                                      SharedFolder beside) {
    if (const WriteOutcome started = start(path, walk, expected); !started)
        return started;
    // Held open: the staged file is made, renamed and removed in this folder, whatever its name
    // leads to meanwhile.
    const std::string folder_name = folder_of(target_);
    struct stat there {};
    if (beside && ::stat(folder_name.c_str(), &there) == 0 && same_node(there, beside->node)) {
        folder_ = std::move(beside);
    } else {
        folder_ = hold_folder(folder_name);
        if (!folder_)
            return system_failure(errno);
    }
    const int folder = folder_->fd;
    const std::string name = name_of(target_);
    const WriteOutcome examined = examine(folder, name, replacing_);
    if (!examined)
        return examined;
    std::optional<FileAccess> access;
    if (replacing_) {
        access = access_of(target_);
        if (!access)
            return failed(WriteFault::leads_elsewhere);
        // A rename there would not keep the file, or is not allowed at all.
        struct stat file {};
        if (::fstatat(folder, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(WriteFault::leads_elsewhere);
        if (sticky_refuses(folder_->node, file))
            return open_in_place(name);
        if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
            return errno == EROFS ? refused_there(errno, true) : open_in_place(name);
    }
    remove_leftovers(folder, name);
    int error = EEXIST;
    for (int attempt = 0; attempt < staged_attempts; ++attempt) {
        std::string staged = staged_name(name, static_cast<unsigned long>(::getpid()));
        bool whole = true;
        const int fd = create_file(folder, staged, access ? &*access : nullptr, error, &whole);
        if (fd >= 0 && !whole) {
            // Its owner or group cannot be given to a new file: it stays the file it is.
            ::close(fd);
            ::unlinkat(folder, staged.c_str(), 0);
            return open_in_place(name);
        }
        if (fd >= 0) {
            file_ = fd;
            staged_ = std::move(staged);
            return {};
        }
        if (error != EEXIST)
            break;
    }
    return replacing_ && (error == EACCES || error == EPERM) ? open_in_place(name)
                                                             : refused_there(error, true);
}

WriteOutcome StagedWrite::open_in_place(const std::string& name) {
    in_place_ = true;
    int fd = -1;
    do
        fd = ::openat(folder_->fd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // A file this user may write but not read cannot be copied first.
    if (fd < 0)
        return errno == EACCES ? failed(WriteFault::no_copy, errno) : system_failure(errno);
    file_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failed(WriteFault::leads_elsewhere);
    written_device_ = static_cast<uint64_t>(info.st_dev);
    written_inode_ = static_cast<uint64_t>(info.st_ino);
    // The copy, private: beside the file, else in the program's own folder.
    const FileAccess private_access{0600, std::nullopt, std::nullopt, std::string()};
    SharedFolder copies = folder_;
    std::string copy = copy_name_beside(name);
    int error = 0;
    int copy_fd = create_file(folder_->fd, copy, &private_access, error);
    if (copy_fd < 0 && error != EEXIST && !copies_folder_.empty()) {
        ::mkdir(copies_folder_.c_str(), 0700);
        copies = hold_folder(copies_folder_);
        copy = copy_name_elsewhere(target_);
        copy_fd = copies ? create_file(copies->fd, copy, &private_access, error) : -1;
        if (!copies)
            error = errno;
    }
    // A copy already there is what a killed save left of this file: it stays for the person to see.
    if (copy_fd < 0)
        return failed(WriteFault::no_copy, error);
    // The copy reaches the disk before the first byte of the file changes, and its name in its folder
    // where that file system syncs folders.
    const bool copied = copy_bytes(fd, copy_fd) && ::fsync(copy_fd) == 0;
    error = errno;
    if (const int listing = ::openat(copies->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listing >= 0) {
        ::fsync(listing);
        ::close(listing);
    }
    ::close(copy_fd);
    if (!copied) {
        ::unlinkat(copies->fd, copy.c_str(), 0);
        return failed(WriteFault::no_copy, error);
    }
    copy_folder_ = std::move(copies);
    copy_ = std::move(copy);
    return {};
}

WriteOutcome StagedWrite::empty_in_place() {
    if (!in_place_ || emptied_)
        return {};
    if (::lseek(static_cast<int>(file_), 0, SEEK_SET) != 0 || ::ftruncate(static_cast<int>(file_), 0) != 0)
        return system_failure(errno);
    emptied_ = true;
    return {};
}

void StagedWrite::put_back() noexcept {
    if (copy_.empty())
        return;
    // Nothing of the file was changed yet: only the copy goes.
    if (!emptied_) {
        ::unlinkat(copy_folder_->fd, copy_.c_str(), 0);
        copy_.clear();
        return;
    }
    // Closed by now, the file is opened again where it was, and only while it is that file.
    int target = static_cast<int>(file_);
    if (file_ == invalid) {
        try {
            target =
                ::openat(folder_->fd, name_of(target_).c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        } catch (...) { // no memory for the name: the copy stays, and is told
            target = -1;
        }
        struct stat now {};
        if (target >= 0 &&
            (::fstat(target, &now) != 0 || static_cast<uint64_t>(now.st_dev) != written_device_ ||
             static_cast<uint64_t>(now.st_ino) != written_inode_)) {
            ::close(target);
            target = -1;
        }
    }
    int copy = -1;
    if (target >= 0)
        do
            copy = ::openat(copy_folder_->fd, copy_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        while (copy < 0 && errno == EINTR);
    const bool back =
        copy >= 0 && ::ftruncate(target, 0) == 0 && copy_bytes(copy, target) && ::fsync(target) == 0;
    if (copy >= 0)
        ::close(copy);
    if (target >= 0 && file_ == invalid)
        ::close(target);
    // Else the copy stays, and is told when the file is opened.
    if (back)
        ::unlinkat(copy_folder_->fd, copy_.c_str(), 0);
    copy_.clear();
}

std::string copy_left_by_a_save(std::string_view path, std::string_view copies_folder) {
    const PathWalk walk = walk_path(path);
    if (walk.error != 0)
        return {};
    const auto regular = [](const std::string& file) {
        struct stat info {};
        return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    const std::string beside = folder_of(walk.target) + "/" + copy_name_beside(name_of(walk.target));
    if (regular(beside))
        return beside;
    if (copies_folder.empty())
        return {};
    const std::string elsewhere = std::string(copies_folder) + "/" + copy_name_elsewhere(walk.target);
    return regular(elsewhere) ? elsewhere : std::string();
}

WriteOutcome StagedWrite::write(std::string_view bytes) {
    if (const WriteOutcome emptied = empty_in_place(); !emptied)
        return emptied;
    if (!write_all(static_cast<int>(file_), bytes))
        return system_failure(errno);
    return {};
}

WriteOutcome StagedWrite::rewind() {
    if (::lseek(static_cast<int>(file_), 0, SEEK_SET) != 0)
        return system_failure(errno);
    return {};
}

WriteOutcome StagedWrite::restart() {
    if (const WriteOutcome emptied = empty_in_place(); !emptied)
        return emptied;
    if (const WriteOutcome rewound = rewind(); !rewound)
        return rewound;
    if (::ftruncate(static_cast<int>(file_), 0) != 0)
        return system_failure(errno);
    return {};
}

WriteOutcome StagedWrite::sync() {
    if (::fsync(static_cast<int>(file_)) != 0)
        return system_failure(errno);
    synced_ = true;
    return {};
}

WriteOutcome StagedWrite::close() {
    // Written in place, the copy may go only once the new bytes are on the disk.
    if (in_place_ && !synced_)
        if (const WriteOutcome synced = sync(); !synced)
            return synced;
    if (::close(static_cast<int>(std::exchange(file_, invalid))) != 0)
        return system_failure(errno);
    return {};
}

WriteOutcome StagedWrite::commit() {
    if (in_place_) {
        // The bytes are in the file already; only the copy of the old ones goes.
        if (is_open())
            if (const WriteOutcome closed = close(); !closed)
                return closed;
        ::unlinkat(copy_folder_->fd, copy_.c_str(), 0);
        copy_.clear();
        committed_ = true;
        return {};
    }
    if (const WriteOutcome ready = closed_where_it_led(); !ready)
        return ready;
    // Through the same folder, to a regular file or none: a link put on the way or at the name, or a
    // node put there, while the file was written stays.
    struct stat now {};
    if (::stat(folder_of(target_).c_str(), &now) != 0 || !same_node(now, folder_->node))
        return failed(WriteFault::leads_elsewhere);
    const std::string name = name_of(target_);
    struct stat info {};
    if (::fstatat(folder_->fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return failed(WriteFault::leads_elsewhere);
        if (!S_ISREG(info.st_mode))
            return failed(WriteFault::not_regular);
    }
    if (::renameat(folder_->fd, staged_.c_str(), folder_->fd, name.c_str()) != 0)
        return system_failure(errno);
    staged_.clear();
    committed_ = true;
    return {};
}

void StagedWrite::withdraw() {
    if (committed_ && !replacing_ && folder_)
        ::unlinkat(folder_->fd, name_of(target_).c_str(), 0);
    committed_ = false;
}

void StagedWrite::discard() noexcept {
    put_back();
    if (file_ != invalid)
        ::close(static_cast<int>(std::exchange(file_, invalid)));
    copy_folder_.reset();
    if (!staged_.empty() && folder_)
        ::unlinkat(folder_->fd, staged_.c_str(), 0);
    staged_.clear();
    folder_.reset();
}

#endif

} // namespace brakmor::files
