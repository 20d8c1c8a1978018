// What guards a raw image and the DSK image on a real disk, with the
// failures and the timing that strace injects into the tool's own system
// calls: an identity that cannot be read, a first read or a cut that
// fails, and a second run into a raw image that a first run is writing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/tool_runner.h"
#include "e2e/traced_runs.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;
using vortalix::testing::UNDOCUMENTED;

#define REQUIRE_STRACE()                                                          \
  do {                                                                            \
    SKIP_UNDER_A_LAUNCHER("a trace of the tool's own process");                   \
    if (!strace_installed())                                                      \
      SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace"); \
  } while (false)

// strace's own word on a path it follows, where it gives one, comes first.
std::string without_strace_notes(std::string errors) {
  while (errors.starts_with("strace: ")) errors.erase(0, errors.find('\n') + 1);
  return errors;
}

ToolResult traced_run(const TempDir& dir, const std::vector<std::string>& strace_options,
                      const std::vector<std::string>& arguments, const TempDir& trace_dir) {
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = without_leak_checks;
  return run_command(strace_command(trace_dir / "trace", strace_options, arguments), options);
}

// `ln game.dsk game.720`: the raw image is the DSK image under another
// name. An error injected into the check of its identity (the second stat of
// its descriptor: the first is the open's own look at what it opened) is a
// failure of the check, with the host's words, never another file.
TEST(IdentityCheck, AnIdentityThatCannotBeReadIsAFailureAndTheImageStaysWhole) {
  REQUIRE_STRACE();
  TempDir dir;
  TempDir trace_dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "game.dsk", image);
  ASSERT_EQ(::link((dir / "game.dsk").c_str(), (dir / "game.720").c_str()), 0);

  const ToolResult result =
      traced_run(dir,
                 {"-P", dir / "game.720", "-e", "trace=fstat,newfstatat,statx", "-e",
                  "inject=fstat,newfstatat,statx:error=EIO:when=2"},
                 {"game.dsk"}, trace_dir);

  EXPECT_EQ(result.exit_status, 57);
  EXPECT_EQ(result.output, failure_output(UNDOCUMENTED));
  EXPECT_EQ(without_strace_notes(result.errors),
            "vortalix: game.720: device I/O error (error 57: input/output error)\n");
  EXPECT_TRUE(same_bytes(read_file(dir / "game.dsk"), image));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"game.720", "game.dsk"}));
}

// An older raw image keeps every byte until the first piece is written:
// after a first read that fails, and after a cut that fails (the cut is
// ftruncate), the line says nothing of what it holds.
TEST(CutAtTheFirstPiece, AnOlderRawImageSurvivesAFailureBeforeIt) {
  REQUIRE_STRACE();
  struct Case {
    const char* what;
    std::vector<std::string> strace_options;  // {dir} for the run's folder
    int exit_status;
    std::string error_line;
  } const cases[] = {
      {"an I/O error on the first read",
       {"-P", "{dir}/GAME.DSK", "-e", "trace=read", "-e", "inject=read:error=EIO:when=1"},
       57,
       "vortalix: GAME.DSK: device I/O error (error 57: input/output error)\n"},
      {"an I/O error in the cut",
       {"-e", "trace=ftruncate", "-e", "inject=ftruncate:error=EIO"},
       25,
       "vortalix: GAME.720: device fault (error 25: input/output error)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TempDir trace_dir;
    const std::string image = patterned_dsk_image();
    const std::string older = "an older raw image, of another disk";
    write_file(dir / "GAME.DSK", image);
    write_file(dir / "GAME.720", older);
    std::vector<std::string> options = c.strace_options;
    for (std::string& option : options)
      if (option.starts_with("{dir}")) option.replace(0, 5, dir.path());

    const ToolResult result = traced_run(dir, options, {"GAME.DSK"}, trace_dir);

    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.output, failure_output(UNDOCUMENTED));
    EXPECT_EQ(without_strace_notes(result.errors), c.error_line);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), older));
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
  }
}

// game.dsk and GAME.DSK both convert into game.720, the existing entry. The
// first run is held at its tenth write of a block; the second, started
// then, finds the raw image locked, fails with 70 and leaves it alone; the
// first's raw image is its own disk.
TEST(OneRunPerRawImage, ASecondRunIntoARawImageBeingWrittenGives70) {
  REQUIRE_STRACE();
  TempDir dir;
  TempDir trace_dir;
  const std::string first_image = patterned_dsk_image();
  std::string second_image = first_image;
  for (char& c : second_image) c = static_cast<char>(~c);
  write_file(dir / "game.dsk", first_image);
  write_file(dir / "GAME.DSK", second_image);
  const std::string raw_image = dir / "game.720";

  std::optional<ToolResult> second;
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = without_leak_checks;
  // Nine blocks are in the raw image while the tenth write is held back.
  options.while_running = [&](pid_t first) {
    const std::string proc = "/proc/" + std::to_string(first);
    for (int tries = 0; tries < 3000 && fs::exists(proc); ++tries) {
      std::error_code no_file;
      if (fs::file_size(raw_image, no_file) >= 9 * 512 && !no_file) {
        second = run_tool_in(dir.path(), {"GAME.DSK"});
        return;
      }
      ::usleep(5000);
    }
  };

  const ToolResult result = run_command(strace_command(trace_dir / "trace",
                                                       {"-P", raw_image, "-e", "trace=write", "-e",
                                                        "inject=write:delay_enter=3000000:when=10"},
                                                       {"game.dsk"}),
                                        options);

  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_EQ(without_strace_notes(result.errors), "");
  ASSERT_TRUE(second.has_value()) << "the first run was never seen writing";
  EXPECT_EQ(second->exit_status, 70);
  EXPECT_EQ(second->output, failure_output(UNDOCUMENTED));
  EXPECT_EQ(second->errors,
            "vortalix: game.720: permission denied (error 70: another program holds a lock on the "
            "file)\n");
  EXPECT_TRUE(same_bytes(read_file(raw_image), disk_of(first_image)));
  EXPECT_TRUE(same_bytes(read_file(dir / "game.dsk"), first_image));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), second_image));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"GAME.DSK", "game.720", "game.dsk"}));
}

}  // namespace
}  // namespace vortalix::e2e
