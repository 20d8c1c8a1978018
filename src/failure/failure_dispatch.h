// Raising a failure: the one way a step reports that it failed. Control
// never comes back to the step; the installed handler or the fallback report
// ends the run.
#pragma once

#include <source_location>
#include <string>

#include "failure/error_number.h"
#include "failure/failure_state.h"
#include "platform/platform.h"

namespace vortalix {

struct Run;

void install_failure_handler(Run& run, FailureHandler handler);

[[noreturn]] void raise_failure(
    Run& run, ErrorNumber number,
    std::source_location where = std::source_location::current());

ErrorNumber current_error_number(const Run& run);

// The error number that a disk or device condition becomes; error::none for
// a fault that is not such a condition.
ErrorNumber device_condition_number(Fault fault);

FailurePlace failure_place(const std::source_location& where);

// The English report for a failure that the handler cannot take, as it is
// written to standard output.
std::string fallback_report_text(ErrorNumber number, FailurePlace place);

}  // namespace vortalix
