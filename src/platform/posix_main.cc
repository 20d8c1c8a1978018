// The POSIX host for main(): the arguments after the program's name are the
// command line.
#include <span>

#include "platform/host.h"
#include "platform/posix_console.h"
#include "platform/posix_file_system.h"
#include "platform/posix_host.h"
#include "platform/posix_tone.h"

namespace vortalix {

void run_on_host(int argc, char** argv, Program program) {
  occupy_standard_descriptors();
  ignore_write_signals();
  block_break_signal();

  PosixConsole console;
  PosixFileSystem files;
  PosixToneGenerator tone;
  PosixSession session;
  PosixMemory memory;
  const std::span<const char* const> arguments(
      argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  Platform host{arguments, console, files, tone, session, memory};
  program(host);
  end_process(session, 255);  // not reached: the program ends the process
}

}  // namespace vortalix
