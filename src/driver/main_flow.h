// One whole run of the tool against the given host. It never returns: every
// path ends the process through the host, with the run's exit status.
#pragma once

#include "platform/platform.h"

namespace vortalix {

[[noreturn]] void run_vortalix(Platform& platform);

}  // namespace vortalix
