#include "convert/file_close.h"

#include "convert/output_block.h"
#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
#include "run/run.h"

namespace vortalix {

StepFailure close_file(Run& run, FileRole role) {
  OpenFile* file = run.files.find(role);
  if (file == nullptr) return {};
  note_subject(run, role == FileRole::raw_image ? Subject::raw_image : Subject::input);
  StepFailure failed;
  // Only bytes are written out, with the cut where it has not come yet: a
  // raw image that was given none (its open did not get as far as its
  // block, or the run ended before the first piece) keeps what it held.
  if (role == FileRole::raw_image && file->buffer && file->block_fill > 0)
    failed = write_out_block(run, *file);
  // A full disk has closed the raw image already.
  std::optional<OpenFile> closing = run.files.take(role);
  if (!closing || closing->handle < 0) return failed;
  const Outcome closed = run.platform.files.close(closing->handle);
  if (failed.number == error::none && closed.fault != Fault::none)
    failed = {transfer_failure_number(closed.fault), closed.condition};
  return failed;
}

void close_all_files(Run& run) {
  for (FileRole role : OpenFiles::CLOSING_ORDER)
    if (StepFailure failed = close_file(run, role); failed.number != error::none)
      raise_failure(run, failed);
}

}  // namespace vortalix
