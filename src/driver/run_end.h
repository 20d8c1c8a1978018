// The end of the run: the one exit of every path.
#pragma once

#include "run/failure_state.h"

namespace vortalix {

struct Run;

// Closes every file still open (writing out the raw image's block), leaves
// the progress row after a stop, silences the tone, asks for a key after a
// fallback report when the console allows it, and puts back what the run
// changed. A failure met on the way is reported and the end goes on.
void end_the_run(Run& run);

// 0 after a run without failure; the number of the failure that ended the
// run (255 past 255), also when a stop signal came while it was ending; 128 +
// the signal's number for a run that a signal stopped.
int exit_status_for(const FailureState& failure, int stop_signal);

}  // namespace vortalix
