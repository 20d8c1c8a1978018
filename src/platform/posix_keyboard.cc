#include "platform/posix_keyboard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vortalix {

namespace {
// Linux's device numbers: virtual consoles are major 4 below minor 64 (the
// serial ports ttyS* are 4 from 64 on), /dev/tty and /dev/console major 5,
// the Unix 98 pseudo-terminals majors 136 to 143.
constexpr unsigned VIRTUAL_CONSOLE_MAJOR = 4;
constexpr unsigned FIRST_SERIAL_MINOR = 64;
constexpr unsigned TTY_ALIAS_MAJOR = 5;
constexpr unsigned FIRST_PTY_MAJOR = 136;
constexpr unsigned LAST_PTY_MAJOR = 143;
}  // namespace

bool is_typed_on_terminal(int fd) {
  struct stat st;
  if (::isatty(fd) != 1 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned kind = major(st.st_rdev);
  if (kind == VIRTUAL_CONSOLE_MAJOR) return minor(st.st_rdev) < FIRST_SERIAL_MINOR;
  return kind == TTY_ALIAS_MAJOR || (kind >= FIRST_PTY_MAJOR && kind <= LAST_PTY_MAJOR);
}

}  // namespace vortalix
