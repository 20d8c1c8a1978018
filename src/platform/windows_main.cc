// The Windows host for main(): the arguments come from the UTF-16 command
// line, not from the C runtime's narrow argv, which holds them in the ANSI
// code page.
#include "platform/host.h"
#include "platform/windows_api.h"
#include "platform/windows_console.h"
#include "platform/windows_file_system.h"
#include "platform/windows_host.h"
#include "platform/windows_session.h"
#include "platform/windows_tone.h"

namespace vortalix {

void run_on_host(int, char**, Program program) {
  // A drive without a medium is an error the run reports, not a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  StopRequest stop;
  WindowsConsole console(stop);
  WindowsFileSystem files(stop);
  WindowsToneGenerator tone;
  WindowsSession session(stop, console);
  WindowsMemory memory;
  const CommandArguments arguments;
  Platform host{arguments.arguments(), console, files, tone, session, memory};
  program(host);
  end_process(session, 255);  // not reached: the program ends the process
}

}  // namespace vortalix
