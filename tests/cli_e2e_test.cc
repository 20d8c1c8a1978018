// The built binary on real files: exact bytes of the raw image and of
// redirected output, and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::PROGRESS_BYTES;
using vortalix::testing::USAGE_BYTES;
using vortalix::testing::failure_output;


std::string image_with_every_byte_value() {
  std::string image(737281, '\0');
  image[0] = '\x1A';
  for (std::size_t i = 1; i < image.size(); ++i)
    image[i] = static_cast<char>((i - 1) * 131 % 256);
  return image;
}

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
  std::string output;                    // the raw image expected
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
      {"backslash separator", {"images"}, "images/game.dsk", "", {"images\\game.dsk"},
       "images/game.720"},
      {"parent directory", {"sub"}, "game.dsk", "sub", {"../game.dsk"}, "game.720"},
      {"dot in the directory only", {"dir.x"}, "dir.x/game", "", {"dir.x/game"}, "dir.x/game.720"},
      {"second word, two arguments", {}, "game.dsk", "", {"game.dsk", "extra"}, "game.720"},
      {"second word, one argument", {}, "game.dsk", "", {"game.dsk extra"}, "game.720"},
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

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    // The raw image is the one entry added; the DSK image is as it was.
    EXPECT_EQ(names_in(dir.path()), expected_names);
    EXPECT_TRUE(same_bytes(read_file(dir / c.output), disk_of(image)));
    EXPECT_TRUE(same_bytes(read_file(dir / c.input), image));
  }
}

// A directory of its own whose name keeps to eight characters, so that an
// absolute name through it is not shaped.
class ShortNamedDir {
 public:
  ShortNamedDir() {
    std::string pattern = "/tmp/vxXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ShortNamedDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ShortNamedDir(const ShortNamedDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(Cli, AbsoluteNamesConvertInTheirDirectory) {
  ShortNamedDir dir;
  TempDir elsewhere;
  const std::string image = patterned_dsk_image();
  write_file(dir.path() + "/game.dsk", image);
  ToolResult result = run_tool_in(elsewhere.path(), {dir.path() + "/game.dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(same_bytes(read_file(dir.path() + "/game.720"), disk_of(image)));
  EXPECT_TRUE(names_in(elsewhere.path()).empty());
}

TEST(Cli, AnyImageLengthGivesExactlyTheDisk) {
  for (std::size_t size : {0u, 1u, 2u, 737280u, 737281u, 737282u, 800000u}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const std::string image = patterned_dsk_image(size);
    write_file(dir / "GAME.DSK", image);
    ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    const std::string raw = read_file(dir / "GAME.720");
    ASSERT_EQ(raw.size(), 737280u);
    EXPECT_TRUE(same_bytes(raw, disk_of(image)));
    if (size <= 1) {
      EXPECT_TRUE(same_bytes(raw, std::string(737280, '\0')));
    }
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  }
}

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

// A character device is read without positioning and written a byte at a
// time; it is never cut.
TEST(Cli, CharacterDevicesAsImages) {
  {
    SCOPED_TRACE("input /dev/null");
    TempDir dir;
    fs::create_symlink("/dev/null", dir / "GAME.DSK");
    ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), std::string(737280, '\0')));
  }
  {
    SCOPED_TRACE("output /dev/null");
    TempDir dir;
    write_file(dir / "GAME.DSK", patterned_dsk_image());
    fs::create_symlink("/dev/null", dir / "GAME.720");
    ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    EXPECT_TRUE(fs::is_symlink(dir / "GAME.720"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

struct FailureCase {
  const char* label;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> arguments;
  int status;
  std::string message;
};

// Each failure before the first percentage: the banner, the message on the
// line below it, the error number as exit status, and nothing in the
// directory created, cut or changed.
TEST(Cli, FailuresBeforeTheCopyLeaveEverythingAsItWas) {
  const std::string image = patterned_dsk_image();
  const auto dsk = [&](const TempDir& dir) { write_file(dir / "GAME.DSK", image); };
  const std::vector<FailureCase> cases = {
      {"missing input", [](const TempDir&) {}, {"game.dsk"}, 53, "Fichero no encontrado"},
      {"missing input beside others",
       [&](const TempDir& dir) { write_file(dir / "OTHER.DSK", image); },
       {"game.dsk"}, 53, "Fichero no encontrado"},
      {"missing directory", dsk, {"nodir/game.dsk"}, 76, "Error no documentado"},
      {"directory as input",
       [](const TempDir& dir) { fs::create_directory(dir / "images"); },
       {"images"}, 75, "Error no documentado"},
      {"directory as output",
       [&](const TempDir& dir) {
         dsk(dir);
         fs::create_directory(dir / "GAME.720");
       },
       {"game.dsk"}, 75, "Error no documentado"},
      {"read-only raw image",
       [&](const TempDir& dir) {
         dsk(dir);
         write_file(dir / "GAME.720", "old raw image");
         ::chmod((dir / "GAME.720").c_str(), 0444);
       },
       {"game.dsk"}, 75, "Error no documentado"},
      {"raw image as input",
       [&](const TempDir& dir) { write_file(dir / "GAME.720", image); },
       {"game.720"}, 55, "Nombre de archivo incorrecto"},
      {"full device as output",
       [&](const TempDir& dir) {
         dsk(dir);
         fs::create_symlink("/dev/full", dir / "GAME.720");
       },
       {"game.dsk"}, 61, "Espacio insuficiente en disco"},
      {"a tab", dsk, {"\t"}, 64, "Nombre de archivo incorrecto"},
      {"a tab, then the name", dsk, {"\tgame.dsk"}, 64, "Nombre de archivo incorrecto"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.setup(dir);
    const Snapshot before = snapshot(dir.path());
    ToolResult result = run_tool_in(dir.path(), c.arguments);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.output, failure_output(c.message));
    EXPECT_TRUE(snapshot(dir.path()) == before) << "the directory was changed";
  }
}

// A file size limit makes the disk full where the test wants it.
struct DiskFullCase {
  const char* label;
  rlim_t limit;
  int status;
  std::string output;
  std::size_t raw_image_size;
};

ToolResult run_with_file_size_limit(const std::string& directory,
                                    const std::vector<std::string>& arguments, rlim_t limit) {
  ToolOptions options;
  options.working_directory = directory;
  options.before_exec = [limit] {
    rlimit bytes{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bytes);
  };
  return run_tool(arguments, options);
}

TEST(Cli, FullDiskKeepsTheBlocksWrittenBefore) {
  const std::string progress_to_57 = PROGRESS_BYTES.substr(0, PROGRESS_BYTES.find("\r\n") + 2);
  const std::vector<DiskFullCase> cases = {
      // The first block does not go out: no percentage is shown yet.
      {"at the first block", 0, 61, failure_output("Espacio insuficiente en disco"), 0},
      // Piece 5 (raw image offsets 99,999 to 124,998): behind the " 13 %"
      // of piece 4.
      {"during piece 5", 196 * 512, 61,
       BANNER_BYTES + " 6 % 10 % 13 %Espacio insuficiente en disco\r\n", 196 * 512},
      // A limit that cuts a block: what fits of it is kept.
      {"inside a block of piece 5", 196 * 512 + 100, 61,
       BANNER_BYTES + " 6 % 10 % 13 %Espacio insuficiente en disco\r\n", 196 * 512 + 100},
      // Piece 18: " 57 %" fills the line to column 79, so the message starts
      // the next one.
      {"during piece 18", 831 * 512, 61,
       BANNER_BYTES + progress_to_57 + "Espacio insuficiente en disco\r\n", 831 * 512},
      // Room for exactly the disk: nothing is written after it.
      {"room for the disk only", 737280, 0, CONVERSION_BYTES, 737280},
  };
  const std::string image = patterned_dsk_image();
  for (const DiskFullCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    write_file(dir / "GAME.DSK", image);
    write_file(dir / "GAME.720", "old content, cut first");
    ToolResult result = run_with_file_size_limit(dir.path(), {"GAME.DSK"}, c.limit);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_TRUE(
        same_bytes(read_file(dir / "GAME.720"), disk_of(image).substr(0, c.raw_image_size)));
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  }
}

// Standard output as the child gets it, set up just before the exec.
struct StandardOutputCase {
  const char* label;
  std::function<void()> arrange;
};

const std::vector<StandardOutputCase>& outputs_that_take_nothing() {
  static const std::vector<StandardOutputCase> cases = {
      {"a full device",
       [] {
         int full = ::open("/dev/full", O_WRONLY);
         ::dup2(full, STDOUT_FILENO);
         ::close(full);
       }},
      {"a pipe nobody reads",
       [] {
         int ends[2];
         if (::pipe(ends) != 0) ::_exit(125);
         ::close(ends[0]);
         ::dup2(ends[1], STDOUT_FILENO);
         ::close(ends[1]);
       }},
  };
  return cases;
}

// Console text that cannot be written is lost without a word; the run goes
// on and its exit status tells the outcome.
TEST(Cli, StandardOutputThatTakesNothingChangesNoOutcome) {
  const std::string image = patterned_dsk_image();
  for (const StandardOutputCase& c : outputs_that_take_nothing()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    write_file(dir / "GAME.DSK", image);
    ToolOptions options;
    options.working_directory = dir.path();
    options.before_exec = c.arrange;

    ToolResult converted = run_tool({"GAME.DSK"}, options);
    EXPECT_EQ(converted.signal, 0);
    EXPECT_EQ(converted.exit_status, 0);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));

    ToolResult missing = run_tool({"OTHER.DSK"}, options);
    EXPECT_EQ(missing.signal, 0);
    EXPECT_EQ(missing.exit_status, 53);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  }
}

// With standard output closed, the first file the tool opened would take
// descriptor 1, and the console text would go into the DSK image, which is
// opened for reading and writing.
TEST(Cli, ClosedStandardOutputLeavesTheImagesAlone) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = [] { ::close(STDOUT_FILENO); };
  ToolResult result = run_tool({"GAME.DSK"}, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
}

}  // namespace
}  // namespace vortalix::e2e
