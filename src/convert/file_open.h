// Opening the conversion's files: the existence check and the DSK image read
// in records here, the raw image in convert/raw_image_open.h, and the steps
// that the opens share. A failure is raised, never returned.
#pragma once

#include <string_view>

#include "convert/file_name.h"
#include "run/failure_state.h"
#include "run/open_files.h"

namespace vortalix {

struct Run;

inline constexpr std::size_t CHECK_BUFFER_SIZE = 512;

// The existence check or the DSK image; the name is the one the user typed,
// and the file lands in the run's table.
void open_file(Run& run, FileRole role, std::string_view typed_name);

struct OutputName {
  // What the rules read: the raw image's name made from the tail.
  std::string_view tail;
  // Where the image was read through an alias, the raw image's file name
  // made from the image's own entry: it stands in for the file name of the
  // tail, is not put through the rules, and is looked up only as itself.
  std::string_view file_name_of_entry;
};

// The steps every open shares.

// A stop signal that came while an open was under way ends the run as soon
// as it returns; the handle it gave, not in the run's files yet, is closed
// first.
void end_if_stopped(Run& run, Handle handle = -1);
// A handle that has not reached the run's files yet is closed before the
// failure is raised: nothing is left open that no one would close. What its
// close says adds nothing to the failure.
[[noreturn]] void refuse_handle(Run& run, Handle handle, StepFailure failure);
// A device word opens that device instead of a file.
void open_device(Run& run, FileRole role, DeviceWord word);
// The name through the rules, or the failure they give.
[[nodiscard]] NormalisedName normalised_or_refused(Run& run, std::string_view typed_name);
// The file into the run's table, its buffer taken, a character device
// switched to raw mode unless it is the keyboard.
void add_opened_file(Run& run, OpenFile file, bool keyboard = false);

}  // namespace vortalix
