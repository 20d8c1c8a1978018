// The tool's own failure handler: a short tone and one Spanish message.
#pragma once

#include <string_view>

#include "run/error_number.h"

namespace vortalix {

struct Run;

// The message for an error number, tested in the handler's fixed order.
std::string_view failure_message(ErrorNumber number);

// Installed before the banner and entered once at most, when the end of the
// run tells the failure. The run ends as soon as it is done: the rest of the
// end of the run comes next.
void failure_handler(Run& run);

}  // namespace vortalix
