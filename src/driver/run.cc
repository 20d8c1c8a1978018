#include "driver/run.h"

#include "convert/file_close.h"

namespace vortalix {

int exit_status_for(ErrorNumber first_failure) {
  if (first_failure == error::none) return 0;
  return first_failure > 255 ? 255 : first_failure;
}

void end_the_run(Run& run, KeyPrompt prompt) {
  // A close that fails here raises a failure, which reports and comes back
  // through this function for the files that are left.
  close_all_files(run);
  run.platform.tone.silence();
  ConsoleDevice& device = run.platform.console;
  if (prompt == KeyPrompt::when_on_console && device.may_ask_for_key()) {
    device.write("\r\nHit any key to return to system");
    device.wait_for_key();
    device.write("\r\n");
  }
  run.platform.session.put_back();
  throw RunEnded{exit_status_for(run.failure.first)};
}

}  // namespace vortalix
