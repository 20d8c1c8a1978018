// Whether a terminal is a serial port: Linux's device numbers and its serial
// ioctl, the one Linux-only piece of telling a keyboard from a line.
#pragma once

namespace vortalix {

// A serial port (an 8250 /dev/ttyS*, a USB or multiport serial line), as
// opposed to a virtual console or a pseudo-terminal.
[[nodiscard]] bool is_serial_port(int fd);

}  // namespace vortalix
