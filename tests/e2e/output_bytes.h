// What the tool writes on the host, byte for byte, beyond the fixed texts of
// support/expected_output.h: the progress cut where a run stopped, the
// progress as a terminal receives it, the shape of the fallback report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {

// Redirected progress up to and with the item last drawn:
// progress_through(" 13 %") is " 6 % 10 % 13 %".
std::string progress_through(std::string_view last_item);

// On a terminal each percentage is drawn over the last from column 1, and
// the final one ends its line.
inline const std::string TERMINAL_PROGRESS_BYTES =
    "\r 6 %\r 10 %\r 13 %\r 16 %\r 20 %\r 23 %\r 27 %\r 30 %\r 33 %\r 37 %"
    "\r 40 %\r 44 %\r 47 %\r 50 %\r 54 %\r 57 %\r 61 %\r 64 %\r 67 %\r 71 %"
    "\r 74 %\r 77 %\r 81 %\r 84 %\r 88 %\r 91 %\r 94 %\r 98 %\r 100 %\r\n";

// The terminal's progress up to and with the item last drawn:
// terminal_progress_through(" 10 %") is "\r 6 %\r 10 %".
std::string terminal_progress_through(std::string_view last_item);

// Output that ends with a fallback report: a line end, an English condition
// text, the failure place, a line end. (Only a fault during start-up leaves
// the place out, and this host has none.)
::testing::AssertionResult ends_with_fallback_report(const std::string& output);

// A finished conversion: exit status 0, the whole conversion output, no
// signal and nothing on standard error.
void expect_converted(const ToolResult& result);

}  // namespace vortalix::e2e
