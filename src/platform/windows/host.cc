// The Windows host for main(): the arguments come from the UTF-16 command
// line, not from the C runtime's narrow argv, which holds them in the ANSI
// code page.
#include "platform/host.h"

#include "platform/heap_memory.h"
#include "platform/windows/api.h"
#include "platform/windows/command_arguments.h"
#include "platform/windows/console.h"
#include "platform/windows/file_system.h"
#include "platform/windows/session.h"
#include "platform/windows/tone.h"

namespace vortalix {

void run_on_host(int, char**, Program program) {
  // A drive without a medium is an error the run reports, not a dialog box.
  // The result is the mode before, which the process never goes back to.
  static_cast<void>(::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));

  StopRequest stop;
  WindowsConsole console(stop);
  WindowsFileSystem files(stop);
  WindowsToneGenerator tone;
  WindowsSession session(stop);
  HeapMemory memory;
  const CommandArguments arguments;
  Platform host{arguments.arguments(), console, files, tone, session, memory};
  program(host);
  end_after_conclusion(session);
}

}  // namespace vortalix
