// The break key on the built binary: SIGINT sent again and again while the
// conversion runs, and as the run ends, changes nothing.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "e2e/file_checks.h"
#include "e2e/output_bytes.h"
#include "e2e/tool_runner.h"

namespace vortalix::e2e {
namespace {

// The break key. The raw image is a terminal (a pseudo-terminal's slave,
// reached through a link), which the tool writes a byte at a time and which
// takes bytes only as fast as the test reads them from the master. A reader
// in a process of its own reads the master and, while less than half of the
// disk has come through, sends SIGINT bursts: each burst provably lands
// while the conversion is under way, which a run on a file, over in a few
// milliseconds, could not promise.

std::string without_end_of_file_bytes(std::string bytes) {
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1A'), bytes.end());
  return bytes;
}

// In the reader process: everything but the three descriptors is closed, so
// that the run's output pipes end with the tool.
[[noreturn]] void read_and_interrupt(int master, int report, int received, pid_t tool,
                                     std::size_t interrupt_below) {
  // Out of the way first, so that no dup2 below lands on one still needed.
  const int kept[3] = {::fcntl(master, F_DUPFD, 100), ::fcntl(report, F_DUPFD, 100),
                       ::fcntl(received, F_DUPFD, 100)};
  for (int i = 0; i < 3; ++i)
    if (kept[i] < 0 || ::dup2(kept[i], 3 + i) != 3 + i) ::_exit(1);
  ::close_range(6, ~0U, 0);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  std::uint64_t sent = 0;
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(3, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once every slave descriptor is closed
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(5, buffer + done, static_cast<std::size_t>(got - done));
      if (put <= 0) ::_exit(1);
      done += put;
    }
    total += static_cast<std::size_t>(got);
    if (total < interrupt_below)
      for (int i = 0; i < 16; ++i)
        if (::kill(tool, SIGINT) == 0) ++sent;
  }
  if (::write(4, &sent, sizeof sent) != sizeof sent) ::_exit(1);
  ::_exit(0);
}

TEST(BreakKey, SIGINTSentAgainAndAgainDuringTheConversionChangesNothing) {
  SKIP_UNDER_A_LAUNCHER("signals sent to the tool's process and a terminal as its raw image");
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  const std::string expected = without_end_of_file_bytes(disk_of(image));

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_path = ::ptsname(master);
  // Held until the run is over, so that the master reports the end only then.
  const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  Symlink link(slave_path, dir / "GAME.720");
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const std::string received_path = dir / "received";
  const int received = ::open(received_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(received, 0);

  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = [&] {
    ::signal(SIGINT, SIG_DFL);
    const pid_t tool = ::getpid();
    if (::fork() == 0) read_and_interrupt(master, report[1], received, tool, expected.size() / 2);
  };
  const ToolResult result = run_tool({"GAME.DSK"}, options);
  ::close(slave);
  ::close(received);
  ::close(report[1]);
  std::uint64_t sent = 0;
  const ssize_t got = ::read(report[0], &sent, sizeof sent);
  ::close(report[0]);
  ::close(master);

  expect_converted(result);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof sent));
  EXPECT_GT(sent, 0u);
  const std::string through_terminal = read_file(received_path);
  EXPECT_EQ(through_terminal.size(), expected.size());
  EXPECT_TRUE(same_bytes(through_terminal, expected));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  EXPECT_EQ(link_target(link.path()), slave_path);
}

bool ignores_sigint(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char status[4096];
  const ssize_t got = ::read(fd, status, sizeof status - 1);
  ::close(fd);
  if (got <= 0) return false;
  status[got] = '\0';
  const char* ignored = std::strstr(status, "SigIgn:");
  return ignored != nullptr && (std::strtoull(ignored + 7, nullptr, 16) & (1ULL << (SIGINT - 1)));
}

// In the sender process: from the moment the tool ignores SIGINT, which it
// does first thing in the run, SIGINT after SIGINT until the tool is gone.
[[noreturn]] void interrupt_until_gone(pid_t tool) {
  ::close_range(3, ~0U, 0);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  while (::getppid() == tool && !ignores_sigint(tool)) {
  }
  while (::getppid() == tool) ::kill(tool, SIGINT);
  ::_exit(0);
}

// The run puts SIGINT's handling back at its end, and the process then still
// unwinds and exits: a SIGINT in that stretch must not turn a finished run
// into a killed one.
TEST(BreakKey, SIGINTAsTheRunEndsLeavesTheExitStatusAlone) {
  SKIP_UNDER_A_LAUNCHER("signals sent to the tool's process");
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = [] {
    ::signal(SIGINT, SIG_DFL);
    const pid_t tool = ::getpid();
    if (::fork() == 0) interrupt_until_gone(tool);
  };
  const ToolResult result = run_tool({"GAME.DSK"}, options);
  expect_converted(result);
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
}

}  // namespace
}  // namespace vortalix::e2e
