// Everything that lives for the length of one run. Every step is handed the
// run; nothing of it outlives the run.
#pragma once

#include "platform/console.h"
#include "platform/platform.h"
#include "run/directory_listings.h"
#include "run/failure_state.h"
#include "run/open_files.h"
#include "run/run_summary.h"
#include "run/walked_names.h"

namespace vortalix {

struct Run;

// The one place where every path of the run ends, given by whoever starts
// the run, so that a failure deep in a step gets there without the step
// knowing who started it. It never returns.
using RunConclusion = void (*)(Run&);

struct Run {
  Run(Platform& host, RunConclusion conclusion)
      : platform(host), console(host.console), conclude(conclusion) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Platform& platform;
  Console console;
  FailureState failure;
  OpenFiles files;
  DirectoryListings listings;
  WalkedNames walked;
  RunSummary summary;
  const RunConclusion conclude;
};

// The file that the steps from here on work on; kept from the first
// failure on, which the line on standard error names.
inline void note_subject(Run& run, Subject subject) {
  if (run.failure.first == error::none) run.summary.subject = subject;
}

}  // namespace vortalix
