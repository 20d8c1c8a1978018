#include "driver/run_end.h"

#include "convert/file_close.h"
#include "failure/failure_dispatch.h"
#include "run/run.h"

namespace vortalix {

void end_the_run(Run& run) {
  for (FileRole role : OpenFiles::CLOSING_ORDER)
    if (ErrorNumber failed = close_file(run, role); failed != error::none)
      report_late_failure(run, failed);
  run.platform.tone.silence();
  ConsoleDevice& device = run.platform.console;
  if (run.failure.fallback_reported && device.may_ask_for_key()) {
    device.write("\r\nHit any key to return to system");
    device.wait_for_key();
    device.write("\r\n");
  }
  run.platform.session.put_back();
}

int exit_status_for(ErrorNumber first_failure, int stop_signal) {
  if (first_failure == error::none) return 0;
  if (first_failure == error::stop_requested) return 128 + stop_signal;
  return first_failure > 255 ? 255 : first_failure;
}

}  // namespace vortalix
