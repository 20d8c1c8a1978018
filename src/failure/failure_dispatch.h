// Raising a failure: the one way a step reports that it failed. Control
// never comes back to the step; the installed handler or the fallback report
// ends the run.
#pragma once

#include <string>
#include <string_view>

#include "failure/error_number.h"
#include "failure/failure_state.h"
#include "platform/platform.h"

namespace vortalix {

struct Run;

void install_failure_handler(Run& run, FailureHandler handler);

// The caller's file and line, filled in by the compiler, are the failure
// place that the fallback report shows.
[[noreturn]] void raise_failure(Run& run, ErrorNumber number,
                                const char* file = __builtin_FILE(),
                                unsigned line = __builtin_LINE());

ErrorNumber current_error_number(const Run& run);

// The error number that a disk or device condition becomes; error::none for
// a fault that is not such a condition.
ErrorNumber device_condition_number(Fault fault);

FailurePlace failure_place(std::string_view file, unsigned line);

// The English report for a failure that the handler cannot take, as it is
// written to standard output.
std::string fallback_report_text(ErrorNumber number, FailurePlace place);

}  // namespace vortalix
