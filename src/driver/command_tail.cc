/*
 * Joins the arguments into one CR-ended command line, and cuts a line back to its tail, kept both
 * as typed and upper-cased.
 */
#include "driver/command_tail.h"

#include "platform/ascii.h"

namespace vortalix {

std::string command_line_of(std::span<const char* const> arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  line += '\r';
  return line;
}

CommandTail read_command_tail(std::string_view command_line) {
  // Only the blank is skipped: a leading tab belongs to the tail.
  std::size_t start = command_line.find_first_not_of(' ');
  // Without this an empty or all-blank line would make substr throw; now its tail is empty.
  if (start == std::string_view::npos) start = command_line.size();
  std::string_view rest = command_line.substr(start);
  // The explicit length 2 keeps the NUL in the set.
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));

  CommandTail tail;
  tail.typed.assign(rest);
  tail.text.assign(rest);
  for (char& c : tail.text) c = ascii_upper(c);
  return tail;
}

}  // namespace vortalix
