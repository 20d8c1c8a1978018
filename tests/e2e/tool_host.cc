#include "e2e/tool_host.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace vortalix::e2e {

ToolHost tool_host() {
  const char* chosen = std::getenv("VORTALIX_TOOL_HOST");
  const std::string_view host = chosen == nullptr ? "" : chosen;
  // Unset and empty both mean posix.
  if (host.empty() || host == "posix") return ToolHost::posix;
  if (host == "windows") return ToolHost::windows;
  // A misspelt host would hold the tool to the wrong column.
  throw std::invalid_argument("VORTALIX_TOOL_HOST is posix or windows, not " + std::string(host));
}

std::string error_line_here(const std::string& line) {
  if (line.empty()) return line;
  if (tool_host() != ToolHost::windows) return line + "\n";
  // Each line of a hint's pair ends as the host ends lines.
  std::string lines;
  for (const char c : line) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines + "\r\n";
}

bool skip_row_that_cannot_hold(const std::string& row, const std::optional<std::string>& why) {
  if (!why) return false;
  // Printed by hand because GTEST_SKIP would mark the whole test skipped, not one row.
  std::cout << "[  SKIPPED ] row " << row << ": " << *why << '\n';
  return true;
}

}  // namespace vortalix::e2e
