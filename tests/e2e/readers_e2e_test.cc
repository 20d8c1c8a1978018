// The raw image of the sample disk, made by the built binary, read back by
// real disk tools: mtools lists and types the file on it, fsck.fat finds no
// fault in its file system.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/programs.h"
#include "e2e/tool_runner.h"

namespace vortalix::e2e {
namespace {

// The first line of LEEME.TXT on the sample disk, with its DOS line end.
constexpr char SAMPLE_TEXT_FIRST_LINE[] = "Disco de muestra para Vortalix\r\n";

// Runs a reader with a fixed environment: no mtools configuration of the
// user's, no check of the disk's geometry against a drive, C locale, UTC.
ToolResult run_reader(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_directory) {
  std::vector<std::string> command{program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ToolOptions options;
  options.working_directory = working_directory;
  options.before_exec = [] {
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    ::setenv("MTOOLSRC", "/dev/null", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("TZ", "UTC", 1);
  };
  return run_command(command, options);
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    mdir_ = find_program("mdir");
    mtype_ = find_program("mtype");
    fsck_ = find_program("fsck.fat");
    if (!mdir_ || !mtype_ || !fsck_) {
      SKIP_FOR_A_MISSING_TOOL(
          "the disk readers are not installed (mdir, mtype from mtools; "
          "fsck.fat from dosfstools): apt-get install mtools dosfstools");
    }
    sample_image_ = read_file(source_dir() + "/examples/SAMPLE.IMG");
    ASSERT_EQ(sample_image_.size(), 737280u) << "examples/SAMPLE.IMG is missing or damaged";
    // The readers open the images they are given; they only ever see copies.
    write_file(dir_ / "SAMPLE.DSK", read_file(source_dir() + "/examples/SAMPLE.DSK"));
    write_file(dir_ / "REFERENCE.IMG", sample_image_);

    ToolResult converted = run_tool_in(dir_.path(), {"SAMPLE.DSK"});
    ASSERT_EQ(converted.exit_status, 0) << converted.output << converted.errors;
    raw_image_ = dir_ / "SAMPLE.720";
    ASSERT_TRUE(file_exists(raw_image_));
  }

  TempDir dir_;
  std::optional<std::string> mdir_, mtype_, fsck_;
  std::string sample_image_;
  std::string raw_image_;
};

TEST_F(Readers, RawImageIsTheSampleDiskByteForByte) {
  const std::string raw = read_file(raw_image_);
  EXPECT_EQ(raw.size(), 737280u);
  EXPECT_TRUE(same_bytes(raw, sample_image_)) << "SAMPLE.720 differs from examples/SAMPLE.IMG";
}

TEST_F(Readers, MdirListsTheTextFile) {
  ToolResult listing = run_reader(*mdir_, {"-i", raw_image_, "::"}, dir_.path());
  EXPECT_EQ(listing.exit_status, 0) << listing.output << listing.errors;
  EXPECT_NE(listing.output.find("LEEME    TXT"), std::string::npos)
      << listing.output << listing.errors;
  EXPECT_NE(listing.output.find("VORTALIX"), std::string::npos) << listing.output << listing.errors;
}

TEST_F(Readers, MtypePrintsTheSameTextAsFromTheSampleDisk) {
  ToolResult from_raw = run_reader(*mtype_, {"-i", raw_image_, "::LEEME.TXT"}, dir_.path());
  ToolResult from_sample =
      run_reader(*mtype_, {"-i", dir_ / "REFERENCE.IMG", "::LEEME.TXT"}, dir_.path());
  ASSERT_EQ(from_raw.exit_status, 0) << from_raw.output << from_raw.errors;
  ASSERT_EQ(from_sample.exit_status, 0) << from_sample.output << from_sample.errors;
  EXPECT_EQ(from_raw.output, from_sample.output);
  EXPECT_TRUE(from_raw.output.starts_with(SAMPLE_TEXT_FIRST_LINE))
      << from_raw.output << from_raw.errors;
  EXPECT_NE(from_raw.output.find("mtype -i SAMPLE.720 ::LEEME.TXT"), std::string::npos)
      << from_raw.output << from_raw.errors;
}

TEST_F(Readers, FsckFindsNoFault) {
  ToolResult check = run_reader(*fsck_, {"-n", raw_image_}, dir_.path());
  EXPECT_EQ(check.exit_status, 0) << check.output << check.errors;
}

}  // namespace
}  // namespace vortalix::e2e
