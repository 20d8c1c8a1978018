// The console as the tool writes to it: items of text that never start in
// the middle of a line they do not fit into, line ends, and a cursor whose
// row and column the console keeps itself. On the screen the cursor can be
// sent back to column 1; in redirected output cursor moves write nothing.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace vortalix {

class Console {
 public:
  // The screen's text area: every row but the last of a 25-row screen.
  static constexpr int TEXT_ROWS = 24;

  explicit Console(ConsoleDevice& device);

  bool on_screen() const { return on_screen_; }
  int width() const { return width_; }

  // One item: when it does not fit into the columns left and the cursor is
  // not at column 1, a line end comes first.
  void write_item(std::string_view text);
  void write_line_end();
  // The text as one item, then a line end; an empty text is a line end alone.
  void write_line(std::string_view text);

  // The row on which the next character would appear.
  int row() const;
  int column() const { return column_ > width_ ? 1 : column_; }
  // Moves to column 1 of the given row (the current one or the next) without
  // writing anything that shows.
  void move_to_column_one(int row);

 private:
  void advance_row();

  ConsoleDevice& device_;
  bool on_screen_;
  int width_;
  int row_ = 1;
  // May be width_ + 1: a character in the last column leaves the cursor
  // behind it until the next character wraps to the next row.
  int column_ = 1;
};

}  // namespace vortalix
