// Runs of the built vortalix binary, and of other programs, in temporary
// directories: the one fork and exec of the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Every run reads and writes files and images; these come with the runner.
#include "e2e/files.h"
#include "support/images.h"
#include "support/temp_dir.h"

namespace vortalix::e2e {

using vortalix::testing::TempDir;

struct ToolResult {
  int exit_status = -1;  // -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  std::string output;    // standard output, byte for byte
  std::string errors;    // standard error
};

struct ToolOptions {
  std::string working_directory;
  // Runs in the child just before exec: limits, signals, descriptors, users.
  std::function<void()> before_exec;
  std::string standard_input;  // fed through a pipe
  // Runs in the test's process beside the run, given the child's process id;
  // it must return once that process has ended.
  std::function<void(pid_t)> while_running;
};

// The words that start the tool: VORTALIX_LAUNCHER's blank-separated words
// (an emulator, for instance), then VORTALIX_TOOL or else the built binary.
std::vector<std::string> tool_command();
// The tool's path alone: VORTALIX_TOOL or else the built binary.
std::string tool_binary();
std::string source_dir();

// Why a test that needs the tool to be the very process the runner started
// (its limits, descriptors, devices, terminal, process id) cannot run: set
// when a launcher stands between the two.
std::optional<std::string> launcher_in_the_way();

// VORTALIX_REQUIRE_ALL_TESTS=1: a tool a test needs must be there.
bool all_tests_required();

// Replaces the calling process by command (a child after fork); exits 127
// when the program cannot be started.
[[noreturn]] void exec_command(const std::vector<std::string>& command);

// Runs command to its end and collects what it wrote.
ToolResult run_command(const std::vector<std::string>& command, const ToolOptions& options);
// The tool with these arguments after its name.
ToolResult run_tool(const std::vector<std::string>& arguments, const ToolOptions& options);
ToolResult run_tool_in(const std::string& directory, const std::vector<std::string>& arguments);

}  // namespace vortalix::e2e

// Skips the running test when a launcher is set; why names what the test
// needs of the tool's own process.
#define SKIP_UNDER_A_LAUNCHER(why)                                      \
  do {                                                                  \
    if (const auto in_the_way = ::vortalix::e2e::launcher_in_the_way()) \
      GTEST_SKIP() << "needs " << (why) << "; " << *in_the_way;         \
  } while (false)

// A test whose tool is missing: skipped with what to install, but failed
// where every test must run (VORTALIX_REQUIRE_ALL_TESTS=1).
#define SKIP_FOR_A_MISSING_TOOL(what)                        \
  do {                                                       \
    if (::vortalix::e2e::all_tests_required())               \
      FAIL() << (what) << " (VORTALIX_REQUIRE_ALL_TESTS=1)"; \
    GTEST_SKIP() << (what);                                  \
  } while (false)
