#include "platform/console.h"

#include <algorithm>

namespace vortalix {

namespace {
constexpr std::string_view LINE_END = "\r\n";
constexpr int STANDARD_WIDTH = 80;
}  // namespace

Console::Console(ConsoleDevice& device) : device_(device), on_screen_(device.output_is_terminal()) {
  width_ = on_screen_ ? device.width() : STANDARD_WIDTH;
  if (width_ < 1) width_ = STANDARD_WIDTH;
}

void Console::advance_row() {
  // A line end or wrap on the bottom row scrolls the text area instead.
  row_ = std::min(row_ + 1, TEXT_ROWS);
}

void Console::write_item(std::string_view text) {
  if (text.empty()) return;
  const int columns_left = width_ - column_ + 1;
  if (static_cast<int>(text.size()) > columns_left && column_ != 1) write_line_end();
  device_.write(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (column_ > width_) {
      advance_row();
      column_ = 1;
    }
    ++column_;
  }
}

void Console::write_line_end() {
  device_.write(LINE_END);
  advance_row();
  column_ = 1;
}

void Console::write_line(std::string_view text) {
  write_item(text);
  write_line_end();
}

int Console::row() const { return column_ > width_ ? std::min(row_ + 1, TEXT_ROWS) : row_; }

void Console::move_to_column_one(int target_row) {
  // Redirected output counts its columns since its last line end; a cursor
  // move neither writes into it nor changes that count.
  if (!on_screen_) return;
  const bool deferred_wrap = column_ > width_;
  device_.write("\r");
  if (deferred_wrap && target_row != row_) {
    device_.write("\n");
    advance_row();
  }
  column_ = 1;
}

}  // namespace vortalix
