// The console's layout: items, line ends, the cursor it keeps, and what
// reaches the device on the screen and in redirected output.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace vortalix {
namespace {

// Takes the place of the real device and appends all it is given to written, so a test can compare
// the exact bytes. Tests clear written midway to look at one step alone; the console's own cursor
// is not touched by that.
class RecordingDevice final : public ConsoleDevice {
 public:
  RecordingDevice(bool terminal, int columns) : terminal_(terminal), columns_(columns) {}
  bool output_is_terminal() override { return terminal_; }
  int width() override { return columns_; }
  void write(std::string_view cp437) override { written += cp437; }
  // The console's layout never writes to standard error.
  void write_error_line(std::string_view) override { ADD_FAILURE() << "a line on standard error"; }
  bool may_ask_for_key() override { return false; }
  Fault wait_for_key() override { return Fault::none; }

  std::string written;

 private:
  bool terminal_;
  int columns_;
};

constexpr bool SCREEN = true;
constexpr bool REDIRECTED = false;

// A terminal that reports 0 columns falls back to 80, since no item could be laid out in a row
// without columns. Redirected output ignores the device's figure altogether, so 132 still gives
// 80.
TEST(Console, WidthIsTheScreensOnATerminalAnd80WhenRedirected) {
  struct Case {
    bool terminal;
    int device_columns;
    int width;
  } const cases[] = {
      {SCREEN, 80, 80},     {SCREEN, 40, 40},      {SCREEN, 132, 132},  {SCREEN, 0, 80},
      {REDIRECTED, 40, 80}, {REDIRECTED, 132, 80}, {REDIRECTED, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "terminal " << c.terminal << ", columns " << c.device_columns);
    RecordingDevice device(c.terminal, c.device_columns);
    Console console(device);
    EXPECT_EQ(console.on_screen(), c.terminal);
    EXPECT_EQ(console.width(), c.width);
  }
}

// Each of the three calls ends one line, the empty one included, so the cursor goes from row 1 to
// row 4.
TEST(Console, LinesEndInCarriageReturnAndLineFeed) {
  for (bool terminal : {SCREEN, REDIRECTED}) {
    SCOPED_TRACE(terminal ? "screen" : "redirected");
    RecordingDevice device(terminal, 80);
    Console console(device);
    console.write_line("Hecho");
    console.write_line("");
    console.write_line_end();
    EXPECT_EQ(device.written, "Hecho\r\n\r\n\r\n");
    EXPECT_EQ(console.row(), 4);
    EXPECT_EQ(console.column(), 1);
  }
}

// The room left is counted from the cursor to the last column, both included. After "12345678" on
// 10 columns it is 2: "ab" fits and "abc" needs a line end first. An item longer than a row can't
// be helped by a new line when it is already at column 1, so it simply runs on: 15 characters fill
// row 1 and put 5 on row 2, leaving the cursor at column 6.
TEST(Console, AnItemThatDoesNotFitStartsANewLineUnlessAtColumnOne) {
  struct Case {
    const char* what;
    bool terminal;
    int columns;
    std::string before;  // items written first
    std::string item;
    // Whether a carriage return and line feed must come out before the item.
    bool line_end_first;
    int row, column;  // after the item
  } const cases[] = {
      {"fits with room left", SCREEN, 10, "12345", "abc", false, 1, 9},
      {"fills the row exactly", SCREEN, 10, "12345678", "ab", false, 2, 1},
      {"one column short", SCREEN, 10, "12345678", "abc", true, 2, 4},
      {"longer than the row, at column 1", SCREEN, 10, "", "abcdefghijklmno", false, 2, 6},
      {"longer than the row, not at column 1", SCREEN, 10, "1", "abcdefghijklmno", true, 3, 6},
      {"redirected counts 80 columns", REDIRECTED, 40, std::string(79, 'x'), "ab", true, 2, 3},
      {"redirected, fits the last column", REDIRECTED, 40, std::string(79, 'x'), "a", false, 2, 1},
      {"redirected, long item at column 1", REDIRECTED, 40, "", std::string(100, 'y'), false, 2,
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice device(c.terminal, c.columns);
    Console console(device);
    console.write_item(c.before);
    // Drops the bytes of the first item but not the cursor position it led to, which is what
    // decides about the line end.
    device.written.clear();
    console.write_item(c.item);
    // No line end is expected inside the item, even when it is longer than a row: the console only
    // counts that wrap and leaves the device to make it.
    EXPECT_EQ(device.written, (c.line_end_first ? "\r\n" : "") + c.item);
    EXPECT_EQ(console.row(), c.row);
    EXPECT_EQ(console.column(), c.column);
  }
}

TEST(Console, MovingToColumnOneWritesACarriageReturnOnTheScreen) {
  RecordingDevice device(SCREEN, 10);
  Console console(device);
  console.write_line("first");
  console.write_item("12345678");
  device.written.clear();
  // The row passed here is the current one, so a carriage return alone is enough and the row must
  // not change.
  console.move_to_column_one(console.row());
  EXPECT_EQ(device.written, "\r");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
  // The whole row is free again: a full-width item needs no line end.
  console.write_item("abcdefghij");
  EXPECT_EQ(device.written, "\rabcdefghij");
}

TEST(Console, MovingToColumnOneWritesNothingWhenRedirected) {
  RecordingDevice device(REDIRECTED, 80);
  Console console(device);
  // A carriage return would end up as a stray byte in a file, so the move leaves both the output
  // and the column count as they are: the 3 columns used stay used.
  console.write_item("abc");
  console.move_to_column_one(console.row());
  EXPECT_EQ(device.written, "abc");
  // The columns count on since the last line end: 77 are left, not 80.
  console.write_item(std::string(77, 'x'));
  EXPECT_EQ(device.written, "abc" + std::string(77, 'x'));
  // 3 + 77 characters fill the 80 columns, so after this move the next text has to stand on a new
  // line, and exactly one line end may separate the two.
  console.move_to_column_one(console.row());
  console.write_item("y");
  EXPECT_EQ(device.written, "abc" + std::string(77, 'x') + "\r\ny");
}

// The position reported is where the next character will appear, not where the device's cursor
// rests: 10 characters on 10 columns give row 2, column 1, with no line end needed.
TEST(Console, ACharacterInTheLastColumnDefersTheWrap) {
  RecordingDevice device(SCREEN, 10);
  Console console(device);
  console.write_item("0123456789");
  // The next character would appear at column 1 of the next row.
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
  console.write_item("x");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 2);
  EXPECT_EQ(device.written.back(), 'x');
}

// After a full row the console already reports row 2, column 1. The line end completes that
// pending wrap instead of adding a row of its own, so the row stays 2; counting both would give 3
// and every later row would be off by one.
TEST(Console, ALineEndAfterTheLastColumnMovesOneRowOnly) {
  for (bool terminal : {SCREEN, REDIRECTED}) {
    SCOPED_TRACE(terminal ? "screen" : "redirected");
    RecordingDevice device(terminal, 80);
    Console console(device);
    const std::string full_row(80, 'x');
    console.write_line(full_row);
    EXPECT_EQ(device.written, full_row + "\r\n");
    EXPECT_EQ(console.row(), 2);
    EXPECT_EQ(console.column(), 1);
  }
}

// With the wrap still pending, a lone carriage return would go back to the start of the full row
// and the next text would overwrite it. A line feed is therefore required, in whatever mix with
// carriage returns.
TEST(Console, MovingToColumnOneAfterTheLastColumnLandsOnTheNextRow) {
  RecordingDevice device(SCREEN, 10);
  Console console(device);
  console.write_item("0123456789");
  console.move_to_column_one(console.row());
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
  console.write_item("ab");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 3);
  // Nothing but cursor movement came between the two texts.
  const std::string between = device.written.substr(10, device.written.size() - 12);
  EXPECT_EQ(between.find_first_not_of("\r\n"), std::string::npos) << between;
  EXPECT_NE(between.find('\n'), std::string::npos);
}

TEST(Console, TheBottomRowScrollsInsteadOfMovingOn) {
  RecordingDevice device(SCREEN, 10);
  Console console(device);
  // 30 line ends from row 1 would lead to row 31 if nothing held the count at the bottom row.
  for (int i = 0; i < 30; ++i) console.write_line_end();
  EXPECT_EQ(console.row(), Console::TEXT_ROWS);
  EXPECT_EQ(Console::TEXT_ROWS, 24);

  // A full row on the bottom row: the next character scrolls, the row stays.
  console.write_item("0123456789");
  EXPECT_EQ(console.row(), 24);
  console.write_item("abc");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 4);

  // A wrap inside one item on the bottom row.
  console.write_line_end();
  // 22 characters on 10 columns wrap twice and leave 2 on the last row, hence column 3.
  console.write_item("0123456789abcdefghijkl");
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 3);
}

TEST(Console, TheCursorStartsAtTheTopLeft) {
  RecordingDevice device(SCREEN, 80);
  Console console(device);
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
  console.write_item("");
  EXPECT_EQ(device.written, "");
}

// The cursor in the last column, before anything is written there, is
// still on its row: a move to column one stays on it.
TEST(Console, TheCursorInTheLastColumnIsStillOnItsRow) {
  // Nine characters on ten columns leave column 10 free, so no wrap is pending and the move needs
  // no line feed. One character more would turn this into the case where the move lands on the
  // next row.
  RecordingDevice device(SCREEN, 10);
  Console console(device);
  console.write_item("012345678");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 10);
  console.move_to_column_one(console.row());
  EXPECT_EQ(device.written, "012345678\r");
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

}  // namespace
}  // namespace vortalix
