// Names that stand for one of the system's devices rather than a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vortalix {

enum class DeviceWord : std::uint8_t {
  kybd, scrn, cons, lpt1, lpt2, lpt3, com1, com2, pipe,
};

// A name of at least five characters whose fifth is ":" and whose first four
// are a device word, in any case.
std::optional<DeviceWord> reserved_device(std::string_view name);

}  // namespace vortalix
