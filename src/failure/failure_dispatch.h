// Raising a failure: the one way a step reports that it failed. Control
// never comes back to the step: the failure goes to the end of the run,
// which enters the installed handler or makes the fallback report.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "failure/caller_place.h"
#include "run/error_number.h"
#include "run/failure_state.h"

namespace vortalix {

struct Run;

void install_failure_handler(Run& run, FailureHandler handler);

// Records the number and the caller's place, then ends the run.
[[noreturn]] void raise_failure(Run& run, ErrorNumber number,
                                CallerPlace caller = CallerPlace::here());
// A failure that came from a host error, with the host's condition.
[[noreturn]] void raise_failure(Run& run, ErrorNumber number, HostCondition condition,
                                CallerPlace caller = CallerPlace::here());
[[noreturn]] void raise_failure(Run& run, StepFailure failure,
                                CallerPlace caller = CallerPlace::here());

// A failure met while the run is ending, after the one that ended it: it is
// recorded and reported at once, and the end of the run goes on.
void report_late_failure(Run& run, StepFailure failure, CallerPlace caller = CallerPlace::here());

// The failure that ends the run, told once, by the end of the run: the
// installed handler takes it when it can, the fallback report otherwise. A
// stop is told nothing.
void report_failure(Run& run);

ErrorNumber current_error_number(const Run& run);

// The handler takes the run's failure: installed, and a step's number. Only
// the one telling of the failure asks, so the handler is entered once at
// most.
bool handler_takes_failure(const FailureState& state);

FailurePlace failure_place(CallerPlace caller);

// The English report for a failure that the handler cannot take, as it is
// written to standard output; built without the heap.
class FallbackReport {
 public:
  FallbackReport(ErrorNumber number, FailurePlace place);
  std::string_view text() const { return {text_.data(), length_}; }

 private:
  std::array<char, 128> text_{};
  std::size_t length_ = 0;
};

// Byte by byte to standard output, past the console's layout.
void write_fallback_report(Run& run);

}  // namespace vortalix
