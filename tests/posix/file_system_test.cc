// The POSIX file system's own promises, on this machine's real files and
// devices.
#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// fuzz_whole_run, input 75 00 18 ff 00 "OLD.DSK": the raw image OLD.720 is
// there, but the output open is told "not found" (another program removed
// it and put it back, say); the tool creates it, and the open after the
// creation is told "not found" too, which ends the run with 53. A file that
// is there when it is to be created must keep its bytes: the host's create
// is exclusive and leaves it as it is.
class PosixFileSystemCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vortalix-regression-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::string directory_;
};

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PosixFileSystemCreate, CreatingAFileThatIsThereByNowLeavesItsBytes) {
  const std::string path = directory_ + "/OLD.720";
  {
    std::ofstream out(path, std::ios::binary);
    out << "an older raw image";
  }
  PosixFileSystem files;
  for (const char* spelling : {"OLD.720", "old.720"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(files.create(HostPath{directory_, {spelling}}), Fault::none);
    EXPECT_EQ(content_of(path), "an older raw image");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace vortalix
