// The POSIX host's own promises, on this machine's real devices.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vortalix
