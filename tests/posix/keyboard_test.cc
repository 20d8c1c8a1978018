// Which descriptors are the keyboard: terminals a person types on, and
// nothing else.
#include "platform/posix/keyboard.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace vortalix {
namespace {

TEST(Keyboard, PseudoTerminalsAreKeyboards) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(is_keyboard_terminal(slave));
  // The master side passes too: on Linux a terminal query on it succeeds just as it does on the
  // slave.
  EXPECT_TRUE(is_keyboard_terminal(master));
  ::close(master);
  ::close(slave);
}

TEST(Keyboard, FilesPipesAndOtherDevicesAreNot) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int null_device = ::open("/dev/null", O_RDWR);
  ASSERT_GE(null_device, 0);
  // The last value, -1, is no open descriptor at all; it must give a plain false like the others.
  for (int fd : {::fileno(file), pipe_ends[0], pipe_ends[1], null_device, -1})
    EXPECT_FALSE(is_keyboard_terminal(fd)) << fd;
  std::fclose(file);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ::close(null_device);
}

TEST(Keyboard, ASerialPortIsNot) {
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming this process's controlling terminal.
  const int port = ::open("/dev/ttyS0", O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (port < 0 || ::isatty(port) != 1) {
    // The open can succeed while isatty fails, so the descriptor is closed before GTEST_SKIP
    // returns from the test.
    if (port >= 0) ::close(port);
    GTEST_SKIP() << "this machine has no serial port /dev/ttyS0";
  }
  EXPECT_FALSE(is_keyboard_terminal(port));
  ::close(port);
}

}  // namespace
}  // namespace vortalix
