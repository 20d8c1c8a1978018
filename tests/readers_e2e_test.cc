// The raw image of the sample disk, made by the built binary, read back by
// real disk tools: mtools lists and types the file on it, fsck.fat finds no
// fault in its file system.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/programs.h"
#include "e2e/tool_runner.h"

namespace vortalix::e2e {
namespace {

// The first line of LEEME.TXT on the sample disk, with its DOS line end.
constexpr char SAMPLE_TEXT_FIRST_LINE[] = "Disco de muestra para Vortalix\r\n";

struct CommandResult {
  int exit_status = -1;  // -1 when the command did not exit normally
  std::string output;    // standard output and standard error together
};

// Runs a reader with a fixed environment: no mtools configuration of the
// user's, no check of the disk's geometry against a drive, C locale, UTC.
CommandResult run_reader(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory) {
  CommandResult result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return result;
  }
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (::chdir(working_directory.c_str()) != 0) ::_exit(126);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    ::setenv("MTOOLSRC", "/dev/null", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("TZ", "UTC", 1);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    mdir_ = find_program("mdir");
    mtype_ = find_program("mtype");
    fsck_ = find_program("fsck.fat");
    if (!mdir_ || !mtype_ || !fsck_) {
      GTEST_SKIP() << "the disk readers are not installed (mdir, mtype from mtools; "
                      "fsck.fat from dosfstools): apt-get install mtools dosfstools";
    }
    sample_image_ = read_file(source_dir() + "/examples/SAMPLE.IMG");
    ASSERT_EQ(sample_image_.size(), 737280u) << "examples/SAMPLE.IMG is missing or damaged";
    // The readers open the images they are given; they only ever see copies.
    write_file(dir_ / "SAMPLE.DSK", read_file(source_dir() + "/examples/SAMPLE.DSK"));
    write_file(dir_ / "REFERENCE.IMG", sample_image_);

    ToolResult converted = run_tool_in(dir_.path(), {"SAMPLE.DSK"});
    ASSERT_EQ(converted.exit_status, 0) << converted.output;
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
  EXPECT_TRUE(raw == sample_image_) << "SAMPLE.720 differs from examples/SAMPLE.IMG";
}

TEST_F(Readers, MdirListsTheTextFile) {
  CommandResult listing = run_reader(*mdir_, {"-i", raw_image_, "::"}, dir_.path());
  EXPECT_EQ(listing.exit_status, 0) << listing.output;
  EXPECT_NE(listing.output.find("LEEME    TXT"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("VORTALIX"), std::string::npos) << listing.output;
}

TEST_F(Readers, MtypePrintsTheSameTextAsFromTheSampleDisk) {
  CommandResult from_raw = run_reader(*mtype_, {"-i", raw_image_, "::LEEME.TXT"}, dir_.path());
  CommandResult from_sample =
      run_reader(*mtype_, {"-i", dir_ / "REFERENCE.IMG", "::LEEME.TXT"}, dir_.path());
  ASSERT_EQ(from_raw.exit_status, 0) << from_raw.output;
  ASSERT_EQ(from_sample.exit_status, 0) << from_sample.output;
  EXPECT_EQ(from_raw.output, from_sample.output);
  EXPECT_TRUE(from_raw.output.starts_with(SAMPLE_TEXT_FIRST_LINE)) << from_raw.output;
  EXPECT_NE(from_raw.output.find("mtype -i SAMPLE.720 ::LEEME.TXT"), std::string::npos)
      << from_raw.output;
}

TEST_F(Readers, FsckFindsNoFault) {
  CommandResult check = run_reader(*fsck_, {"-n", raw_image_}, dir_.path());
  EXPECT_EQ(check.exit_status, 0) << check.output;
}

}  // namespace
}  // namespace vortalix::e2e
