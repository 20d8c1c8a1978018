// Opening the raw image: created when missing, refused whenever it could be
// the DSK image or another run's disk, so that a conversion never writes
// over its input or over another disk. A failure is raised, never returned.
#pragma once

#include "convert/file_open.h"

namespace vortalix {

struct Run;

// Lands in the run's table, open for writing and locked against another
// run; nothing of it is cut or written here.
void open_raw_image(Run& run, const OutputName& name);

}  // namespace vortalix
