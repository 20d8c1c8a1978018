// Which terminals are the keyboard.
#pragma once

namespace vortalix {

// A terminal a person types on: the controlling terminal (whatever its
// line), a virtual console, any pseudo-terminal. A serial port is a line to
// another machine, not a keyboard.
[[nodiscard]] bool is_keyboard_terminal(int fd);

}  // namespace vortalix
