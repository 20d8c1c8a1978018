// The host this build runs on, as main hands it to the program. Each host's
// set of the platform layer defines it; main knows no host.
#pragma once

#include "platform/platform.h"

namespace vortalix {

using Program = void (*)(Platform&);

// Prepares the process, builds the host's services with the program's
// arguments and runs the program on them. The program ends the process.
[[noreturn]] void run_on_host(int argc, char** argv, Program program);

}  // namespace vortalix
