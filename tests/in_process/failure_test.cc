// Error numbers, their texts, the handler's messages, and how a failure is
// dispatched through a whole run: tone, message, fallback report, key
// prompt, break key and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>

#include "failure/condition_text.h"
#include "failure/failure_dispatch.h"
#include "failure/failure_handler.h"
#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

// Messages are shared: 7 and 14 give NO_MEMORY, and 52, 55 and 64 give BAD_NAME. Whatever is not
// singled out gets UNDOCUMENTED. 0x0135 checks that the whole number is compared: its low byte is
// 0x35, which is 53, so a lookup on that byte alone would answer NOT_FOUND.
TEST(FailureMessage, EachNumberHasItsMessage) {
  struct Case {
    ErrorNumber number;
    std::string_view message;
  } const cases[] = {
      {53, NOT_FOUND},
      {52, BAD_NAME},
      {7, NO_MEMORY},
      {14, NO_MEMORY},
      {54, "Error de archivo"},
      {55, BAD_NAME},
      {61, "Espacio insuficiente en disco"},
      {64, BAD_NAME},
      // Every other number a step raises, and any other at all.
      {24, UNDOCUMENTED},
      {25, UNDOCUMENTED},
      {27, UNDOCUMENTED},
      {57, UNDOCUMENTED},
      {63, UNDOCUMENTED},
      {67, UNDOCUMENTED},
      {68, UNDOCUMENTED},
      {70, UNDOCUMENTED},
      {71, UNDOCUMENTED},
      {72, UNDOCUMENTED},
      {75, UNDOCUMENTED},
      {76, UNDOCUMENTED},
      {0, UNDOCUMENTED},
      {1, UNDOCUMENTED},
      {6, UNDOCUMENTED},
      {8, UNDOCUMENTED},
      {51, UNDOCUMENTED},
      {56, UNDOCUMENTED},
      {62, UNDOCUMENTED},
      {65, UNDOCUMENTED},
      {255, UNDOCUMENTED},
      {0x0135, UNDOCUMENTED},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_message(c.number), c.message) << c.number;
}

// Unlike the handler's messages, 7 and 14 have separate texts here. 56 and 77 lie next to numbers
// that have a text, so a lookup that slips by one entry shows up.
TEST(ConditionText, EveryNumberOfTheTableHasItsText) {
  struct Case {
    ErrorNumber number;
    std::string_view text;
  } const cases[] = {
      {7, "Out of memory"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {error::out_of_stack_space, "Out of stack space"},
      {error::string_space_corrupt, "String space corrupt"},
      {error::far_heap_corrupt, "Far heap corrupt"},
      // Step numbers without a text of their own.
      {1, "Unprintable error"},
      {2, "Unprintable error"},
      {8, "Unprintable error"},
      {56, "Unprintable error"},
      {77, "Unprintable error"},
      {200, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const Case& c : cases) EXPECT_EQ(condition_text(c.number), c.text) << c.number;
}

// Each half of the place is printed as four upper-case hexadecimal digits with leading zeros, so
// 0x002A becomes 002A. The words "No line number" stay the same whatever the place is.
TEST(FallbackReport, NamesTheConditionTheModuleAndThePlace) {
  struct Case {
    ErrorNumber number;
    FailurePlace place;
    std::string text;
  } const cases[] = {
      {53,
       {0xBEEF, 0x002A},
       "\r\nFile not found in line No line number in module VORTALIX at address "
       "BEEF:002A\r\n"},
      {70,
       {0, 0},
       "\r\nPermission denied in line No line number in module VORTALIX at address "
       "0000:0000\r\n"},
      {200,
       {0xFFFF, 0xABCD},
       "\r\nUnprintable error in line No line number in module VORTALIX at address "
       "FFFF:ABCD\r\n"},
      {error::out_of_stack_space,
       {0x0A0B, 0x0C0D},
       "\r\nOut of stack space in line No line number in module VORTALIX at address "
       "0A0B:0C0D\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FallbackReport(c.number, c.place).text(), c.text);
}

// The place is the caller's file by its base name, and the line: the same
// wherever the tool was built, so that two builds of the same sources
// report the same address.
TEST(FailurePlace, IsTheSameForTheSameFileInAnyDirectory) {
  // The segment depends on the base name alone, after the last slash or backslash, even where a
  // path mixes both. The offset is the line itself, and 65535 is the largest its 16 bits can hold.
  struct Case {
    const char* file;
    unsigned line;
    std::uint16_t segment;
    std::uint16_t offset;
  } const cases[] = {
      {"file_open.cc", 42, 0xD243, 42},
      {"/home/builder/vortalix/src/convert/file_open.cc", 42, 0xD243, 42},
      {"/tmp/build-2/src/convert/file_open.cc", 42, 0xD243, 42},
      {"..\\src\\convert\\file_open.cc", 42, 0xD243, 42},
      {"C:\\work/src\\convert/file_open.cc", 7, 0xD243, 7},
      {"src/driver/run_end.cc", 19, 0x34AF, 19},
      {"/usr/src/vortalix/src/driver/run_end.cc", 65535, 0x34AF, 65535},
  };
  for (const Case& c : cases) {
    const FailurePlace place = failure_place(CallerPlace{c.file, c.line});
    EXPECT_EQ(place.segment, c.segment) << c.file;
    EXPECT_EQ(place.offset, c.offset) << c.file;
  }
}

// ---- Through whole runs -------------------------------------------------

std::ptrdiff_t position(const EventLog& log, const std::string& event) {
  // Gives the index of the first event that equals the whole text. If there is none, the
  // expectation fails but the test goes on, with the size of the log as the position.
  auto found = std::find(log.begin(), log.end(), event);
  EXPECT_NE(found, log.end()) << "no event \"" << event << '"';
  return found - log.begin();
}

// Only events equal to the whole text count; one that merely starts with it does not.
std::ptrdiff_t count(const EventLog& log, const std::string& event) {
  return std::count(log.begin(), log.end(), event);
}

// No line end is part of the prompt: the tool writes that as a separate event once the key has
// come.
const std::string PROMPT = "\r\nHit any key to return to system";
// "\r\n<condition> in line No line number in module VORTALIX at address
// XXXX:XXXX\r\n", the place in upper-case hexadecimal.
bool is_fallback_report(const std::string& report) {
  const std::string middle = " in line No line number in module VORTALIX at address ";
  // The search splits the report at its fixed middle. A position of 2 or less means that nothing
  // stands between the leading line end and the middle, so the condition's text is missing.
  const std::size_t at = report.find(middle);
  if (!report.starts_with("\r\n") || at == std::string::npos || at <= 2) return false;
  const std::string place = report.substr(at + middle.size());
  // The place takes four digits, a colon, four digits and the line end: 4 + 1 + 4 + 2 = 11
  // characters. The size has to be tested first, because the indexing here and in the loop relies
  // on it.
  if (place.size() != 11 || place[4] != ':' || !place.ends_with("\r\n")) return false;
  // Index 4 is left out because it is the colon, and 9 and 10 are the line end; both were checked
  // above.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u})
    if (!std::isdigit(static_cast<unsigned char>(place[i])) && (place[i] < 'A' || place[i] > 'F'))
      return false;
  return true;
}

// A run that fails when record 1 is read, with both files open.
void fail_at_first_read(FakeHost& host) {
  // Faults are planned by the number of the call, counted over all files, so this is the first
  // read of the run. Access denied there is error 75, the exit status that the tests below expect.
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.fail(Operation::read, 1, Fault::access_denied);
}

// As above, and the end of the run then cannot close the DSK image: a second
// failure while the handler is active.
void fail_again_at_the_close(FakeHost& host) {
  // The first failure has to be in place as well, since the close only counts as a second failure
  // once the handler is at work. The sharing violation reads "Permission denied" in the fallback
  // report, which tells it apart from the first failure's 75.
  fail_at_first_read(host);
  // The first close is the existence check's.
  host.files.fail(Operation::close, 2, Fault::sharing_violation);
}

// The order is read from the host's log, where the console, the files and the tone all enter their
// events, so positions can be compared across them.
TEST(FailureDispatch, TheToneStartsBeforeTheMessageAndIsSilencedAtTheEnd) {
  FakeHost host;
  fail_at_first_read(host);
  EXPECT_EQ(host.run("GAME.DSK"), 75);
  const EventLog& log = host.log;
  const auto play = position(log, "tone play");
  const auto message = position(log, "console " + std::string(UNDOCUMENTED));
  const auto silence = position(log, "tone silence");
  EXPECT_LT(play, message);
  EXPECT_LT(message, silence);
  // Silenced after every file is closed, as the end of the run does.
  EXPECT_LT(position(log, "close /work/GAME.DSK"), silence);
  // Both files are open when record 1 fails, so both closes must come before the silence.
  EXPECT_LT(position(log, "close /work/GAME.720"), silence);
  EXPECT_EQ(count(log, "tone play"), 1);
  EXPECT_FALSE(host.tone.sounding);
}

// The five cases cover the ways a run can end here: success, the usage line, a handled failure,
// and a second failure with and without the key prompt.
TEST(FailureDispatch, TheBreakKeyIsOffForTheRunAndRestoredOnEveryPath) {
  struct Case {
    const char* what;
    // A function rather than a list of files, so that a case can plan faults and set the terminals
    // too.
    std::function<void(FakeHost&)> setup;
    std::string command_line;
    int exit_status;
  } const cases[] = {
      {"conversion",
       [](FakeHost& host) { host.files.add_file("/work/GAME.DSK", patterned_dsk_image()); },
       "GAME.DSK", 0},
      {"usage line", [](FakeHost&) {}, "", 0},
      {"handled failure", [](FakeHost&) {}, "GAME.DSK", 53},
      {"fallback report", fail_again_at_the_close, "GAME.DSK", 75},
      {"fallback report with key prompt",
       [](FakeHost& host) {
         fail_again_at_the_close(host);
         host.console.terminal = true;
         host.console.input_terminal = true;
       },
       "GAME.DSK", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    c.setup(host);
    EXPECT_EQ(host.run(c.command_line), c.exit_status);
    ASSERT_FALSE(host.log.empty());
    // First and last event of the whole log: the break key goes off before any file is opened or
    // text is written, and comes back after the last close, the silence and the key prompt.
    EXPECT_EQ(host.log.front(), "break off");
    EXPECT_EQ(host.log.back(), "break restore");
    EXPECT_EQ(count(host.log, "break off"), 1);
    EXPECT_EQ(count(host.log, "break restore"), 1);
    EXPECT_FALSE(host.session.off);
  }
}

TEST(FailureDispatch, ASecondFailureInTheHandlerGetsTheFallbackReportNotAnotherMessage) {
  FakeHost host;
  fail_again_at_the_close(host);
  // The exit status is the number of the first failure, not the second.
  EXPECT_EQ(host.run("GAME.DSK"), 75);
  const std::string& out = host.console.output;
  const std::string before = BANNER_BYTES + std::string(UNDOCUMENTED) + "\r\n";
  // This must stop the test on a mismatch: if the output were shorter than the expected start, the
  // next substr would throw. What follows the start has to be the report and nothing else.
  ASSERT_EQ(out.substr(0, before.size()), before);
  const std::string report = out.substr(before.size());
  EXPECT_TRUE(is_fallback_report(report)) << report;
  EXPECT_TRUE(report.starts_with("\r\nPermission denied in line")) << report;
  // The second failure brings no second tone; the one play belongs to the first.
  EXPECT_EQ(count(host.log, "tone play"), 1);
  // The raw image is still closed after the report.
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.tone.sounding);
  // The raw image was created before the failing read, but no record had arrived to be written, so
  // it is there and empty.
  EXPECT_TRUE(host.files.file("/work/GAME.720").data.empty());
}

// The prompt needs all three conditions. The first four rows vary the two terminals with a
// fallback report; the last two show that a handled failure never prompts, even with both
// terminals.
TEST(FailureDispatch, TheKeyPromptFollowsOnlyAFallbackReportOnTheConsole) {
  struct Case {
    bool fallback;
    bool output_terminal;
    bool input_terminal;
  } const cases[] = {
      {true, true, true},   {true, true, false}, {true, false, true},
      {true, false, false}, {false, true, true}, {false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fallback " << c.fallback << ", output terminal " << c.output_terminal
                 << ", input terminal " << c.input_terminal);
    FakeHost host;
    if (c.fallback) {
      fail_again_at_the_close(host);
    } else {
      fail_at_first_read(host);
    }
    host.console.terminal = c.output_terminal;
    host.console.input_terminal = c.input_terminal;
    EXPECT_EQ(host.run("GAME.DSK"), 75);

    const bool prompted = c.fallback && c.output_terminal && c.input_terminal;
    const std::string& out = host.console.output;
    EXPECT_EQ(out.find("Hit any key") != std::string::npos, prompted);
    // Counts the waits themselves, so a run that waited for a key without showing the prompt would
    // fail too.
    EXPECT_EQ(host.console.keys_waited_for, prompted ? 1 : 0);
    // Without a prompt there is no order left to check.
    if (!prompted) continue;

    EXPECT_TRUE(out.ends_with(PROMPT + "\r\n"));
    const EventLog& log = host.log;
    const auto prompt = position(log, "console " + PROMPT);
    // The three events must be direct neighbours: the prompt, the wait, then the line end. A wait
    // before the prompt is written would leave the user facing a silent program.
    EXPECT_EQ(log[static_cast<std::size_t>(prompt) + 1], "key");
    EXPECT_EQ(log[static_cast<std::size_t>(prompt) + 2], "console \r\n");
    // After the report, every close and the silence.
    const auto report = std::find_if(log.begin(), log.end(), [](const std::string& e) {
      // Matched by its start, because the address at the end of the report changes with the source
      // line that failed.
      return e.starts_with("console \r\nPermission denied");
    });
    ASSERT_NE(report, log.end());
    EXPECT_LT(report - log.begin(), prompt);
    EXPECT_LT(position(log, "close /work/GAME.720"), prompt);
    EXPECT_LT(position(log, "tone silence"), prompt);
  }
}

}  // namespace
}  // namespace vortalix::testing
