#include "convert/output_block.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "convert/io_failure.h"
#include "driver/run.h"
#include "failure/failure_dispatch.h"

namespace vortalix {

namespace {

constexpr std::byte END_OF_FILE_BYTE{0x1A};

// A device takes the bytes one at a time and never sees an end-of-file byte.
Transferred write_to_device(FileSystem& files, Handle handle,
                            std::span<const std::byte> bytes) {
  Transferred total;
  for (std::byte b : bytes) {
    if (b == END_OF_FILE_BYTE) continue;
    Transferred one = files.write(handle, std::span(&b, 1));
    if (one.fault != Fault::none) return {one.fault, total.count};
    if (one.count != 1) return {Fault::disk_full, total.count};
    ++total.count;
  }
  return total;
}

[[noreturn]] void fail_write(Run& run, OpenFile& raw_image, Fault fault) {
  if (fault == Fault::disk_full) {
    // Closed at once, so that the end of the run does not try the block
    // again; what it held is lost.
    std::optional<OpenFile> file = run.files.take(FileRole::raw_image);
    if (file && file->handle >= 0) static_cast<void>(run.platform.files.close(file->handle));
  } else {
    raw_image.block_fill = 0;  // counts as written, never tried again
  }
  raise_failure(run, transfer_failure_number(fault));
}

}  // namespace

void write_out_block(Run& run, OpenFile& raw_image) {
  FileSystem& files = run.platform.files;
  if (raw_image.handle < 0) {
    raw_image.block_fill = 0;
    return;
  }
  if (raw_image.character_device) {
    Transferred sent = write_to_device(
        files, raw_image.handle, std::span(raw_image.buffer.get(), raw_image.block_fill));
    if (sent.fault != Fault::none) fail_write(run, raw_image, sent.fault);
    raw_image.block_fill = 0;
    return;
  }
  if (!raw_image.cut) {
    raw_image.cut = true;
    Transferred cut = files.write(raw_image.handle, {});
    if (cut.fault != Fault::none) fail_write(run, raw_image, cut.fault);
  }
  if (raw_image.block_fill == 0) return;
  const std::size_t wanted = raw_image.block_fill;
  Transferred sent = files.write(raw_image.handle, std::span(raw_image.buffer.get(), wanted));
  if (sent.fault == Fault::none && sent.count < wanted) sent.fault = Fault::disk_full;
  if (sent.fault != Fault::none) fail_write(run, raw_image, sent.fault);
  raw_image.block_fill = 0;
}

void append_to_raw_image(Run& run, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    OpenFile& raw_image = *run.files.find(FileRole::raw_image);
    if (raw_image.block_fill == raw_image.buffer_size) write_out_block(run, raw_image);
    const std::size_t room = raw_image.buffer_size - raw_image.block_fill;
    const std::size_t taken = std::min(room, bytes.size());
    std::memcpy(raw_image.buffer.get() + raw_image.block_fill, bytes.data(), taken);
    raw_image.block_fill += taken;
    bytes = bytes.subspan(taken);
  }
}

void read_record(Run& run, std::uint32_t record_number) {
  OpenFile& image = *run.files.find(FileRole::dsk_image);
  const std::uint64_t position =
      (std::uint64_t{record_number} - 1) * static_cast<std::uint64_t>(image.buffer_size);
  if (record_number < 1 || position > std::numeric_limits<std::uint32_t>::max())
    raise_failure(run, error::bad_record_number);

  FileSystem& files = run.platform.files;
  std::size_t got = 0;
  if (image.handle >= 0) {
    if (!image.character_device && files.seek(image.handle, position) != Fault::none)
      raise_failure(run, error::bad_record_number);
    Transferred read =
        files.read(image.handle, std::span(image.buffer.get(), image.buffer_size));
    if (read.fault != Fault::none) raise_failure(run, transfer_failure_number(read.fault));
    got = read.count;
  }
  std::memset(image.buffer.get() + got, 0, image.buffer_size - got);
}

}  // namespace vortalix
