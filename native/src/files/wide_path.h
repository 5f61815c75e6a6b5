#pragma once

#ifdef _WIN32
#include <string>

namespace brakmor::files {

// A UTF-8 path as Win32 takes it: absolute paths in the "\\?\" form, which lifts the 260-character
// limit on the whole path.
std::wstring wide_path(const std::string& path);

} // namespace brakmor::files
#endif
