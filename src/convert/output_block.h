// The raw image is written through a block of its own.
#pragma once

#include <cstddef>
#include <span>

#include "run/failure_state.h"

namespace vortalix {

struct Run;
struct OpenFile;

inline constexpr std::size_t OUTPUT_BLOCK_SIZE = 512;

// Appends the bytes to the raw image unchanged; a full block is written out
// before another byte is added.
void append_to_raw_image(Run& run, std::span<const std::byte> bytes);

// Writes out what the block holds, cutting the file to zero length first if
// nothing has been written yet. Returns the failure instead of raising it,
// since the end of the run writes the block out too. After a full disk the
// raw image has been taken out of the run's files and closed.
[[nodiscard]] StepFailure write_out_block(Run& run, OpenFile& raw_image);

// The conversion's last step before the close: the block written out, then
// the raw image, where it is a file, written out to its disk, so that the
// completion lines come only once the disk holds it. A failure is raised.
void write_out_raw_image(Run& run);

}  // namespace vortalix
