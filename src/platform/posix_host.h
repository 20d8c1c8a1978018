// The break key, memory, and the assembly of the whole host for main().
#pragma once

#include <csignal>

#include "platform/platform.h"

namespace vortalix {

class PosixSession final : public Session {
 public:
  void take_over() override;
  void put_back() override;
  int stop_signal() override { return 0; }
  [[noreturn]] void end(int exit_status) override;

 private:
  bool saved_ = false;
  struct sigaction previous_ {};
};

class PosixMemory final : public Memory {
 public:
  Block allocate(std::size_t size) override;
};

// Signals that would end the process for conditions the tool reports itself:
// a write past the file-size limit is a full disk, and a closed standard
// output only loses text.
void ignore_write_signals();

// The run ignores the break key and puts its old handling back at its end,
// just before the process exits. Blocked for the whole process, a break that
// comes in that last moment stays pending and dies with the process instead
// of killing a run that has done its work.
void block_break_signal();

// Descriptors 0 to 2 that were closed when the tool started are opened on
// /dev/null, so that no file the tool opens can stand in for standard
// output and take the console's text.
void occupy_standard_descriptors();

}  // namespace vortalix
