// The conversion of a DSK image into the raw image of the same disk.
#pragma once

#include <string_view>

#include "convert/file_open.h"

namespace vortalix {

struct Run;

// Comes back only when every piece is written and every file is closed; a
// failure ends the run instead.
void convert_image(Run& run, std::string_view input_name, const OutputName& output_name);

}  // namespace vortalix
