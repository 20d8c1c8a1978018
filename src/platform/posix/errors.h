// What an errno value means to the tool.
#pragma once

#include "platform/platform.h"

namespace vortalix {

// An open or a create that failed. ENOENT is not_found: whether the
// directory itself is missing is the caller's to tell.
[[nodiscard]] Fault fault_of_open_errno(int error);

// A read, write, cut or close that failed; what is not listed is a denial.
[[nodiscard]] Fault fault_of_transfer_errno(int error);

// The host's condition that an errno value names; none for one that the
// tool does not name.
[[nodiscard]] HostCondition condition_of_errno(int error);

}  // namespace vortalix
