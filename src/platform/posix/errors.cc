/*
 * Two stateless switches turn the errno of a failed call into a Fault, and one number may differ
 * between them: ENOSPC is no_room on an open but disk_full on a transfer.
 */
#include "platform/posix/errors.h"

#include <cerrno>

namespace vortalix {

Fault fault_of_open_errno(int error) {
  switch (error) {
    case ENOENT: return Fault::not_found;
    case ENOTDIR: return Fault::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR: return Fault::access_denied;
    case EROFS: return Fault::write_protected;
    case ETXTBSY:
    case EAGAIN:
    case EBUSY: return Fault::sharing_violation;
    // Also a FIFO without a reader, when opened write-only with O_NONBLOCK.
    case ENXIO:
    case ENODEV: return Fault::no_such_unit;
    case ENOMEDIUM: return Fault::drive_not_ready;
    case EMEDIUMTYPE: return Fault::unknown_medium;
    case ETIMEDOUT: return Fault::device_not_ready;
    case EIO: return Fault::device_condition;
    case ENOSPC:
    case EDQUOT: return Fault::no_room;
    default: return Fault::other;
  }
}

Fault fault_of_transfer_errno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Fault::disk_full;
    // Fits writes only: PosixFileSystem::read turns its own EIO into device_condition before
    // asking here.
    case EIO: return Fault::write_fault;
    case EROFS: return Fault::write_protected;
    case EAGAIN: return Fault::sharing_violation;
    case ENOMEDIUM: return Fault::drive_not_ready;
    case ENXIO:
    case ENODEV: return Fault::no_such_unit;
    // An empty write to a pipe ends here, as its lseek fails with ESPIPE.
    default: return Fault::access_denied;
  }
}

}  // namespace vortalix
