// The tool on whichever host it was built for.
#include "driver/vortalix.h"
#include "platform/host_main.h"

int main(int argc, char** argv) {
  vortalix::host_main(argc, argv, vortalix::run_vortalix);
}
