// The built binary on real files: exact bytes of the raw image and of
// redirected output, and the exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/output_bytes.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::ByWhat;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::USAGE_BYTES;

// A full-length image is one skipped leading byte plus 737,280 disk bytes. Disk byte k gets k *
// 131 mod 256, so the disk starts 0, 131, 6; since 131 is odd, any 256 consecutive disk bytes hold
// each value once.
std::string image_with_every_byte_value() {
  std::string image(737281, '\0');
  image[0] = '\x1A';
  for (std::size_t i = 1; i < image.size(); ++i) image[i] = static_cast<char>((i - 1) * 131 % 256);
  return image;
}

// The file on disk is SAMPLE.DSK but the typed name is lower case, so the input is found ignoring
// case, while the raw image takes its name as typed: sample.720.
TEST(Cli, ConvertsTheSampleImage) {
  TempDir dir;
  write_file(dir / "SAMPLE.DSK", read_file(source_dir() + "/examples/SAMPLE.DSK"));
  ToolResult result = run_tool_in(dir.path(), {"sample.dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(
      same_bytes(read_file(dir / "sample.720"), read_file(source_dir() + "/examples/SAMPLE.IMG")));
}

TEST(Cli, NoArgumentGivesTheUsageLine) {
  TempDir dir;
  // No argument, empty arguments and blank ones count as the same empty tail. One directory serves
  // the whole loop because none of these runs may create a file; the check after each run holds
  // them to that. The usage line comes with exit status 0, not an error status.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, {""}, {"   "}, {"", ""}, {" ", "  "}}) {
    ToolResult result = run_tool_in(dir.path(), arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, BANNER_BYTES + USAGE_BYTES);
    EXPECT_TRUE(names_in(dir.path()).empty());
  }
}

// What is typed, which file it reads and which raw image it writes; paths
// relative to the test's directory.
struct NamingCase {
  const char* label;
  std::vector<std::string> directories;  // made first
  std::string input;                     // the DSK image on disk
  std::string working_directory;         // where the tool runs
  std::vector<std::string> arguments;
  std::string output;  // the raw image expected
  // 1 where the name rules dropped text that was typed: done, with a
  // warning.
  int exit_status = 0;
};

TEST(Cli, CommandTailsNameTheInputAndTheRawImage) {
  const std::vector<NamingCase> cases = {
      {"lower case", {}, "game.dsk", "", {"game.dsk"}, "game.720"},
      {"blanks ahead, one argument", {}, "GAME.DSK", "", {"   Game.Dsk"}, "Game.720"},
      {"blanks ahead, empty arguments", {}, "GAME.DSK", "", {"", "", "", "Game.Dsk"}, "Game.720"},
      {"blank argument ahead", {}, "GAME.DSK", "", {"   ", "Game.Dsk"}, "Game.720"},
      {"no extension", {}, "game", "", {"game"}, "game.720"},
      {"long name, upper-case file", {}, "ABCDEFGH.IJ", "", {"abcdefghij"}, "abcdefgh.720"},
      {"long name, lower-case file", {}, "abcdefgh.ij", "", {"abcdefghij"}, "abcdefgh.720"},
      {"in a directory", {"images"}, "images/game.dsk", "", {"images/game.dsk"}, "images/game.720"},
      {"backslash separator",
       {"images"},
       "images/game.dsk",
       "",
       {"images\\game.dsk"},
       "images/game.720"},
      {"parent directory", {"sub"}, "game.dsk", "sub", {"../game.dsk"}, "game.720"},
      {"dot in the directory only", {"dir.x"}, "dir.x/game", "", {"dir.x/game"}, "dir.x/game.720"},
      {"second word, two arguments", {}, "game.dsk", "", {"game.dsk", "extra"}, "game.720", 1},
      {"second word, one argument", {}, "game.dsk", "", {"game.dsk extra"}, "game.720", 1},
      {"trailing blank", {}, "game.dsk", "", {"game.dsk "}, "game.720"},
      {"current directory named", {}, "game.dsk", "", {"./game.dsk"}, "game.720"},
      // The tail ends before the first carriage return.
      {"carriage return", {}, "game.dsk", "", {"game.dsk\rjunk.x"}, "game.720"},
      {"carriage return, then words", {}, "game.dsk", "", {"game.dsk\r", "junk.x"}, "game.720"},
  };
  const std::string image = patterned_dsk_image();
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const std::string& directory : c.directories) fs::create_directory(dir / directory);
    write_file(dir / c.input, image);
    std::vector<std::string> expected_names = names_in(dir.path());
    expected_names.push_back(c.output);
    std::sort(expected_names.begin(), expected_names.end());

    ToolResult result = run_tool_in(
        c.working_directory.empty() ? dir.path() : dir / c.working_directory, c.arguments);

    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    // The raw image is the one entry added; the DSK image is as it was.
    EXPECT_EQ(names_in(dir.path()), expected_names);
    EXPECT_TRUE(same_bytes(read_file(dir / c.output), disk_of(image)));
    EXPECT_TRUE(same_bytes(read_file(dir / c.input), image));
  }
}

// A directory of its own in the temporary folder (TMPDIR), whose name keeps
// to eight characters, so that an absolute name through it is not shaped;
// none (an empty path) where a name of the temporary folder itself is longer.
class ShortNamedDir {
 public:
  ShortNamedDir() {
    const std::string parent = fs::temp_directory_path().lexically_normal().string();
    for (const fs::path& part : fs::path(parent).relative_path())
      if (part.string().size() > 8 || part.string().find('.') != std::string::npos) return;
    std::string pattern = (parent == "/" ? "" : parent) + "/vxXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ShortNamedDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ShortNamedDir(const ShortNamedDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(Cli, AbsoluteNamesConvertInTheirDirectory) {
  ShortNamedDir dir;
  if (dir.path().empty())
    GTEST_SKIP() << "the temporary folder " << fs::temp_directory_path()
                 << " has a name longer than eight characters, which the tool shapes";
  TempDir elsewhere;
  const std::string image = patterned_dsk_image();
  write_file(dir.path() + "/game.dsk", image);
  ToolResult result = run_tool_in(elsewhere.path(), {dir.path() + "/game.dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(same_bytes(read_file(dir.path() + "/game.720"), disk_of(image)));
  EXPECT_TRUE(names_in(elsewhere.path()).empty());
}

// Images of every length: wrong_size_e2e_test.cc.

TEST(Cli, EveryByteValueReachesTheRawImageUnchanged) {
  TempDir dir;
  const std::string image = image_with_every_byte_value();
  write_file(dir / "GAME.DSK", image);
  ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
  EXPECT_EQ(result.exit_status, 0);
  // The leading 0x1A is skipped; 0x1A, CR, LF, NUL in the disk are kept.
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), image.substr(1)));
}

TEST(Cli, AnExistingRawImageIsReplaced) {
  // Older files that are empty, shorter, of equal length and longer. The longest shows that the
  // old file is cut: if it were merely overwritten, 162,720 bytes of 0xEE would remain after the
  // new disk.
  for (std::size_t old_size : {0u, 10u, 737280u, 900000u}) {
    SCOPED_TRACE(old_size);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    write_file(dir / "GAME.720", std::string(old_size, '\xEE'));
    ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
  }
}

// The mode is set after the content is written, because an ordinary user could not open the file
// for writing afterwards. A DSK image without write permission must still convert, and keep its
// bytes.
TEST(Cli, ReadOnlyImageConverts) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  ::chmod((dir / "GAME.DSK").c_str(), 0444);
  ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
}

// ---------------------------------------------------------------------------
// Sparse DSK images: the holes read as zero bytes.

struct SparseCase {
  const char* what;
  off_t size;
  std::vector<std::pair<off_t, char>> bytes;  // written into the holes
  const char* errors = "";                    // standard error, without its line end
};

constexpr const char* TEN_MEGABYTES_LINE =
    "vortalix: GAME.DSK is 10,485,760 bytes long, not the 737,281 of a DSK image: the raw image "
    "holds only its bytes 2 to 737,281";

const SparseCase SPARSE_CASES[] = {
    {"10 MB of holes", 10 * 1024 * 1024, {}, TEN_MEGABYTES_LINE},
    {"exactly a DSK image of holes", 737281, {}},
    {"10 MB, bytes at the edges of the disk",
     10 * 1024 * 1024,
     {{0, '\x56'},
      {1, '\x01'},
      {24999, '\x02'},
      {25000, '\x03'},
      {725000, '\x04'},
      {737280, '\x05'},
      {737281, '\x06'},
      {5000000, '\x07'}},
     TEN_MEGABYTES_LINE},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SparseCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SparseCase& c, std::ostream* os) { *os << c.what; }

class SparseImage : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseImage, ConvertsItsHolesIntoZeroBytes) {
  const SparseCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "GAME.DSK";
  std::string content(static_cast<std::size_t>(c.size), '\0');
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, c.size), 0);
    for (const auto& [offset, byte] : c.bytes) {
      ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
      content[static_cast<std::size_t>(offset)] = byte;
    }
    ::close(fd);
  }

  const ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});

  EXPECT_EQ(result.signal, 0);
  // Done, with a warning, where the size line says why.
  EXPECT_EQ(result.exit_status, std::string_view(c.errors).empty() ? 0 : 1);
  EXPECT_EQ(result.output, vortalix::testing::CONVERSION_BYTES);
  EXPECT_EQ(result.errors, error_line_here(c.errors));
  const std::string raw_image = read_file(dir / "GAME.720");
  EXPECT_EQ(raw_image.size(), 737280u);
  EXPECT_TRUE(same_bytes(raw_image, disk_of(content)));
  EXPECT_TRUE(same_bytes(read_file(path), content)) << "the DSK image changed";
}

INSTANTIATE_TEST_SUITE_P(Holes, SparseImage, ::testing::ValuesIn(SPARSE_CASES), ByWhat());

// ---------------------------------------------------------------------------
// Many runs at once: nothing is shared between them, and each one's raw
// image is exactly its own disk.

constexpr int RUNS_AT_ONCE = 32;

// Adding n shifts each byte modulo 256, so 250 with n = 31 becomes 25. For n from 0 to 31 any two
// images differ at every position, so output that strays from one run into another cannot go
// unnoticed.
std::string distinct_image(int n) {
  std::string image = patterned_dsk_image();
  for (char& c : image) c = static_cast<char>(c + n);
  return image;
}

struct Job {
  std::string directory;
  // The name given to the tool; it may differ in case from the file on disk.
  std::string typed;
  std::string image;      // GAME.DSK's content as written
  std::string raw_image;  // the output's name
  // Empty until run_all_at_once fills it in.
  ToolResult result;
};

// Under a launcher the runs start in waves of eight, each wave all at once:
// Wine, started 32 times at once on a loaded machine, now and then fails to
// start one of them (exit 1, nothing written, the tool never ran), which
// says nothing of the tool.
void run_all_at_once(std::vector<Job>& jobs) {
  const std::size_t wave = launcher_in_the_way() ? 8 : jobs.size();
  for (std::size_t first = 0; first < jobs.size(); first += wave) {
    std::vector<std::thread> threads;
    for (std::size_t i = first; i < std::min(first + wave, jobs.size()); ++i)
      threads.emplace_back(
          [&job = jobs[i]] { job.result = run_tool_in(job.directory, {job.typed}); });
    for (std::thread& thread : threads) thread.join();
  }
}

// For n from 0 to 99, with a leading zero: 7 gives "07". The braces build the string from two
// characters; parentheses would select the count-and-character constructor.
std::string two_digits(int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; }

TEST(AtOnce, ThirtyTwoRunsInSeparateDirectories) {
  // Keeps the directories alive until the checks are over. The pointers let the vector grow
  // without moving a TempDir.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Job> jobs;
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    dirs.push_back(std::make_unique<TempDir>());
    Job job{dirs.back()->path(), "GAME.DSK", distinct_image(n), "GAME.720", {}};
    // The file is written before the job is moved into the vector, since the move takes the image
    // with it.
    write_file(*dirs.back() / "GAME.DSK", job.image);
    jobs.push_back(std::move(job));
  }
  run_all_at_once(jobs);
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.directory);
    expect_converted(job.result);
    EXPECT_TRUE(same_bytes(read_file(job.directory + "/" + job.raw_image), disk_of(job.image)));
    EXPECT_TRUE(same_bytes(read_file(job.directory + "/GAME.DSK"), job.image));
    // In the sorted listing GAME.720 comes first, as '7' precedes 'D'.
    EXPECT_EQ(names_in(job.directory), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
  }
}

TEST(AtOnce, ThirtyTwoRunsInOneDirectory) {
  TempDir dir;
  std::vector<Job> jobs;
  std::vector<std::string> entries;
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    // Half of them typed in lower case: found ignoring case, written as typed.
    const bool lower = n % 2 == 1;
    // The file on disk keeps the upper-case stem for odd n too. For n = 7 that is GAME07.DSK,
    // typed game07.dsk, with game07.720 as the raw image. The stems differ by number, so ignoring
    // case still leaves one match.
    const std::string stem = "GAME" + two_digits(n);
    const std::string typed_stem = lower ? "game" + two_digits(n) : stem;
    Job job{dir.path(),
            typed_stem + (lower ? ".dsk" : ".DSK"),
            distinct_image(n),
            typed_stem + ".720",
            {}};
    write_file(dir / (stem + ".DSK"), job.image);
    entries.push_back(stem + ".DSK");
    entries.push_back(job.raw_image);
    jobs.push_back(std::move(job));
  }
  run_all_at_once(jobs);
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    const Job& job = jobs[static_cast<std::size_t>(n)];
    SCOPED_TRACE(job.typed);
    expect_converted(job.result);
    EXPECT_TRUE(same_bytes(read_file(dir / job.raw_image), disk_of(job.image)));
    EXPECT_TRUE(same_bytes(read_file(dir / ("GAME" + two_digits(n) + ".DSK")), job.image));
  }
  // Byte order puts the upper-case names before the lower-case ones, so GAME30.DSK precedes
  // game01.720. Comparing the complete list also catches stray files and raw images written in the
  // wrong case.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(names_in(dir.path()), entries);
}

}  // namespace
}  // namespace vortalix::e2e
