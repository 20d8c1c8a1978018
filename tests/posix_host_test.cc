// The POSIX host's own promises, on this machine's real devices.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_console.h"
#include "platform/posix_file_system.h"

namespace vortalix {
namespace {

// Devices are opened without blocking, so that a FIFO without a writer does
// not hang the open; the records are then read as a blocking read would.
TEST(PosixFileSystem, ACharacterDeviceReadsBlockingOnceOpen) {
  PosixFileSystem files;
  const Opened opened = files.open(HostPath{"/dev", {"zero"}}, Access::read);
  ASSERT_EQ(opened.fault, Fault::none);
  EXPECT_TRUE(files.is_character_device(opened.handle));
  EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(files.close(opened.handle), Fault::none);
}

// Standard output left non-blocking by whoever started the tool: text that
// the output cannot take yet is waited for, not dropped.
TEST(PosixConsole, TextIsNotDroppedWhenTheOutputWouldBlock) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string text(200000, 'x');  // more than a pipe holds
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    PosixConsole console;
    console.write(text);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string received;
  char buffer[4096];
  ssize_t got;
  // Slower than the writer, so that it meets a full pipe.
  while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(got));
    ::usleep(200);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(received.size(), text.size());
  EXPECT_EQ(received, text);
}

}  // namespace
}  // namespace vortalix
