// Which host's tool the runner starts, and the column a table row keeps for
// vortalix.exe beside what it expects of the POSIX tool.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace vortalix::e2e {

enum class ToolHost { posix, windows };

// VORTALIX_TOOL_HOST=windows when the tool is vortalix.exe (run under Wine);
// the POSIX tool otherwise.
ToolHost tool_host();

// Why a row cannot be checked under Wine: a way Wine is known to differ
// from Windows, so that what the tool does there proves nothing.
struct NotUnderWine {
  const char* why;
};

// A row's expectation of vortalix.exe: empty, the same as of the POSIX tool;
// or what Windows gives instead; or why the row cannot hold under Wine.
template <typename Expected>
struct OnWindows {
  OnWindows() = default;
  OnWindows(Expected windows) : expected(std::move(windows)) {}  // NOLINT: a table's cell
  OnWindows(NotUnderWine skip) : not_under_wine(skip.why) {}     // NOLINT: a table's cell

  std::optional<Expected> expected;
  const char* not_under_wine = nullptr;
};

// What the run of this host's tool is held to.
template <typename Expected>
Expected expected_here(const Expected& posix, const OnWindows<Expected>& windows) {
  return tool_host() == ToolHost::windows && windows.expected ? *windows.expected : posix;
}

// Set when the row cannot be checked against this host's tool.
template <typename Expected>
std::optional<std::string> cannot_hold_here(const OnWindows<Expected>& windows) {
  if (tool_host() != ToolHost::windows || windows.not_under_wine == nullptr) return std::nullopt;
  return std::string("vortalix.exe under Wine: ") + windows.not_under_wine;
}

// What this host's tool writes on standard error for its one line (given
// without its line end; empty for none): the line and "\n", "\r\n" on
// Windows.
std::string error_line_here(const std::string& line);

// A row of a loop table that cannot hold here: said on the test's output,
// then left out (the caller continues with the next row).
bool skip_row_that_cannot_hold(const std::string& row, const std::optional<std::string>& why);

}  // namespace vortalix::e2e

// Skips the running test against vortalix.exe; why names the Wine
// difference that keeps it from holding there.
#define SKIP_UNDER_WINE(why)                                                \
  do {                                                                      \
    if (::vortalix::e2e::tool_host() == ::vortalix::e2e::ToolHost::windows) \
      GTEST_SKIP() << "vortalix.exe under Wine: " << (why);                 \
  } while (false)
