// The system's devices that a name like "KYBD:" stands for; an open file
// may be one of them.
#pragma once

#include <cstdint>

namespace vortalix {

enum class DeviceWord : std::uint8_t {
  kybd,
  scrn,
  cons,
  lpt1,
  lpt2,
  lpt3,
  com1,
  com2,
  pipe,
};

}  // namespace vortalix
