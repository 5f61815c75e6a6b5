#pragma once

namespace brakmor::files {

// The process of this id has ended (no such process runs); false when it runs, also as another user.
bool process_has_ended(unsigned long pid);

} // namespace brakmor::files
