// The percentage of the copy, redrawn in place on one console row.
#pragma once

#include <string>

namespace vortalix {

struct Run;

// floor(x * 100 * RECORD_LENGTH / 737280), worked out left to right in
// floating point; x is a piece number or the final quotient.
int progress_percentage(float x);

// The number item: a blank, the digits, a blank. "%" follows as an item of
// its own.
std::string percentage_item(int percentage);

// After pieces 2 to 29.
void show_progress(Run& run, int piece_number);
// After the last piece: always 100, then the line is ended.
void show_final_progress(Run& run);

}  // namespace vortalix
