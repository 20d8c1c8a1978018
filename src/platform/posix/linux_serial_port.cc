#include "platform/posix/linux_serial_port.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vortalix {

namespace {

// The 8250 family (/dev/ttyS*) sits above the virtual consoles on major 4;
// other serial drivers (USB, multiport cards) answer the serial ioctl, which
// virtual consoles and pseudo-terminals do not know.
constexpr unsigned TTY_MAJOR_NUMBER = 4;
constexpr unsigned FIRST_SERIAL_MINOR = 64;

}  // namespace

bool is_serial_port(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && ::major(st.st_rdev) == TTY_MAJOR_NUMBER &&
      ::minor(st.st_rdev) >= FIRST_SERIAL_MINOR)
    return true;
  serial_struct line{};
  return ::ioctl(fd, TIOCGSERIAL, &line) == 0;
}

}  // namespace vortalix
