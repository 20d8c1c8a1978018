// The end of the run: the one exit of every path.
#pragma once

#include "run/failure_state.h"
#include "run/run_summary.h"

namespace vortalix {

struct Run;

// Closes every file still open (writing out the raw image's block), leaves
// the progress row after a stop, silences the tone, asks for a key after a
// fallback report when the console allows it, and puts back what the run
// changed. A failure met on the way is reported and the end goes on.
void end_the_run(Run& run);

// 0 after the usage line and after a conversion of a whole DSK image from
// all that was typed; 1 after a conversion that completed otherwise (done,
// with a warning: no failure has the number 1); the number of the failure
// that ended the run (255 past 255), also when a stop signal came while it
// was ending; 128 + the signal's number for a run that a signal stopped.
int exit_status_for(const FailureState& failure, const RunSummary& summary, int stop_signal);

}  // namespace vortalix
