// What a run did with its names and files, for the one line it writes on
// standard error at its end (driver/stderr_lines.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// The names that the line gives the run's files, once the long-name walk
// has put the tail in the form the rules read.
struct NamesInTheLine {
  // The directory part of the typed tail: the raw image's.
  std::string typed_directory;
  // The raw image's file name as made.
  std::string raw_file_name;
  // The walk stopped at a component that is not a DOS name and names nothing.
  bool missing_long_name = false;
};

struct RunSummary {
  // The tail as typed: leading blanks skipped, ended before a CR or NUL.
  std::string typed_tail;
  // The directory part (up to the last separator, or a drive) of the typed
  // tail: the raw image's.
  std::string typed_directory;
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

  // What the steps of a run note for the line, each where it happens.
  void note_usage_shown() { usage_shown = true; }
  // Before the long-name walk, which may fail already.
  void note_typed_tail(std::string typed) { typed_tail = std::move(typed); }
  void note_names(NamesInTheLine names) {
    typed_directory = std::move(names.typed_directory);
    raw_file_name = std::move(names.raw_file_name);
    missing_long_name = names.missing_long_name;
  }
  // The name rules took or refused a name.
  void note_name_read(bool too_long) { name_too_long = too_long; }
  void note_dsk_image_opened(std::optional<std::uint64_t> size) { dsk_image_size = size; }
  void note_dsk_image_is_keyboard(bool keyboard) { dsk_image_is_keyboard = keyboard; }
  // A record could not be positioned to: a pipe, where the DSK image is no
  // regular file.
  void note_dsk_image_seek_failed() { dsk_image_is_pipe = !dsk_image_size; }
  // The output open found the raw image's entry on the disk.
  void note_raw_image_entry(std::string entry) { raw_file_name = std::move(entry); }
  void note_raw_image_refused(RawImageRefusal why) { raw_image_refusal = why; }
  void note_raw_image_opened() { raw_image_opened = true; }
  void note_raw_image_cut() {
    raw_image_changed = true;
    raw_image_bytes = 0;
  }
  void note_device_written_to() {
    raw_image_changed = true;
    raw_image_is_device = true;
  }
  void note_bytes_written(std::uint64_t count) { raw_image_bytes += count; }
  void note_flush_failed() { raw_image_flush_failed = true; }
  void note_conversion_completed() { conversion_completed = true; }
  void note_dropped_text(std::vector<std::string> dropped) { dropped_text = std::move(dropped); }
};

}  // namespace vortalix
