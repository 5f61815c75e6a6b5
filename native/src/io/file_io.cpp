#include "io/file_io.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brakmor {

namespace {

// ".saving-" + a process id + "-" + an attempt number below 100.
constexpr size_t temp_suffix_max = 8 + 10 + 1 + 2;
constexpr size_t file_name_max = 255; // bytes, the limit of the common file systems
constexpr std::string_view temp_marker = ".saving-";
constexpr const char* not_regular_text = "no es un archivo regular";

size_t name_start(const std::string& path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

// The name's first bytes, cut on a character boundary, then "~" and a hash of the whole name, so that
// a long name's temporary files stay within the file system's limit and still belong to that name.
std::string temp_stem(std::string_view name) {
    if (name.size() + temp_suffix_max <= file_name_max)
        return std::string(name);
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char tag[10];
    std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
    size_t keep = file_name_max - temp_suffix_max - (sizeof tag - 1);
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(name.substr(0, keep)) + tag;
}

std::string temp_path(const std::string& path, unsigned long pid, unsigned attempt) {
    const size_t start = name_start(path);
    return path.substr(0, start) + temp_stem(std::string_view(path).substr(start)) +
           std::string(temp_marker) + std::to_string(pid) + "-" + std::to_string(attempt);
}

// The process id of a temporary file of stem's naming ("<stem>.saving-<pid>-<attempt>"), or 0.
unsigned long leftover_pid(std::string_view file, std::string_view stem) {
    if (file.size() <= stem.size() + temp_marker.size() || file.substr(0, stem.size()) != stem ||
        file.substr(stem.size(), temp_marker.size()) != temp_marker)
        return 0;
    const std::string_view rest = file.substr(stem.size() + temp_marker.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 10 ||
        rest.size() - dash - 1 > 2)
        return 0;
    unsigned long pid = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == dash)
            continue;
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        if (i < dash)
            pid = pid * 10 + static_cast<unsigned long>(rest[i] - '0');
    }
    return pid;
}

std::filesystem::path fs_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
}

bool process_is_gone(unsigned long pid);

// Temporary files of an earlier save of the same document that was killed half-way: only those of
// this naming, and only when the process that wrote them has ended.
void remove_leftovers(const std::string& path) {
    const size_t start = name_start(path);
    const std::string stem = temp_stem(std::string_view(path).substr(start));
    const std::filesystem::path folder =
        start == 0 ? std::filesystem::path(".") : fs_path(path.substr(0, start));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const unsigned long pid = leftover_pid(utf8_of(it->path().filename()), stem);
        if (pid != 0 && process_is_gone(pid) && it->is_regular_file(ec)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

constexpr int link_hops_max = 40; // as Linux follows them

} // namespace

std::string final_target(const std::string& path) {
    std::filesystem::path current = fs_path(path);
    for (int hop = 0; hop <= link_hops_max; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec)))
            return hop == 0 ? path : utf8_of(current);
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec)
            throw EngineError(ec.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw EngineError(std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : file_(std::move(other.file_)), target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, std::string())), replacing_(other.replacing_),
      committed_(std::exchange(other.committed_, false)), synced_(other.synced_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, std::string());
        replacing_ = other.replacing_;
        committed_ = std::exchange(other.committed_, false);
        synced_ = other.synced_;
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    remove_leftovers(final_target(path));
    StagedFile file;
    file.open(path);
    file.write(bytes);
    file.sync();
    file.close();
    file.commit();
}

#ifdef _WIN32

// The system's own text for a Win32 error code, in UTF-8 and without the final line break.
static std::string system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

[[noreturn]] static void throw_system_error(DWORD code) {
    throw EngineError(system_text(code));
}

[[noreturn]] static void throw_last_error() {
    throw_system_error(GetLastError());
}

// Whether target names an existing file (its attributes in attributes); a folder or a device there
// is refused, not replaced.
static bool existing_regular_file(const std::wstring& target, DWORD& attributes) {
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        throw EngineError(not_regular_text);
    return true;
}

// A handle that is not a file on a disk: a pipe or a device, which would block or never end.
static void refuse_non_disk(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw EngineError(not_regular_text);
    }
}

// Absolute paths take the "\\?\" form, which lifts the 260-character limit on the whole path.
static std::wstring wide_path(const std::string& path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
    if (out.empty() || out.rfind(L"\\\\?\\", 0) == 0)
        return out;
    const DWORD size = GetFullPathNameW(out.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return out;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(out.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size)
        return out;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {
bool process_is_gone(unsigned long pid) {
    if (pid == GetCurrentProcessId())
        return true; // this process writes one document at a time
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}
} // namespace

void StagedFile::open(const std::string& path) {
    discard();
    target_ = final_target(path);
    DWORD attributes = 0;
    replacing_ = existing_regular_file(wide_path(target_), attributes);
    committed_ = synced_ = false;
    if (replacing_ && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw_system_error(ERROR_ACCESS_DENIED);
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = temp_path(target_, GetCurrentProcessId(), attempt);
        file = CreateFileW(wide_path(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            throw_last_error();
    }
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    file_.handle_ = reinterpret_cast<intptr_t>(file);
    temp_ = std::move(temp);
}

void StagedFile::sync() {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file_.handle_)) == 0)
        throw_last_error();
    synced_ = true;
}

void StagedFile::commit() {
    if (file_.is_open())
        file_.close();
    DWORD attributes = 0;
    existing_regular_file(wide_path(target_), attributes); // a node put at the name since stays
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (synced_ ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExW(wide_path(temp_).c_str(), wide_path(target_).c_str(), flags) == 0)
        throw_last_error();
    temp_.clear();
    committed_ = true;
}

void StagedFile::withdraw() {
    if (committed_ && !replacing_)
        DeleteFileW(wide_path(target_).c_str());
    committed_ = false;
}

void StagedFile::discard() noexcept {
    if (file_.is_open()) {
        CloseHandle(reinterpret_cast<HANDLE>(file_.handle_));
        file_.handle_ = OutputFile::invalid;
    }
    if (!temp_.empty())
        DeleteFileW(wide_path(temp_).c_str());
    temp_.clear();
}

std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes) {
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    refuse_non_disk(file);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) != 0 && static_cast<uint64_t>(size.QuadPart) > max_bytes) {
        CloseHandle(file);
        return std::nullopt;
    }
    const uint64_t limit = max_bytes < UINT64_MAX ? max_bytes + 1 : max_bytes;
    std::string out;
    out.reserve(static_cast<size_t>(size.QuadPart));
    char buf[1 << 16];
    while (out.size() < limit) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(sizeof buf, limit - out.size()));
        DWORD n = 0;
        if (ReadFile(file, buf, want, &n, nullptr) == 0) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            throw_system_error(code);
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    CloseHandle(file);
    if (out.size() > max_bytes)
        return std::nullopt;
    return out;
}

OutputFile::~OutputFile() {
    if (handle_ != invalid)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != invalid)
            CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, invalid);
    }
    return *this;
}

void OutputFile::open(const std::string& path) {
    const std::wstring target = wide_path(path);
    DWORD attributes = 0;
    existing_regular_file(target, attributes);
    HANDLE file =
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    refuse_non_disk(file);
    handle_ = reinterpret_cast<intptr_t>(file);
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr) == 0)
            throw_last_error();
        bytes.remove_prefix(written);
    }
}

void OutputFile::rewind() {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), zero, nullptr, FILE_BEGIN) == 0)
        throw_last_error();
}

void OutputFile::close() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = invalid;
    if (CloseHandle(file) == 0)
        throw_last_error();
}

#else

[[noreturn]] static void throw_system_error(int code) {
    throw EngineError(std::system_category().message(code));
}

namespace {
bool process_is_gone(unsigned long pid) {
    if (pid == static_cast<unsigned long>(::getpid()))
        return true; // this process writes one document at a time
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

// Whether path names an existing regular file, through links (its facts in info). A pipe, a socket, a
// device or a folder there is refused, not replaced.
static bool existing_regular_file(const std::string& path, struct stat& info) {
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode))
        throw EngineError(not_regular_text);
    return true;
}

// The facts of fd, opened without blocking, into info; refuses and closes it when it is not a regular
// file.
static void refuse_non_regular(int fd, struct stat& info) {
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EngineError(not_regular_text);
    }
}

static bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What the umask leaves of 0666: the mode the system gives a new file. Read where the system shows it
// (Linux), since setting the umask and putting it back races with other threads creating files.
static mode_t new_file_mode() {
#ifdef __linux__
    try {
        const std::optional<std::string> status = read_file_up_to("/proc/self/status", 1u << 16);
        const std::string_view line = "\nUmask:";
        const size_t at = status ? status->find(line) : std::string::npos;
        if (at != std::string::npos) {
            size_t i = at + line.size();
            while (i < status->size() && ((*status)[i] == '\t' || (*status)[i] == ' '))
                ++i;
            mode_t mask = 0;
            const size_t digits = i;
            for (; i < status->size() && (*status)[i] >= '0' && (*status)[i] <= '7'; ++i)
                mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>((*status)[i] - '0'));
            if (i > digits)
                return 0666 & ~mask;
        }
    } catch (const EngineError&) {
        // Without /proc the umask is read the old way.
    }
#endif
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Creates path, which must not exist, readable and writable by its user alone, and gives it its final
// mode and group on its descriptor before anything is written, so that no other user can open it
// meanwhile: those of replaced (a group the user is not a member of cannot be given, and the mode then
// drops the group's bits), else the mode the umask gives a new file. -1 with errno when the name is
// taken or cannot be created; throws when the mode cannot be given, with the file gone.
static int create_private_file(const std::string& path, const struct stat* replaced, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return fd;
    mode_t mode = replaced != nullptr ? replaced->st_mode & 07777 : new_file_mode();
    if (replaced != nullptr && ::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid) != 0)
        mode &= ~static_cast<mode_t>(07070);
    if (::fchmod(fd, mode) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw_system_error(code);
    }
    return fd;
}

void StagedFile::open(const std::string& path) {
    discard();
    target_ = final_target(path);
    // A read-only file is refused as Windows refuses it, although the folder would let a rename
    // replace it (and the superuser may write anything).
    struct stat info {};
    replacing_ = existing_regular_file(target_, info);
    committed_ = synced_ = false;
    if (replacing_ && (info.st_mode & 0222) == 0)
        throw_system_error(EACCES);
    std::string temp;
    int fd = -1;
    // O_EXCL with the process id and an attempt number: a name nobody else is writing.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temp_path(target_, static_cast<unsigned long>(::getpid()), attempt);
        fd = create_private_file(temp, replacing_ ? &info : nullptr, 0);
        if (fd < 0 && errno != EEXIST)
            throw_system_error(errno);
    }
    if (fd < 0)
        throw_system_error(EEXIST);
    file_.handle_ = fd;
    temp_ = std::move(temp);
}

void StagedFile::sync() {
    if (::fsync(static_cast<int>(file_.handle_)) != 0)
        throw_system_error(errno);
    synced_ = true;
}

void StagedFile::commit() {
    if (file_.is_open())
        file_.close();
    struct stat info {};
    existing_regular_file(target_, info); // a node put at the name since stays
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw_system_error(errno);
    temp_.clear();
    committed_ = true;
}

void StagedFile::withdraw() {
    if (committed_ && !replacing_)
        ::unlink(target_.c_str());
    committed_ = false;
}

void StagedFile::discard() noexcept {
    if (file_.is_open()) {
        ::close(static_cast<int>(file_.handle_));
        file_.handle_ = OutputFile::invalid;
    }
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes) {
    // Not blocking on a named pipe; the descriptor is checked before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw_system_error(errno);
    struct stat info {};
    refuse_non_regular(fd, info);
    if (static_cast<uint64_t>(info.st_size) > max_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    const uint64_t limit = max_bytes < UINT64_MAX ? max_bytes + 1 : max_bytes;
    std::string out;
    out.reserve(static_cast<size_t>(info.st_size));
    char buf[1 << 16];
    while (out.size() < limit) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit - out.size()));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            throw_system_error(code);
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (out.size() > max_bytes)
        return std::nullopt;
    return out;
}

OutputFile::~OutputFile() {
    if (handle_ != invalid)
        ::close(static_cast<int>(handle_));
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != invalid)
            ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, invalid);
    }
    return *this;
}

void OutputFile::open(const std::string& path) {
    // The name a link leads to, so that a new file there is created as a staged one is.
    const std::string target = final_target(path);
    struct stat info {};
    existing_regular_file(target, info);
    // A pipe put there since does not block the open, and the descriptor is checked before anything is
    // written; on a regular file O_NONBLOCK changes nothing. A file that is there keeps its mode.
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = create_private_file(target, nullptr, O_NONBLOCK);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno != ENOENT)
            break;
    }
    if (fd < 0)
        throw_system_error(errno);
    refuse_non_regular(fd, info);
    handle_ = fd;
}

void OutputFile::write(std::string_view bytes) {
    if (!write_all(static_cast<int>(handle_), bytes))
        throw_system_error(errno);
}

void OutputFile::rewind() {
    if (::lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0)
        throw_system_error(errno);
}

void OutputFile::close() {
    const int fd = static_cast<int>(handle_);
    handle_ = invalid;
    if (::close(fd) != 0)
        throw_system_error(errno);
}

#endif

} // namespace brakmor
