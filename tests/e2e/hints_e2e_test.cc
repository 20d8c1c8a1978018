// The built binary's hints after a failure where the user plainly can do
// better: a deep absolute name that is too long only as typed (the same
// image by its name alone converts), and a name with two blanks typed
// without quotes (quoted, it converts). A FIFO as the image and a read-only
// medium are rows of faults_e2e_test.cc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/file_checks.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BAD_NAME;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;

std::string program(const std::string& name) {
  return tool_host() == ToolHost::windows ? name + ".exe" : name;
}

TEST(Hints, ADeepAbsoluteNameIsTooLongAndTheImagesFolderConvertsIt) {
  TempDir dir;
  // 15 folders of 8 letters: 135 characters before the file's name.
  std::string folder = dir.path();
  for (char letter = 'A'; letter < 'A' + 15; ++letter) {
    folder += '/';
    folder.append(8, letter);
  }
  std::filesystem::create_directories(folder);
  const std::string image = patterned_dsk_image();
  write_file(folder + "/GAME.DSK", image);

  const ToolResult deep = run_tool({folder + "/GAME.DSK"}, {dir.path(), {}, {}, {}});
  EXPECT_EQ(deep.exit_status, 64);
  EXPECT_EQ(deep.output, failure_output(BAD_NAME));
  EXPECT_EQ(deep.errors,
            error_line_here("vortalix: " + folder +
                            "/GAME.DSK: bad file name (error 64: longer than the 129 characters "
                            "that a DOS name may hold)\n"
                            "vortalix: run the tool in the image's folder, with the file's name "
                            "alone (" +
                            program("vortalix") + " GAME.DSK)"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/GAME.720"));

  const ToolResult alone = run_tool({"GAME.DSK"}, {folder, {}, {}, {}});
  EXPECT_EQ(alone.exit_status, 0);
  EXPECT_EQ(alone.output, CONVERSION_BYTES);
  EXPECT_EQ(alone.errors, "");
  EXPECT_TRUE(same_bytes(read_file(folder + "/GAME.720"), disk_of(image)));
}

TEST(Hints, TwoBlanksTypedWithoutQuotesAreToBeQuoted) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "Space  Quest.dsk", image);

  const ToolResult unquoted = run_tool({"Space", "Quest.dsk"}, {dir.path(), {}, {}, {}});
  EXPECT_EQ(unquoted.exit_status, 64);
  EXPECT_EQ(unquoted.output, failure_output(BAD_NAME));
  EXPECT_EQ(unquoted.errors,
            error_line_here("vortalix: Space Quest.dsk: no such file or directory, and not a DOS "
                            "name (error 64)\n"
                            "vortalix: the arguments were joined with one blank each; quote the "
                            "name as it is: \"Space  Quest.dsk\""));
  EXPECT_FALSE(std::filesystem::exists(dir / "Space  Quest.720"));

  const ToolResult quoted = run_tool({"Space  Quest.dsk"}, {dir.path(), {}, {}, {}});
  EXPECT_EQ(quoted.exit_status, 0);
  EXPECT_EQ(quoted.output, CONVERSION_BYTES);
  EXPECT_EQ(quoted.errors, "");
  EXPECT_TRUE(same_bytes(read_file(dir / "Space  Quest.720"), disk_of(image)));
}

}  // namespace
}  // namespace vortalix::e2e
