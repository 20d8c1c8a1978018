/*
 * Fills the DSK image's buffer with one record, by position check, seek, read and zero fill, so
 * that a short read leaves no bytes of an earlier record.
 */
#include "convert/record_read.h"

#include <cstring>
#include <limits>

#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
#include "run/run.h"

namespace vortalix {

void read_record(Run& run, std::uint32_t record_number) {
  note_subject(run, Subject::input);
  OpenFile& image = *run.files.find(FileRole::dsk_image);
  // Widened before the multiplication, so that a position past 32 bits is seen by the check below;
  // with 512-byte records, record 3 starts at 1024.
  const std::uint64_t position =
      (std::uint64_t{record_number} - 1) * static_cast<std::uint64_t>(image.buffer_size);
  if (record_number < 1 || position > std::numeric_limits<std::uint32_t>::max())
    raise_failure(run, error::bad_record_number);

  FileSystem& files = run.platform.files;
  std::size_t got = 0;
  if (image.handle >= 0) {
    if (!image.character_device && files.seek(image.handle, position) != Fault::none) {
      run.summary.note_dsk_image_seek_failed();
      raise_failure(run, error::bad_record_number);
    }
    Transferred read = files.read(image.handle, std::span(image.buffer.get(), image.buffer_size));
    if (read.fault != Fault::none)
      raise_failure(run, transfer_failure_number(read.fault), read.condition);
    got = read.count;
  }
  // With a negative handle nothing was read, and the whole buffer is zeroed.
  std::memset(image.buffer.get() + got, 0, image.buffer_size - got);
}

}  // namespace vortalix
