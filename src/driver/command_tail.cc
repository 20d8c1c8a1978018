#include "driver/command_tail.h"

namespace vortalix {

CommandTail read_command_tail(std::string_view command_line) {
  // Only the blank is skipped: a leading tab belongs to the tail.
  std::size_t start = command_line.find_first_not_of(' ');
  if (start == std::string_view::npos) start = command_line.size();
  std::string_view rest = command_line.substr(start);
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));

  CommandTail tail;
  tail.typed.assign(rest);
  tail.text.assign(rest);
  for (char& c : tail.text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return tail;
}

}  // namespace vortalix
