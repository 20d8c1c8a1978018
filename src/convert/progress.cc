#include "convert/progress.h"

#include <cmath>

#include "run/run.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {
// Equal to the raw image's size, but held in double precision of its own.
constexpr double PERCENT_DIVISOR = 737280.0;

void redraw(Run& run, int percentage) {
  Console& console = run.console;
  console.move_to_column_one(console.row());
  console.write_item(percentage_item(percentage));
  console.write_item("%");
}
}  // namespace

int progress_percentage(float x) {
  const float scaled = x * 100.0f * RECORD_LENGTH;
  return static_cast<int>(std::floor(scaled / PERCENT_DIVISOR));
}

std::string percentage_item(int percentage) {
  std::string item = " ";
  item += std::to_string(percentage);
  item += ' ';
  return item;
}

void show_progress(Run& run, int piece_number) {
  redraw(run, progress_percentage(static_cast<float>(piece_number)));
}

void show_final_progress(Run& run) {
  // From the sizes, not from the number of the last piece, which would say
  // 101.
  constexpr float FINAL_QUOTIENT = DSK_IMAGE_SIZE / RECORD_LENGTH;
  redraw(run, progress_percentage(FINAL_QUOTIENT));
  run.console.write_line_end();
}

}  // namespace vortalix
