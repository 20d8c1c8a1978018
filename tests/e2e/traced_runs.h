// Runs of the tool under strace, which shows its system calls and injects
// failures and delays into them.
#pragma once

#include <string>
#include <vector>

namespace vortalix::e2e {

bool strace_installed();

// In the child: LeakSanitizer cannot work under ptrace; a sanitizer build
// checks leaks in every other run.
void without_leak_checks();

// strace with these options (its trace to trace_file), then the tool with
// these arguments.
std::vector<std::string> strace_command(const std::string& trace_file,
                                        const std::vector<std::string>& strace_options,
                                        const std::vector<std::string>& arguments);

}  // namespace vortalix::e2e
