// Opening the conversion's three files: the existence check, the DSK image
// read in records, and the raw image. A failure is raised, never returned.
#pragma once

#include <string_view>

#include "run/open_files.h"

namespace vortalix {

struct Run;

inline constexpr std::size_t CHECK_BUFFER_SIZE = 512;

// The name is the one the user typed; the file lands in the run's table.
void open_file(Run& run, FileRole role, std::string_view typed_name);

struct OutputName {
  // What the rules read: the raw image's name made from the tail.
  std::string_view tail;
  // Where the image was read through an alias, the raw image's file name
  // made from the image's own entry: it stands in for the file name of the
  // tail, is not put through the rules, and is looked up only as itself.
  std::string_view file_name_of_entry;
};

void open_output_file(Run& run, const OutputName& name);

}  // namespace vortalix
