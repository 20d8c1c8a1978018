// One whole run of the tool against the given host; returns the exit status.
#pragma once

#include "platform/platform.h"

namespace vortalix {

[[noreturn]] void run_vortalix(Platform& platform);

}  // namespace vortalix
