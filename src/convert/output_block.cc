#include "convert/output_block.h"

#include <algorithm>
#include <cstring>

#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
#include "run/run.h"

namespace vortalix {

namespace {

constexpr std::byte END_OF_FILE_BYTE{0x1A};

// A device takes the bytes one at a time and never sees an end-of-file byte.
Transferred write_to_device(FileSystem& files, Handle handle, std::span<const std::byte> bytes) {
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

ErrorNumber block_failure(Run& run, OpenFile& raw_image, Fault fault) {
  if (fault == Fault::disk_full) {
    // Closed at once, so that the end of the run does not try the block
    // again; what it held is lost. Its close can add nothing to the report.
    std::optional<OpenFile> file = run.files.take(FileRole::raw_image);
    if (file && file->handle >= 0) static_cast<void>(run.platform.files.close(file->handle));
  } else {
    // Counts as written and is never tried again; a stop comes only once
    // the write has done its work.
    raw_image.block_fill = 0;
  }
  return transfer_failure_number(fault);
}

// What reaches the raw image is counted: the line on standard error tells
// how much of the disk a stopped run left in it.
Fault write_block_bytes(Run& run, OpenFile& raw_image) {
  FileSystem& files = run.platform.files;
  std::uint64_t& held = run.summary.raw_image_bytes;
  const std::span block(raw_image.buffer.get(), raw_image.block_fill);
  if (raw_image.character_device) {
    const Transferred sent = write_to_device(files, raw_image.handle, block);
    held += sent.count;
    return sent.fault;
  }
  if (!raw_image.cut) {
    raw_image.cut = true;
    held = 0;
    if (Fault cut = files.write(raw_image.handle, {}).fault; cut != Fault::none) return cut;
  }
  if (block.empty()) return Fault::none;
  Transferred sent = files.write(raw_image.handle, block);
  held += sent.count;
  if (sent.fault == Fault::none && sent.count < block.size()) return Fault::disk_full;
  return sent.fault;
}

}  // namespace

ErrorNumber write_out_block(Run& run, OpenFile& raw_image) {
  work_on(run, Subject::raw_image);
  // A device word has nothing of the host behind it to write to.
  if (raw_image.handle >= 0) {
    if (Fault fault = write_block_bytes(run, raw_image); fault != Fault::none)
      return block_failure(run, raw_image, fault);
  }
  raw_image.block_fill = 0;
  return error::none;
}

void append_to_raw_image(Run& run, std::span<const std::byte> bytes) {
  work_on(run, Subject::raw_image);
  while (!bytes.empty()) {
    OpenFile& raw_image = *run.files.find(FileRole::raw_image);
    if (raw_image.block_fill == raw_image.buffer_size) {
      if (ErrorNumber failed = write_out_block(run, raw_image); failed != error::none)
        raise_failure(run, failed);
    }
    const std::size_t room = raw_image.buffer_size - raw_image.block_fill;
    const std::size_t taken = std::min(room, bytes.size());
    std::memcpy(raw_image.buffer.get() + raw_image.block_fill, bytes.data(), taken);
    raw_image.block_fill += taken;
    bytes = bytes.subspan(taken);
  }
}

}  // namespace vortalix
