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
    if (one.fault != Fault::none) return {one.fault, total.count, one.condition};
    if (one.count != 1) return {Fault::disk_full, total.count};
    ++total.count;
  }
  return total;
}

StepFailure block_failure(Run& run, OpenFile& raw_image, Outcome outcome) {
  if (outcome.fault == Fault::disk_full) {
    // Closed at once, so that the end of the run does not try the block
    // again; what it held is lost. Its close can add nothing to the report.
    std::optional<OpenFile> file = run.files.take(FileRole::raw_image);
    if (file && file->handle >= 0) static_cast<void>(run.platform.files.close(file->handle));
  } else {
    // Counts as written and is never tried again; a stop comes only once
    // the write has done its work.
    raw_image.block_fill = 0;
  }
  return {transfer_failure_number(outcome.fault), outcome.condition};
}

// What reaches the raw image is counted: the line on standard error tells
// how much of the disk a stopped run left in it.
Outcome write_block_bytes(Run& run, OpenFile& raw_image) {
  FileSystem& files = run.platform.files;
  RunSummary& summary = run.summary;
  const std::span block(raw_image.buffer.get(), raw_image.block_fill);
  if (raw_image.character_device) {
    if (block.empty()) return Fault::none;
    summary.note_device_written_to();
    const Transferred sent = write_to_device(files, raw_image.handle, block);
    summary.note_bytes_written(sent.count);
    return {sent.fault, sent.condition};
  }
  // Cut only now, with the first block ready: a failure before it, or of
  // the cut itself, leaves an existing raw image as it was, and the line on
  // standard error says nothing of what it holds.
  if (!raw_image.cut) {
    if (Transferred cut = files.write(raw_image.handle, {}); cut.fault != Fault::none)
      return {cut.fault, cut.condition};
    raw_image.cut = true;
    summary.note_raw_image_cut();
  }
  if (block.empty()) return Fault::none;
  Transferred sent = files.write(raw_image.handle, block);
  summary.note_bytes_written(sent.count);
  if (sent.fault == Fault::none && sent.count < block.size()) return Fault::disk_full;
  return {sent.fault, sent.condition};
}

}  // namespace

StepFailure write_out_block(Run& run, OpenFile& raw_image) {
  note_subject(run, Subject::raw_image);
  // A device word has nothing of the host behind it to write to.
  if (raw_image.handle >= 0) {
    if (Outcome outcome = write_block_bytes(run, raw_image); outcome.fault != Fault::none)
      return block_failure(run, raw_image, outcome);
  }
  raw_image.block_fill = 0;
  return {};
}

void write_out_raw_image(Run& run) {
  OpenFile* raw_image = run.files.find(FileRole::raw_image);
  if (raw_image == nullptr) return;
  if (StepFailure failed = write_out_block(run, *raw_image); failed.number != error::none)
    raise_failure(run, failed);
  if (raw_image->handle < 0 || raw_image->character_device) return;
  const Outcome flushed = run.platform.files.flush(raw_image->handle);
  if (flushed.fault == Fault::none) return;
  run.summary.note_flush_failed();
  raise_failure(run, transfer_failure_number(flushed.fault), flushed.condition);
}

void append_to_raw_image(Run& run, std::span<const std::byte> bytes) {
  note_subject(run, Subject::raw_image);
  while (!bytes.empty()) {
    OpenFile& raw_image = *run.files.find(FileRole::raw_image);
    if (raw_image.block_fill == raw_image.buffer_size) {
      if (StepFailure failed = write_out_block(run, raw_image); failed.number != error::none)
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
