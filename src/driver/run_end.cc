#include "driver/run_end.h"

#include "convert/file_close.h"
#include "driver/error_line.h"
#include "failure/failure_dispatch.h"
#include "run/run.h"

namespace vortalix {

void end_the_run(Run& run) {
  for (FileRole role : OpenFiles::CLOSING_ORDER)
    if (ErrorNumber failed = close_file(run, role); failed != error::none)
      report_late_failure(run, failed);
  run.platform.tone.silence();
  // After every other text, but before the key prompt, which waits.
  tell_on_standard_error(run);
  ConsoleDevice& device = run.platform.console;
  if (run.failure.fallback_reported && device.may_ask_for_key()) {
    device.write("\r\nHit any key to return to system");
    // A signal that ends the wait ends the run as it would have ended it
    // anywhere else.
    if (device.wait_for_key() == Fault::stop_requested) run.failure.stopped = true;
    device.write("\r\n");
  }
  run.platform.session.put_back();
}

int exit_status_for(const FailureState& failure, int stop_signal) {
  if (failure.first == error::stop_requested || failure.stopped) return 128 + stop_signal;
  if (failure.first == error::none) return 0;
  return failure.first > 255 ? 255 : failure.first;
}

}  // namespace vortalix
