// Everything that lives for the length of one run. Every step is handed the
// run; nothing of it outlives the run.
#pragma once

#include "convert/open_files.h"
#include "driver/size_constants.h"
#include "failure/failure_state.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace vortalix {

struct Run {
  explicit Run(Platform& host) : platform(host), console(host.console) {}

  Platform& platform;
  Console console;
  SizeConstants sizes;
  FailureState failure;
  OpenFiles files;
};

// Thrown by the end of the run and caught only where the run began: nothing
// in between catches it, so no step is ever resumed.
struct RunEnded {
  int exit_status;
};

enum class KeyPrompt : bool { no, when_on_console };

// The one exit of every path: closes every file still open, silences the
// tone, puts back what the run changed and ends the run. The exit status is
// 0, or the number of the failure that ended the run (255 past 255).
[[noreturn]] void end_the_run(Run& run, KeyPrompt prompt = KeyPrompt::no);

int exit_status_for(ErrorNumber first_failure);

}  // namespace vortalix
