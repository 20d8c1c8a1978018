// The tool on this host: the arguments stand for the command line.
#include <string>

#include "driver/vortalix.h"
#include "platform/posix_console.h"
#include "platform/posix_file_system.h"
#include "platform/posix_host.h"
#include "platform/posix_session.h"
#include "platform/posix_tone.h"

namespace {

// The run's break key is the session's hold on the process and terminal.
class SessionBreakKey final : public vortalix::BreakKey {
 public:
  explicit SessionBreakKey(vortalix::Session& session) : session_(session) {}
  void switch_off() override { session_.take_over(); }
  void restore() override { session_.put_back(); }
  int stop_signal() override { return session_.stop_signal(); }

 private:
  vortalix::Session& session_;
};

}  // namespace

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
  PosixSession session;
  SessionBreakKey break_key(session);
  PosixMemory memory;
  Platform host{command_line, console, files, tone, break_key, memory};
  session.end(run_vortalix(host));
}
