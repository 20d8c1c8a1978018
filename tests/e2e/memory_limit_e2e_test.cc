// The built binary under tight address-space limits (RLIMIT_AS). From the
// smallest limit at which the program loads at all up to 4 MiB above it, in
// steps of 16 KiB, every run ends through the tool's own paths: its normal
// outcome, the failure handler's "Memoria insuficiente" (7 or 14), or the
// fallback report. Never a signal, never an abort with "terminate called".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/limits.h"
#include "e2e/output_bytes.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;
using vortalix::testing::NO_MEMORY;
using vortalix::testing::NOT_FOUND;
using vortalix::testing::USAGE_BYTES;

constexpr rlim_t KIB = 1024;
constexpr rlim_t BAND = 4 * 1024 * KIB;
constexpr rlim_t STEP = 16 * KIB;
// Far above anything the tool needs: it must load there.
constexpr rlim_t AMPLE = 256 * 1024 * KIB;
// What the dynamic loader exits with when it cannot map the program.
constexpr int LOADER_REFUSED = 127;

ToolResult run_limited(const std::string& directory, const std::vector<std::string>& arguments,
                       rlim_t limit) {
  ToolOptions options;
  options.working_directory = directory;
  options.before_exec = address_space_limit(limit);
  return run_tool(arguments, options);
}

// The program loads when the loader hands it control: whatever the run then
// does, it is no longer the loader's refusal. (A run that gets that far and
// then aborts counts as loaded: that abort is the fault looked for.)
bool loads(const std::string& directory, rlim_t limit) {
  const ToolResult result = run_limited(directory, {}, limit);
  return !(result.signal == 0 && result.exit_status == LOADER_REFUSED);
}

// What one command may end with under any limit at which the program loads.
struct Command {
  const char* what;
  std::vector<std::string> arguments;
  int exit_status;  // the normal outcome
  std::string output;
  std::vector<std::string> out_of_memory_outputs;  // with exit status 7 or 14
};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"the usage line", {}, 0, BANNER_BYTES + USAGE_BYTES, {}},
      // The name rules' strings may find no memory before the file is missed.
      {"a missing input",
       {"MISSING.DSK"},
       53,
       failure_output(NOT_FOUND),
       {failure_output(NO_MEMORY)}},
      // No memory for a file's buffer or piece 1's copy: before the first
      // percentage. For piece 30's copy: after 98 %, which leaves too little
      // of the line for the message.
      {"a conversion",
       {"GAME.DSK"},
       0,
       CONVERSION_BYTES,
       {failure_output(NO_MEMORY),
        BANNER_BYTES + progress_through(" 98 %") + "\r\n" + NO_MEMORY + "\r\n"}},
  };
  return all;
}

// Standard error holds nothing after a run without failure, and after a
// failure its one line, which ends with the failure's number (or one past
// 255 for the exit status 255).
bool line_on_standard_error_tells(const ToolResult& result) {
  if (result.exit_status == 0) return result.errors.empty();
  const std::string& line = result.errors;
  const std::size_t number_at = line.rfind(" (error ");
  if (!line.starts_with("vortalix: ") || !line.ends_with(")\n") || number_at == std::string::npos ||
      std::count(line.begin(), line.end(), '\n') != 1)
    return false;
  const int number = std::atoi(line.c_str() + number_at + 8);
  return number == result.exit_status || (result.exit_status == 255 && number > 255);
}

// Empty when the run ended by one of the tool's own paths; otherwise what
// went wrong.
std::string fault_of(const Command& command, const ToolResult& result, const std::string& disk,
                     const std::string& raw_image) {
  std::ostringstream fault;
  if (result.signal != 0) fault << "killed by signal " << result.signal << "; ";
  if (!line_on_standard_error_tells(result))
    fault << "standard error: " << result.errors.substr(0, 80) << "; ";
  const bool normal = result.exit_status == command.exit_status && result.output == command.output;
  const bool out_of_memory =
      (result.exit_status == 7 || result.exit_status == 14) &&
      std::find(command.out_of_memory_outputs.begin(), command.out_of_memory_outputs.end(),
                result.output) != command.out_of_memory_outputs.end();
  const bool fallback = result.exit_status >= 1 && result.exit_status <= 255 &&
                        ends_with_fallback_report(result.output);
  if (!normal && !out_of_memory && !fallback)
    fault << "exit status " << result.exit_status << " with output "
          << ::testing::PrintToString(result.output.substr(0, 200)) << "; ";
  if (normal && command.exit_status == 0 && command.arguments.size() == 1 && raw_image != disk)
    fault << "the raw image is not the disk; ";
  return fault.str();
}

TEST(MemoryLimit, EveryRunInTheBandAboveTheLoadLimitEndsByTheToolsOwnPaths) {
  if (const char* reason = std::getenv("VORTALIX_SKIP_MEMORY_LIMIT"))
    GTEST_SKIP() << "VORTALIX_SKIP_MEMORY_LIMIT: " << reason;
  SKIP_UNDER_A_LAUNCHER("an address-space limit on the tool's own process");

  TempDir probe;
  ASSERT_TRUE(loads(probe.path(), AMPLE)) << "the tool does not start even with 256 MiB";
  rlim_t refused = 0;
  rlim_t loaded = AMPLE;
  while (loaded - refused > 4 * KIB) {
    const rlim_t middle = refused + (loaded - refused) / 2;
    (loads(probe.path(), middle) ? loaded : refused) = middle;
  }

  const std::string image = patterned_dsk_image();
  const std::string disk = disk_of(image);
  std::vector<rlim_t> limits;
  for (rlim_t limit = loaded; limit <= loaded + BAND; limit += STEP) limits.push_back(limit);

  // Each worker converts in a directory of its own.
  const unsigned workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  std::mutex faults_lock;
  std::vector<std::pair<rlim_t, std::string>> faults;  // by limit
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      TempDir dir;
      write_file(dir / "GAME.DSK", image);
      for (std::size_t i = next++; i < limits.size(); i = next++) {
        for (const Command& command : commands()) {
          std::error_code ignored;
          std::filesystem::remove(dir / "GAME.720", ignored);
          const ToolResult result = run_limited(dir.path(), command.arguments, limits[i]);
          // A few bytes more of arguments may tip the loader over; such a
          // run never reached the tool.
          if (result.signal == 0 && result.exit_status == LOADER_REFUSED) continue;
          const std::string fault = fault_of(command, result, disk, read_file(dir / "GAME.720"));
          const bool image_kept = read_file(dir / "GAME.DSK") == image;
          if (fault.empty() && image_kept) continue;
          std::lock_guard<std::mutex> hold(faults_lock);
          std::ostringstream line;
          line << "load limit + " << (limits[i] - loaded) / KIB << " KiB, " << command.what << ": "
               << fault << (image_kept ? "" : "the DSK image changed");
          faults.emplace_back(limits[i], line.str());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::sort(faults.begin(), faults.end());
  for (const auto& [limit, fault] : faults) ADD_FAILURE() << fault;
  RecordProperty("load_limit_kib", std::to_string(loaded / KIB));
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << limits.size() * commands().size()
                              << " runs from the load limit of " << loaded / KIB
                              << " KiB up did not end by the tool's own paths";
}

}  // namespace
}  // namespace vortalix::e2e
