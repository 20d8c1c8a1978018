#include "platform/posix/keyboard.h"

#include <termios.h>
#include <unistd.h>

#include "platform/posix/linux_serial_port.h"

namespace vortalix {

bool is_keyboard_terminal(int fd) {
  if (::isatty(fd) != 1) return false;
  // The session's own terminal answers with the session; any other
  // terminal refuses to.
  if (::tcgetsid(fd) == ::getsid(0)) return true;
  return !is_serial_port(fd);
}

}  // namespace vortalix
