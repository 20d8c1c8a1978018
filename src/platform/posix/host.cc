// The POSIX host for main(): the process made ready for a run, then the
// run on this host's services.
#include "platform/host.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>

#include "platform/heap_memory.h"
#include "platform/posix/console.h"
#include "platform/posix/file_system.h"
#include "platform/posix/linux_speaker.h"
#include "platform/posix/session.h"
#include "platform/posix/tone.h"

namespace vortalix {

namespace {

// Signals that would end the process for conditions the tool reports itself:
// a write past the file-size limit is a full disk, and a closed standard
// output only loses text.
void ignore_write_signals() {
  // Refused only for a signal that cannot be caught, which these two are
  // not: the old disposition is not needed, the run never restores it.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

// The run ignores the break key and puts its old handling back at its end,
// just before the process exits. Blocked for the whole process, a break that
// comes in that last moment stays pending and dies with the process instead
// of killing a run that has done its work.
void block_break_signal() {
  sigset_t break_signal;
  // These fail only for an unknown signal number or "how".
  static_cast<void>(sigemptyset(&break_signal));
  static_cast<void>(sigaddset(&break_signal, SIGINT));
  static_cast<void>(::pthread_sigmask(SIG_BLOCK, &break_signal, nullptr));
}

// Descriptors 0 to 2 that were closed when the tool started are opened on
// /dev/null, so that no file the tool opens can stand in for standard
// output and take the console's text.
void occupy_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one. Where even
    // /dev/null cannot be opened the descriptor stays free, as it was.
    static_cast<void>(::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
  }
}

}  // namespace

void run_on_host(int argc, char** argv, Program program) {
  occupy_standard_descriptors();
  ignore_write_signals();
  block_break_signal();

  PosixConsole console;
  PosixFileSystem files;
  LinuxSpeaker speaker;
  PosixToneGenerator tone(speaker);
  PosixSession session;
  HeapMemory memory;
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  Platform host{arguments, console, files, tone, session, memory};
  program(host);
  end_after_conclusion(session);
}

}  // namespace vortalix
