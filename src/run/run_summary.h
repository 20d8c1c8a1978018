// What a run did with its names and files, for the one line it writes on
// standard error at its end (driver/stderr_lines.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vortalix {

// Which file the step under way works on: the name rules and the DSK
// image's steps are the input's, the output open and the writes the raw
// image's.
enum class Subject : std::uint8_t { input, raw_image };

// Why the output open refused the raw image; the line on standard error
// words each.
enum class RawImageRefusal : std::uint8_t {
  none,
  same_name,         // its normalised name is the DSK image's own
  same_entry,        // the DSK image's entry, in another case
  alias_of_another,  // reached only as another entry's alias (75)
  same_file,         // the DSK image by identity: a hard or symbolic link
  same_bytes,        // the DSK image's size and first record: the image itself or a copy
  locked,            // another run holds it (70)
};

struct RunSummary {
  // The tail as typed: leading blanks skipped, ended before a CR or NUL.
  std::string typed_tail;
  // The input with every component found spelt as on the disk.
  std::string host_name;
  // The tail that the rules read, aliases in.
  std::string read_as;
  bool through_alias = false;
  // The directory part (up to the last separator, or a drive) of the typed
  // tail, and of the input as the host spells it: the raw image's.
  std::string typed_directory;
  std::string host_directory;
  // The raw image's file name: as on the disk when the output open found
  // an entry (the one it would have replaced, when it refused it), else as
  // made.
  std::string raw_file_name;
  bool raw_image_opened = false;
  RawImageRefusal raw_image_refusal = RawImageRefusal::none;
  // The bytes written to the raw image since its cut.
  std::uint64_t raw_image_bytes = 0;
  // What the step that failed first was working on.
  Subject subject = Subject::input;
  // The walk stopped at a component that is not a DOS name and names nothing.
  bool missing_long_name = false;
  // The raw image was cut, or a device was sent its bytes: a failure from
  // then on tells what it holds. A device's count is of the bytes sent.
  bool raw_image_changed = false;
  bool raw_image_is_device = false;
  bool raw_image_flush_failed = false;
  // The DSK image's size, where it is a regular file.
  std::optional<std::uint64_t> dsk_image_size;

  // A conversion that completed ends with status 1, and the lines that say
  // why, where it was not of a whole DSK image from all that was typed.
  bool conversion_completed = false;
  // What of the typed tail the name rules dropped, as typed, a run of
  // adjacent bytes each (driver/dropped_text.h).
  std::vector<std::string> dropped_text;
  // The name rules refused a name only for its length.
  bool name_too_long = false;
  // The DSK image, no regular file, could not be positioned: a pipe.
  bool dsk_image_is_pipe = false;
  // The DSK image is a terminal that a person types on.
  bool dsk_image_is_keyboard = false;
  // The run printed the usage line: no name was given.
  bool usage_shown = false;
};

}  // namespace vortalix
