// The command tail: what follows the program's name on the command line.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vortalix {

struct CommandTail {
  // Leading blanks skipped, ended before the first CR or NUL, a-z upper-cased.
  std::string text;
  // The same characters as the user typed them; names are looked up and
  // created under this spelling, and compared in the upper-cased one.
  std::string typed;
};

// The arguments joined by one blank each, ended by a carriage return: the
// command line that they stand for.
std::string command_line_of(std::span<const char* const> arguments);

CommandTail read_command_tail(std::string_view command_line);

}  // namespace vortalix
