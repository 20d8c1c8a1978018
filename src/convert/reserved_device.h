// Names that stand for one of the system's devices rather than a file.
#pragma once

#include <optional>
#include <string_view>

#include "run/open_files.h"

namespace vortalix {

// A name of at least five characters whose fifth is ":" and whose first four
// are a device word, in any case.
std::optional<DeviceWord> reserved_device(std::string_view name);

}  // namespace vortalix
