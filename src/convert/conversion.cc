/*
 * Copies a DSK image, less its header, into a raw image, one record at a time. The first record
 * loses the header, the whole records after it go out straight from the record buffer, and a
 * shorter last record supplies the rest. There are no error returns to check: a step that fails
 * ends the run.
 */
#include "convert/conversion.h"

#include <cstdint>
#include <cstring>

#include "convert/file_close.h"
#include "convert/file_open.h"
#include "convert/output_block.h"
#include "convert/progress.h"
#include "convert/raw_image_open.h"
#include "convert/record_read.h"
#include "failure/failure_dispatch.h"
#include "run/run.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {

struct PieceLayout {
  std::uint32_t whole_record_count;
  std::size_t record_length;
  std::size_t header_length;
  std::size_t first_piece_length;
  std::size_t last_piece_length;
};

// The pieces add up to the DSK image less its header. With 29 whole records, the loop in
// convert_image appends pieces 2 to 29, and record 30 holds the remainder of the division.
constexpr PieceLayout piece_layout() {
  const auto record = static_cast<std::uint32_t>(RECORD_LENGTH);
  const auto dsk = static_cast<std::uint32_t>(DSK_IMAGE_SIZE);
  const auto header = static_cast<std::uint32_t>(HEADER_LENGTH);
  return {dsk / record, record, header, record - header, dsk % record};
}

// Pieces 1 and 30 are copies cut out of the record buffer.
void append_copy(Run& run, std::size_t offset, std::size_t length) {
  note_subject(run, Subject::input);
  Block copy = run.platform.memory.allocate(length);
  // raise_failure must not return, since the copy below writes through the block.
  if (!copy) raise_failure(run, error::out_of_string_space);
  const OpenFile& image = *run.files.find(FileRole::dsk_image);
  std::memcpy(copy.get(), image.buffer.get() + offset, length);
  append_to_raw_image(run, std::span(copy.get(), length));
}

}  // namespace

void convert_image(Run& run, std::string_view input_name, const OutputName& output_name) {
  constexpr PieceLayout layout = piece_layout();

  // Both openings of the input come before the raw image is opened, so a failure in either leaves
  // the output untouched.
  open_file(run, FileRole::existence_check, input_name);
  close_all_files(run);
  open_file(run, FileRole::dsk_image, input_name);
  // A file of another size is no DSK image, most likely: the line on
  // standard error says what the raw image made of it holds.
  if (const OpenFile* image = run.files.find(FileRole::dsk_image); image && image->handle >= 0)
    run.summary.note_dsk_image_opened(run.platform.files.regular_file_size(image->handle));
  open_raw_image(run, output_name);

  read_record(run, 1);
  append_copy(run, layout.header_length, layout.first_piece_length);

  for (std::uint32_t n = 2; n <= layout.whole_record_count; ++n) {
    read_record(run, n);
    const OpenFile& image = *run.files.find(FileRole::dsk_image);
    append_to_raw_image(run, std::span(image.buffer.get(), layout.record_length));
    show_progress(run, static_cast<int>(n));
  }

  read_record(run, layout.whole_record_count + 1);
  append_copy(run, 0, layout.last_piece_length);
  show_final_progress(run);

  // The raw image is written out while its file is still open.
  write_out_raw_image(run);
  close_all_files(run);
}

}  // namespace vortalix
