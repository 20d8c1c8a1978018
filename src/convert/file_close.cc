#include "convert/file_close.h"

#include "convert/io_failure.h"
#include "convert/output_block.h"
#include "driver/run.h"
#include "failure/failure_dispatch.h"

namespace vortalix {

void close_all_files(Run& run) {
  for (FileRole role : OpenFiles::CLOSING_ORDER) {
    OpenFile* file = run.files.find(role);
    if (file == nullptr) continue;
    // A raw image whose open did not get as far as its block was never
    // written to and keeps what it held.
    if (role == FileRole::raw_image && file->buffer) write_out_block(run, *file);
    std::optional<OpenFile> closing = run.files.take(role);
    if (!closing || closing->handle < 0) continue;
    if (Fault fault = run.platform.files.close(closing->handle); fault != Fault::none)
      raise_failure(run, transfer_failure_number(fault));
  }
}

}  // namespace vortalix
