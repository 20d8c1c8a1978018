// The tool, on whichever host this build is for.
#include "driver/main_flow.h"
#include "platform/host.h"

int main(int argc, char** argv) { vortalix::run_on_host(argc, argv, vortalix::run_vortalix); }
