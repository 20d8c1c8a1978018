// Closing the run's files.
#pragma once

#include "run/failure_state.h"
#include "run/open_files.h"

namespace vortalix {

struct Run;

// Takes the file in the role out of the run's files and closes it, the raw
// image after its block is written out. Returns the first failure met
// instead of raising it, since the end of the run closes files too and goes
// on after a failure.
[[nodiscard]] StepFailure close_file(Run& run, FileRole role);

// Closes every open file; a failure is raised.
void close_all_files(Run& run);

}  // namespace vortalix
