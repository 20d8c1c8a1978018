/*
 * Turns error numbers and host conditions into fixed English words. Error numbers are looked up in
 * a table and host conditions in a switch; both lookups return views of string literals, so they
 * take no heap memory and their results stay valid for the whole process. The running-text form is
 * derived from the table's text at each call and written into the caller's buffer, so the wording
 * is kept in one place. Nothing here changes shared state, and the functions can be called in any
 * order.
 */
#include "failure/condition_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/ascii.h"

namespace vortalix {

namespace {
// The size is written out and has to follow the list: an entry too many does not compile, while
// one too few leaves a value-initialised pair with an empty text at the end. The search stops at
// the first match, so a second entry for a number would never be found.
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

std::string_view host_condition_text(HostCondition condition) {
  // Without a default label, a compiler with switch warnings on can name an enumerator that was
  // left out.
  switch (condition) {
    case HostCondition::none: return {};
    case HostCondition::no_such_entry: return "no such file or directory";
    case HostCondition::not_a_directory: return "not a directory";
    case HostCondition::is_a_directory: return "is a directory";
    case HostCondition::permission_denied: return "permission denied";
    case HostCondition::not_permitted: return "operation not permitted";
    case HostCondition::marked_read_only: return "the file is marked read-only";
    case HostCondition::read_only_file_system: return "read-only file system";
    case HostCondition::write_protected: return "the medium is write-protected";
    case HostCondition::text_file_busy: return "the file is a running program";
    case HostCondition::busy: return "device or resource busy";
    case HostCondition::sharing_violation: return "the file is in use by another program";
    case HostCondition::lock_violation: return "part of the file is locked";
    case HostCondition::try_again: return "resource temporarily unavailable";
    case HostCondition::too_many_links: return "too many levels of symbolic links";
    case HostCondition::name_too_long: return "file name too long";
    case HostCondition::invalid_name: return "the name is not valid on this system";
    case HostCondition::no_unicode_form: return "the name has no Unicode form";
    case HostCondition::too_many_open_files: return "too many open files";
    case HostCondition::too_many_open_files_in_system: return "too many open files in the system";
    case HostCondition::no_space: return "no space left on device";
    case HostCondition::quota_exceeded: return "disk quota exceeded";
    case HostCondition::file_too_large: return "file too large";
    case HostCondition::io_error: return "input/output error";
    case HostCondition::no_such_device: return "no such device";
    case HostCondition::no_such_device_or_address: return "no such device or address";
    case HostCondition::no_medium: return "no medium in the drive";
    case HostCondition::wrong_medium_type: return "wrong medium type";
    case HostCondition::not_ready: return "the device is not ready";
    case HostCondition::timed_out: return "timed out";
    case HostCondition::data_error: return "data error (cyclic redundancy check)";
    case HostCondition::seek_error: return "the drive cannot find the place on the disk";
    case HostCondition::sector_not_found: return "sector not found";
    case HostCondition::write_fault: return "the device cannot be written";
    case HostCondition::read_fault: return "the device cannot be read";
    case HostCondition::general_failure: return "the device does not work";
    case HostCondition::out_of_paper: return "the printer is out of paper";
    case HostCondition::out_of_memory: return "out of memory";
    case HostCondition::no_network_path: return "network path not found";
    case HostCondition::no_network_name: return "network name not found";
    case HostCondition::cannot_make: return "the directory takes no more entries";
    case HostCondition::invalid_drive: return "no such drive";
    case HostCondition::not_connected: return "the device is not connected";
    // Reported along with the fault sharing_violation when another handle has the exclusive lock;
    // the condition of its own keeps the two causes apart in the message.
    case HostCondition::locked_by_another_program:
      return "another program holds a lock on the file";
    // Means the same as is_a_directory, in Windows' word. The host chooses by reporting another
    // condition, so no test for the host is needed here.
    case HostCondition::is_a_folder: return "is a folder";
    case HostCondition::not_a_folder: return "not a folder";
    case HostCondition::console_device: return "a device name: the console";
    case HostCondition::printer_port: return "a device name: a printer port";
  }
  // Reached only by a value outside the enumerators, which gets the same empty text as none.
  return {};
}

std::string_view condition_text(ErrorNumber number) {
  for (const auto& [known, text] : CONDITIONS)
    if (known == number) return text;
  // An unknown number still gets a text, so the fallback report needs no branch for it.
  return "Unprintable error";
}

// Copies the condition text word by word, choosing the case for each word as a whole. "Device I/O
// error" splits at 0 to 6, 7 to 10 and 11 to 16, and gives "device I/O error" with length 16.
std::size_t reason_text(ErrorNumber number, std::span<char> into) {
  const std::string_view text = condition_text(number);
  std::size_t length = 0;
  std::size_t word_start = 0;
  // A full buffer ends the loop as well: with room for 6 characters, "File not found" becomes
  // "file n". An empty buffer gives 0.
  while (word_start < text.size() && length < into.size()) {
    std::size_t word_end = text.find(' ', word_start);
    // The last word has no space behind it and runs to the end of the text.
    if (word_end == std::string_view::npos) word_end = text.size();
    const std::string_view word = text.substr(word_start, word_end - word_start);
    // Looks for the absence of small letters, not for capitals alone, because the slash in "I/O"
    // is neither.
    const bool capitals =
        std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    for (const char c : word)
      if (length < into.size()) into[length++] = capitals ? c : ascii_lower(c);
    if (word_end < text.size() && length < into.size()) into[length++] = ' ';
    // Skips the space. After the last word this is one past the text's size (17 for a text of 16),
    // which ends the loop.
    word_start = word_end + 1;
  }
  // No null character is added, so the caller must go by this length.
  return length;
}

}  // namespace vortalix
