// Memory on this host.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class PosixMemory final : public Memory {
 public:
  Block allocate(std::size_t size) override;
};

}  // namespace vortalix
