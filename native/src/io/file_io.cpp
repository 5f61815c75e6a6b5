/*
 * Carries out the engine's file calls over Win32 or POSIX and turns every failure into an
 * EngineError with readable text. Staged writes go through files::StagedWrite, and check maps its
 * fault codes to Spanish messages that name the path or its folder. write_file_replacing chains a
 * StagedFile's open, write, sync, close and commit. read_file_up_to opens the file and refuses
 * anything but a regular disk file. It returns nothing when the reported size already exceeds the
 * cap, and otherwise reads in 64 KiB chunks up to one byte past the cap, so a file that grew is
 * caught.
 */
#include "io/file_io.h"

#include "files/path_walk.h"
#include "files/wide_path.h"

#include <algorithm>
#include <system_error>
#include <utility>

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

namespace {

// Shared by the staged-write refusal and both platforms' read checks, so every non-regular name
// gets the same text.
constexpr const char* not_regular_text = "no es un archivo regular";

// Reads the code through the generic (errno) category; used for the staged write's link_loop and
// system faults.
[[noreturn]] void throw_errno(int code) {
    throw EngineError(std::generic_category().message(code));
}

// The engine's text for a staged write's refusal of path, which led to target (empty where the walk
// did not get there).
void check(const files::WriteOutcome& outcome, const std::string& path, const std::string& target) {
    // Evaluated only by the two messages that name a folder. It uses the target's folder when the
    // walk reached one, so a path that is a link names the folder of the file it leads to.
    const auto folder = [&] { return files::folder_of(target.empty() ? path : target); };
    switch (outcome.fault) {
    case files::WriteFault::none:
        return;
    case files::WriteFault::not_regular:
        throw EngineError(not_regular_text);
    case files::WriteFault::not_writable:
        throw EngineError("no tienes permiso para escribir " + path);
    case files::WriteFault::folder_closed:
        throw EngineError("no tienes permiso para crear archivos en " + folder());
    case files::WriteFault::read_only_disk:
        throw EngineError(folder() + " está en un disco en el que no se puede escribir");
    case files::WriteFault::leads_elsewhere:
        throw EngineError("el nombre lleva ahora a otro archivo: " + path);
    case files::WriteFault::no_copy:
        // A copy an earlier save cut short left is kept for the person to see, and named.
        if (const std::string left = files::copy_left_by_a_save(path); !left.empty())
            throw EngineError("no se puede escribir " + path +
                              " en su sitio: queda la copia de lo que tenía antes de "
                              "un guardado interrumpido en " +
                              left);
        // No copy from an earlier save was found, so the message only says that the copy of the
        // current contents could not be made.
        throw EngineError("no se puede escribir " + path +
                          " en su sitio: no se pudo hacer antes una copia de lo que tiene");
    // Both carry the system's number in outcome.error and are reported with its own text.
    case files::WriteFault::link_loop:
    case files::WriteFault::system:
        throw_errno(outcome.error);
    }
}

} // namespace

// The steps run in this order so the bytes are on disk before commit renames the file over the
// target. An exception from any step skips the rest, so the target is replaced only by a finished,
// synced file.
void write_file_replacing(const std::string& path, std::string_view bytes) {
    StagedFile file;
    file.open(path);
    file.write(bytes);
    file.sync();
    file.close();
    file.commit();
}

// path_ is stored before open, so even a failed open names the path the caller gave.
void StagedFile::open(const std::string& path, files::SharedFolder beside) {
    path_ = path;
    check(file_.open(path, {}, std::move(beside)), path_, file_.target());
}

void StagedFile::write(std::string_view bytes) {
    check(file_.write(bytes), path_, file_.target());
}

void StagedFile::rewind() {
    check(file_.rewind(), path_, file_.target());
}

void StagedFile::sync() {
    check(file_.sync(), path_, file_.target());
}

void StagedFile::close() {
    check(file_.close(), path_, file_.target());
}

void StagedFile::commit() {
    check(file_.commit(), path_, file_.target());
}

#ifdef _WIN32

// The system's own text for a Win32 error code, in UTF-8 and without the final line break.
static std::string system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // buffer, hence the cast of &buffer; it is released with LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    // Trailing CR, LF, spaces and full stops are stripped so callers can put the text into a
    // sentence, e.g. "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // An unknown code leaves the text empty, and the number is shown instead, e.g. "error 1234".
    if (text.empty())
        return "error " + std::to_string(code);
    // The first call measures the UTF-8 length and the second fills a string of exactly that size.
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

// A handle that is not a file on a disk: a pipe or a device, which would block or never end.
static void refuse_non_disk(HANDLE file) {
    // Closes the handle itself before throwing, since the caller never gets it back.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw EngineError(not_regular_text);
    }
}

std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes) {
    // Shares read access only, so other opens for writing are refused while this handle is open.
    HANDLE file = CreateFileW(files::wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw_last_error();
    refuse_non_disk(file);
    LARGE_INTEGER size{};
    // If GetFileSizeEx fails, size stays zero, nothing is refused here, and the loop below still
    // enforces the cap.
    if (GetFileSizeEx(file, &size) != 0 && static_cast<uint64_t>(size.QuadPart) > max_bytes) {
        CloseHandle(file);
        return std::nullopt;
    }
    // Reading one byte past the cap tells a file that grew after the size check apart from one
    // exactly max_bytes long. For UINT64_MAX the plus one would wrap to zero, so the cap itself is
    // used.
    const uint64_t limit = max_bytes < UINT64_MAX ? max_bytes + 1 : max_bytes;
    std::string out;
    out.reserve(static_cast<size_t>(size.QuadPart));
    char buf[1 << 16];
    // E.g. with max_bytes 10, at most 11 bytes are read; an eleventh byte arrives only if the file
    // grew, and the check after the loop then returns nothing.
    while (out.size() < limit) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(sizeof buf, limit - out.size()));
        DWORD n = 0;
        if (ReadFile(file, buf, want, &n, nullptr) == 0) {
            // The code is taken before CloseHandle, which may overwrite it.
            const DWORD code = GetLastError();
            CloseHandle(file);
            throw_system_error(code);
        }
        // ReadFile reports end of file as success with zero bytes.
        if (n == 0)
            break;
        out.append(buf, n);
    }
    CloseHandle(file);
    if (out.size() > max_bytes)
        return std::nullopt;
    return out;
}

#else

[[noreturn]] static void throw_system_error(int code) {
    throw EngineError(std::system_category().message(code));
}

// The facts of fd, opened without blocking, into info; refuses and closes it when it is not a regular
// file.
static void refuse_non_regular(int fd, struct stat& info) {
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EngineError(not_regular_text);
    }
}

std::optional<std::string> read_file_up_to(const std::string& path, uint64_t max_bytes) {
    // Not blocking on a named pipe; the descriptor is checked before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw_system_error(errno);
    struct stat info {};
    refuse_non_regular(fd, info);
    // st_size comes from the same fstat that checked the file type.
    if (static_cast<uint64_t>(info.st_size) > max_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    // The same one-byte-past-the-cap read as on Windows.
    const uint64_t limit = max_bytes < UINT64_MAX ? max_bytes + 1 : max_bytes;
    std::string out;
    out.reserve(static_cast<size_t>(info.st_size));
    char buf[1 << 16];
    while (out.size() < limit) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit - out.size()));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR)
                continue;
            // errno is saved first because close may change it.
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

#endif

} // namespace brakmor
