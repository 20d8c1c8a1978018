/*
 * Prepares runs of the tool under strace: a check that strace works, the environment for the
 * child, and a command in the form run_command takes.
 */
#include "e2e/traced_runs.h"

#include <stdlib.h>

#include <cstdlib>

#include "e2e/programs.h"
#include "e2e/tool_runner.h"

namespace vortalix::e2e {

bool strace_installed() {
  return find_program("strace") && run_command({program_path("strace"), "-V"}, {}).exit_status == 0;
}

void without_leak_checks() {
  // Appended, so options already set stay: "a=1" becomes "a=1:detect_leaks=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
}

std::vector<std::string> strace_command(const std::string& trace_file,
                                        const std::vector<std::string>& strace_options,
                                        const std::vector<std::string>& arguments) {
  // With -f, a tool that a launcher starts as its own child is traced too.
  std::vector<std::string> command = {program_path("strace"), "-f", "-qq", "-o", trace_file};
  command.insert(command.end(), strace_options.begin(), strace_options.end());
  const std::vector<std::string> tool = tool_command();
  command.insert(command.end(), tool.begin(), tool.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace vortalix::e2e
