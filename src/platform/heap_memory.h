// Memory for the run's buffers on every host: the C library's heap, which
// says no with an empty block.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class HeapMemory final : public Memory {
 public:
  Block allocate(std::size_t size) override { return allocate_block(size); }
};

}  // namespace vortalix
