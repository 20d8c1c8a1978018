#pragma once

namespace vortalix {

struct Run;

// Closes every open file, the raw image after its block is written out.
void close_all_files(Run& run);

}  // namespace vortalix
