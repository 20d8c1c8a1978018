// Inputs that the fuzz targets (fuzz/) once flagged, kept as tests.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "support/expected_output.h"
#include "support/fake_host.h"

namespace vortalix::testing {
namespace {

// fuzz_whole_run, input 75 00 18 ff 00 "OLD.DSK": the raw image OLD.720 is
// there, but the output open is told "not found" (another program removed
// it and put it back, say); the tool creates it, and the open after the
// creation is told "not found" too, which ends the run with 53. A file that
// is there when it is to be created must keep its bytes: the host's create
// is exclusive and leaves it as it is.
class HostCreate : public ::testing::Test {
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

TEST_F(HostCreate, CreatingAFileThatIsThereByNowLeavesItsBytes) {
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

// The same input in-process: the fake host's create is exclusive too, so
// OLD.720 keeps its bytes while the run reports 53.
TEST(FuzzRegression, RawImageBackBeforeItsCreationKeepsItsBytes) {
  FakeHost host;
  host.files.add_file("/work/OLD.DSK", patterned_dsk_image(100));
  host.files.add_file("/work/OLD.720", bytes_of("an older raw image"));
  // Open 3 is the output open, open 4 the open after the creation.
  host.files.fail(Operation::open, 3, Fault::not_found);
  host.files.fail(Operation::open, 4, Fault::not_found);
  EXPECT_EQ(host.run("OLD.DSK"), 53);
  EXPECT_EQ(host.console.output, BANNER_BYTES + "Fichero no encontrado\r\n");
  EXPECT_EQ(host.files.file("/work/OLD.720").data, bytes_of("an older raw image"));
  EXPECT_EQ(host.files.file("/work/OLD.DSK").data, patterned_dsk_image(100));
}

}  // namespace
}  // namespace vortalix::testing
