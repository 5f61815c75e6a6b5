/*
 * Wraps the platform's file calls behind one interface, built as either the Win32 or the POSIX
 * half depending on _WIN32, and turns every failure into an EngineError carrying the system's
 * message for the failing code. write_file_replacing writes a uniquely named sibling file, forces
 * it to disk and renames it over the target. read_whole_file reads in 64 KiB blocks until end of
 * file. OutputFile holds one open handle as an intptr_t, and open must come before write, rewind
 * or close. physical_memory_bytes asks the system for installed memory.
 */
#include "document/file_io.h"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brakmor {

// The code is a Win32 error number or an errno value, and system_category turns either into text
// on its own platform.
[[noreturn]] static void throw_system_error(int code) {
    throw EngineError(std::system_category().message(code));
}

#ifdef _WIN32

// Two passes: the first call, with no buffer, returns how many UTF-16 units the path needs, and
// the second fills a string of exactly that size; an empty path gives an empty string.
static std::wstring wide_path(const std::string& path) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), n);
    return out;
}

[[noreturn]] static void throw_last_error() {
    throw_system_error(static_cast<int>(GetLastError()));
}

void write_file_replacing(const std::string& path, std::string_view bytes) {
    const std::wstring target = wide_path(path);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, so the attempt number moves
    // on; any other error is thrown at once, and after 100 taken names the last error is thrown.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp =
            target + L".saving-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        file =
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            throw_last_error();
    }
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    bool ok = true;
    while (ok && !bytes.empty()) {
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB (1 << 30 bytes), and
        // the view advances by what was actually written.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) != 0;
        bytes.remove_prefix(written);
    }
    // The data must be on disk before the rename makes it the target, or a crash could leave the
    // target's name on unwritten data.
    ok = ok && FlushFileBuffers(file) != 0;
    // The error code is taken before CloseHandle, which can change the last error.
    DWORD code = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (ok &&
        MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        ok = false;
        code = GetLastError();
    }
    // The temporary file is deleted before the error is thrown, whether writing, flushing or
    // moving failed.
    if (!ok) {
        DeleteFileW(temp.c_str());
        throw_system_error(static_cast<int>(code));
    }
}

std::string read_whole_file(const std::string& path) {
    // FILE_SHARE_READ lets other readers open the file meanwhile, while opens asking to write are
    // refused until it is closed.
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    std::string out;
    char buf[1 << 16];
    while (true) {
        DWORD n = 0;
        if (ReadFile(file, buf, sizeof buf, &n, nullptr) == 0) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            throw_system_error(static_cast<int>(code));
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            break;
        out.append(buf, n);
    }
    CloseHandle(file);
    return out;
}

OutputFile::~OutputFile() {
    if (handle_ != invalid)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// CREATE_ALWAYS creates the file or truncates an existing one to zero length.
void OutputFile::open(const std::string& path) {
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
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

// Only the position moves to the start; the file keeps its length, so earlier bytes beyond what is
// written again stay in it.
void OutputFile::rewind() {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), zero, nullptr, FILE_BEGIN) == 0)
        throw_last_error();
}

// The handle is marked invalid before closing, so the destructor never closes it a second time,
// even when CloseHandle fails.
void OutputFile::close() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = invalid;
    if (CloseHandle(file) == 0)
        throw_last_error();
}

uint64_t physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    // dwLength must be set before the call; when the call fails the function answers UINT64_MAX.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : UINT64_MAX;
}

#else

// write may take fewer bytes than asked, so the loop continues from where it stopped; a call
// interrupted by a signal (EINTR) is retried, and on any other error it returns false with errno
// left for the caller.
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

void write_file_replacing(const std::string& path, std::string_view bytes) {
    std::string temp;
    int fd = -1;
    // O_EXCL with the process id and an attempt number: a name nobody else is writing.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // 0666 is reduced by the process umask, and O_CLOEXEC keeps the descriptor out of programs
        // the process executes.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throw_system_error(errno);
    }
    // Reached only when all 100 names were taken.
    if (fd < 0)
        throw_system_error(EEXIST);
    // fsync puts the contents on disk before the rename gives them the target's name.
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    int code = written ? 0 : errno;
    // A close error counts only when nothing failed before, so the first failure is the one
    // reported.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    // The temporary file sits in the target's directory, so rename replaces the target in one step
    // and readers see either the old file or the new one.
    if (code == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        throw_system_error(code);
    }
}

std::string read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw_system_error(errno);
    std::string out;
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // An interrupted read is retried; for other errors errno is saved before close, which
            // may overwrite it.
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
    return out;
}

OutputFile::~OutputFile() {
    if (handle_ != invalid)
        ::close(static_cast<int>(handle_));
}

void OutputFile::open(const std::string& path) {
    // O_TRUNC empties an existing file, so writing always starts from an empty file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw_system_error(errno);
    handle_ = fd;
}

void OutputFile::write(std::string_view bytes) {
    if (!write_all(static_cast<int>(handle_), bytes))
        throw_system_error(errno);
}

void OutputFile::rewind() {
    // lseek returns the new offset, which must be 0 here.
    if (::lseek(static_cast<int>(handle_), 0, SEEK_SET) != 0)
        throw_system_error(errno);
}

void OutputFile::close() {
    const int fd = static_cast<int>(handle_);
    handle_ = invalid;
    if (::close(fd) != 0)
        throw_system_error(errno);
}

uint64_t physical_memory_bytes() {
    // sysconf answers -1 when it cannot tell; otherwise, for example, 4,194,304 pages of 4096
    // bytes give 17,179,869,184 bytes.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

#endif

} // namespace brakmor
