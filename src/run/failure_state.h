// The one failure state of a run.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "run/error_number.h"

namespace vortalix {

struct Run;

// Entered once at most, by the end of the run; the run ends when it is done.
using FailureHandler = void (*)(Run&);

// Where in the tool a failing step was called from: a number for the source
// file and the line in it, shown as XXXX:XXXX.
struct FailurePlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// A step's failure, as a step that returns it rather than raising it gives
// it: its number, and the host's condition behind it.
struct StepFailure {
  ErrorNumber number = error::none;
  HostCondition condition = HostCondition::none;
};

struct FailureState {
  FailureHandler handler = nullptr;  // installed once, never cleared
  // The end of the run is under way, set for good before the handler is
  // entered: every failure from then on, in the handler or after it, gets
  // the fallback report.
  bool ending = false;
  bool fallback_reported = false;  // the end of the run asks for a key
  ErrorNumber current = error::none;
  ErrorNumber first = error::none;                      // the failure that ends the run
  HostCondition first_condition = HostCondition::none;  // the host's, behind it
  FailurePlace place;
};

}  // namespace vortalix
