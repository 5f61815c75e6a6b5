/*
 * Converts a UTF-8 path to UTF-16 for Win32 and, when GetFullPathNameW can make it absolute, adds
 * the "\\?\" prefix, or "\\?\UNC\" for network paths; if any step fails, the plain converted text
 * is returned.
 */
#include "files/wide_path.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace brakmor::files {

// Absolute paths take the "\\?\" form, which lifts the 260-character limit on the whole path.
std::wstring wide_path(const std::string& path) {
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
    // A UNC path such as \\server\share becomes \\?\UNC\server\share: its two leading backslashes
    // are dropped.
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace brakmor::files
#endif
