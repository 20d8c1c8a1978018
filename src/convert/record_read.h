// The DSK image is read record by record into its record buffer.
#pragma once

#include <cstdint>

namespace vortalix {

struct Run;

// Reads record n (from 1) into the DSK image's record buffer; what lies past
// the end of the file reads as zero bytes.
void read_record(Run& run, std::uint32_t record_number);

}  // namespace vortalix
