// The built binary on real files: exact bytes of the raw image and of
// redirected output, and the exit status.
#include <gtest/gtest.h>

#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::DONE_BYTES;
using vortalix::testing::PROGRESS_BYTES;
using vortalix::testing::USAGE_BYTES;

TEST(Cli, ConvertsTheSampleImage) {
  TempDir dir;
  write_file(dir / "SAMPLE.DSK", read_file(source_dir() + "/examples/SAMPLE.DSK"));
  ToolResult result = run_tool_in(dir.path(), {"sample.dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, BANNER_BYTES + PROGRESS_BYTES + DONE_BYTES);
  EXPECT_EQ(read_file(dir / "sample.720"), read_file(source_dir() + "/examples/SAMPLE.IMG"));
}

TEST(Cli, NoArgumentGivesTheUsageLine) {
  TempDir dir;
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, {""}, {"   "}}) {
    ToolResult result = run_tool_in(dir.path(), arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, BANNER_BYTES + USAGE_BYTES);
  }
}

}  // namespace
}  // namespace vortalix::e2e
