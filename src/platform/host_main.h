// What main() hands over to the host. Each host's set of the platform layer
// defines host_main: it builds that host's services from what the process
// was started with, runs the tool against them and ends the process with
// the run's exit status. main() itself knows no host.
#pragma once

#include "platform/platform.h"

namespace vortalix {

using RunFunction = int (*)(Platform& platform);

[[noreturn]] void host_main(int argc, char** argv, RunFunction run);

}  // namespace vortalix
