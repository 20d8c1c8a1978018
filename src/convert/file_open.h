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

}  // namespace vortalix
