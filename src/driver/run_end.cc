#include "driver/run_end.h"

#include "convert/file_close.h"
#include "driver/stderr_lines.h"
#include "failure/failure_dispatch.h"
#include "run/run.h"

namespace vortalix {

namespace {

// A run that a signal stopped leaves the screen on a line of its own, so
// that the shell's prompt does not land on the progress row. A fallback
// report, and the key prompt after it, end with a line end of their own.
void leave_the_line_after_a_stop(Run& run) {
  if (run.platform.session.stop_signal() == 0 || !run.console.on_screen()) return;
  if (run.failure.fallback_reported || run.console.column() == 1) return;
  run.console.write_line_end();
}

}  // namespace

void end_the_run(Run& run) {
  for (FileRole role : OpenFiles::CLOSING_ORDER)
    if (StepFailure failed = close_file(run, role); failed.number != error::none)
      report_late_failure(run, failed);
  leave_the_line_after_a_stop(run);
  run.platform.tone.silence();
  // After every other text, but before the key prompt, which waits.
  tell_on_standard_error(run);
  ConsoleDevice& device = run.platform.console;
  // After a fallback report; and once on a console that closes with the
  // tool, unless a stop (its closing, say) ends the run.
  const bool closes = device.closes_with_the_tool() && run.platform.session.stop_signal() == 0;
  if ((run.failure.fallback_reported || closes) && device.may_ask_for_key()) {
    device.write("\r\nHit any key to return to system");
    // A stop signal ends the wait; the run still ends for its failure.
    static_cast<void>(device.wait_for_key());
    device.write("\r\n");
  }
  run.platform.session.put_back();
}

int exit_status_for(const FailureState& failure, const RunSummary& summary, int stop_signal) {
  if (failure.first == error::stop_requested) return 128 + stop_signal;
  // A stop that came too late to cut the conversion short still ended the
  // run before its texts were all out.
  if (failure.first == error::none) {
    if (stop_signal != 0) return 128 + stop_signal;
    return completed_with_a_warning(summary) ? 1 : 0;
  }
  return failure.first > 255 ? 255 : failure.first;
}

}  // namespace vortalix
