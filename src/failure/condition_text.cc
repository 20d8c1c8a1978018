/*
 * Turns an error number into English text in two forms: a view into a constant table, and a
 * lower-cased copy in the caller's buffer. The copy starts from the view, so both share one
 * wording and one default. Neither takes heap memory, so a run that has used it up can still say
 * why it failed.
 */
#include "failure/condition_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/ascii.h"

namespace vortalix {

namespace {
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 24> CONDITIONS{{
    {error::out_of_memory, "Out of memory"},
    {error::out_of_string_space, "Out of string space"},
    {error::device_timeout, "Device timeout"},
    {error::device_fault, "Device fault"},
    {error::out_of_paper, "Out of paper"},
    {error::bad_file_name_or_number, "Bad file name or number"},
    {error::file_not_found, "File not found"},
    {error::bad_file_mode, "Bad file mode"},
    {error::file_already_open, "File already open"},
    {error::device_io_error, "Device I/O error"},
    {error::disk_full, "Disk full"},
    {error::bad_record_number, "Bad record number"},
    {error::bad_file_name, "Bad file name"},
    {error::too_many_files, "Too many files"},
    {error::device_unavailable, "Device unavailable"},
    {error::permission_denied, "Permission denied"},
    {error::disk_not_ready, "Disk not ready"},
    {error::disk_media_error, "Disk-media error"},
    {error::path_file_access_error, "Path/File access error"},
    {error::path_not_found, "Path not found"},
    {error::out_of_stack_space, "Out of stack space"},
    {error::string_space_corrupt, "String space corrupt"},
    {error::far_heap_corrupt, "Far heap corrupt"},
    {error::file_table_corrupt, "File table corrupt"},
}};
}  // namespace

std::string_view condition_text(ErrorNumber number) {
  for (const auto& [known, text] : CONDITIONS)
    if (known == number) return text;
  return "Unprintable error";
}

// The text is cut off where the buffer ends and gets no terminating zero, so only the returned
// length tells where it stops; an empty buffer gives 0.
std::size_t reason_text(ErrorNumber number, std::span<char> into) {
  const std::string_view text = condition_text(number);
  std::size_t length = 0;
  std::size_t word_start = 0;
  while (word_start < text.size() && length < into.size()) {
    std::size_t word_end = text.find(' ', word_start);
    if (word_end == std::string_view::npos) word_end = text.size();
    const std::string_view word = text.substr(word_start, word_end - word_start);
    // Capitals means no letter a to z in the word, so the slash in "I/O" does no harm and it
    // stays, while "Path/File" becomes "path/file".
    const bool capitals =
        std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    for (const char c : word)
      if (length < into.size()) into[length++] = capitals ? c : ascii_lower(c);
    if (word_end < text.size() && length < into.size()) into[length++] = ' ';
    // After the last word this is one past the text's size, which ends the loop.
    word_start = word_end + 1;
  }
  return length;
}

}  // namespace vortalix
