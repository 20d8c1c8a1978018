// The tool on this host: the arguments stand for the command line.
#include <string>

#include "driver/vortalix.h"
#include "platform/posix_console.h"
#include "platform/posix_file_system.h"
#include "platform/posix_host.h"
#include "platform/posix_tone.h"

int main(int argc, char** argv) {
  using namespace vortalix;
  occupy_standard_descriptors();
  ignore_write_signals();
  block_break_signal();

  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  command_line += '\r';

  PosixConsole console;
  PosixFileSystem files;
  PosixToneGenerator tone;
  PosixBreakKey break_key;
  PosixMemory memory;
  Platform host{command_line, console, files, tone, break_key, memory};
  return run_vortalix(host);
}
