// The command tail and the raw image's name derived from it, for any bytes
// on the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ascii_case.h"
#include "convert/output_name.h"
#include "driver/command_tail.h"
#include "fuzz_check.h"

namespace {

using namespace vortalix;
using vortalix::fuzzing::is_lower;
using vortalix::fuzzing::upper;

// The directory part ends after the last separator or drive colon.
std::size_t file_part_start(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

void check_output_name(std::string_view tail) {
  const std::string output = output_name(tail);
  FUZZ_CHECK(output == base_name(tail) + ".720");
  FUZZ_CHECK(output.size() >= 4 && output.ends_with(".720"));

  // The directory part is kept as it is.
  const std::size_t start = file_part_start(tail);
  FUZZ_CHECK(output.compare(0, start, tail, 0, start) == 0);

  // The file part is cut before its last "." and then to eight characters;
  // earlier dots stay.
  const std::string_view file = tail.substr(start);
  const std::string_view base = std::string_view(output).substr(start, output.size() - 4 - start);
  const std::size_t last_dot = file.rfind('.');
  const std::size_t kept = last_dot == std::string_view::npos ? file.size() : last_dot;
  FUZZ_CHECK(base.size() <= 8);
  FUZZ_CHECK(base.size() == (kept < 8 ? kept : 8));
  FUZZ_CHECK(file.substr(0, base.size()) == base);
  // No separator or colon comes into the file part.
  FUZZ_CHECK(base.find_first_of("\\/:") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string command_line(reinterpret_cast<const char*>(data), size);
  const CommandTail tail = read_command_tail(command_line);

  // Leading blanks skipped, nothing from the first CR or NUL on, a-z upper.
  FUZZ_CHECK(tail.text.find_first_of(std::string_view("\r\0", 2)) == std::string::npos);
  FUZZ_CHECK(tail.text.empty() || tail.text.front() != ' ');
  for (char c : tail.text) FUZZ_CHECK(!is_lower(c));

  // The typed spelling is the same characters, case kept, taken from the
  // command line right after its leading blanks.
  FUZZ_CHECK(tail.typed.size() == tail.text.size());
  FUZZ_CHECK(upper(tail.typed) == tail.text);
  const std::size_t blanks = command_line.find_first_not_of(' ');
  FUZZ_CHECK(blanks != std::string::npos || tail.text.empty());
  if (blanks != std::string::npos)
    FUZZ_CHECK(command_line.compare(blanks, tail.typed.size(), tail.typed) == 0);
  // It stops only at a CR or NUL, or at the end.
  const std::size_t end =
      (blanks == std::string::npos ? command_line.size() : blanks) + tail.typed.size();
  FUZZ_CHECK(end == command_line.size() || command_line[end] == '\r' || command_line[end] == '\0');

  // Reading it again, as the conversion does, gives the same tail.
  const CommandTail again = read_command_tail(command_line);
  FUZZ_CHECK(again.text == tail.text && again.typed == tail.typed);
  FUZZ_CHECK(read_command_tail(tail.text + "\r").text == tail.text);

  check_output_name(tail.text);
  check_output_name(tail.typed);
  // The raw image is named from the typed spelling; upper-cased, that name
  // is the one derived from the tail.
  FUZZ_CHECK(upper(output_name(tail.typed)) == output_name(tail.text));
  for (char c : output_name(tail.text)) FUZZ_CHECK(!is_lower(c));
  return 0;
}
