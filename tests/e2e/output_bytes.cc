/*
 * Builds the expected progress of a stopped run by cutting a full progress text, and checks a
 * run's captured output against the fallback report's shape or a finished conversion.
 */
#include "e2e/output_bytes.h"

#include <regex>
#include <stdexcept>

namespace vortalix::e2e {

namespace {
std::string through(const std::string& bytes, std::string_view last_item) {
  // The first match wins, so pass the item with its leading space: "0 %" would already cut the
  // terminal text after "\r 10 %".
  const std::size_t at = bytes.find(last_item);
  if (at == std::string::npos) throw std::invalid_argument("no such item in the progress");
  return bytes.substr(0, at + last_item.size());
}
}  // namespace

std::string progress_through(std::string_view last_item) {
  return through(vortalix::testing::PROGRESS_BYTES, last_item);
}

std::string terminal_progress_through(std::string_view last_item) {
  return through(TERMINAL_PROGRESS_BYTES, last_item);
}

::testing::AssertionResult ends_with_fallback_report(const std::string& output) {
  static const std::regex report(
      "\r\n[A-Z][A-Za-z /-]* in line No line number in module VORTALIX at address "
      "[0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  // A search, not a full match, lets progress precede the report.
  if (std::regex_search(output, report)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no fallback report at the end of: "
         << ::testing::PrintToString(output.substr(output.size() > 120 ? output.size() - 120 : 0));
}

void expect_converted(const ToolResult& result) {
  // EXPECT rather than ASSERT, so one run shows every mismatch.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, vortalix::testing::CONVERSION_BYTES);
  EXPECT_EQ(result.errors, "");
}

}  // namespace vortalix::e2e
