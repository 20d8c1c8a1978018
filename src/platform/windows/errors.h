// What a Win32 error code means to the tool.
#pragma once

#include "platform/platform.h"

namespace vortalix {

// bad_name is what the file system calls a name it cannot spell (Win32's
// invalid name, or a name with no UTF-16 form); everything unlisted is
// Fault::other.
[[nodiscard]] Fault fault_of_win32_error(unsigned long error);

// The fault, with the host's condition that the code names (none for one
// that the tool does not name).
[[nodiscard]] Outcome outcome_of_win32_error(unsigned long error);

}  // namespace vortalix
