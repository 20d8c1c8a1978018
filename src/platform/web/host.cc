// The web host for main(): one run of the tool in a fresh instance of the
// module, on the image that the page holds, named by the one argument.
#include "platform/host.h"

#include "platform/heap_memory.h"
#include "platform/web/console.h"
#include "platform/web/file_system.h"
#include "platform/web/session.h"
#include "platform/web/tone.h"

namespace vortalix {

void run_on_host(int argc, char** argv, Program program) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  WebConsole console;
  WebFileSystem files(arguments.empty() ? std::string_view() : arguments.front());
  WebToneGenerator tone;
  WebSession session(files);
  HeapMemory memory;
  Platform host{arguments, console, files, tone, session, memory};
  program(host);
  end_after_conclusion(session);
}

}  // namespace vortalix
