// The batch command, on whichever host this build is for.
#include "batch/convert_all.h"
#include "platform/batch_host.h"

int main(int argc, char** argv) { vortalix::run_batch_on_host(argc, argv, vortalix::convert_all); }
