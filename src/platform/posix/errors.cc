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

HostCondition condition_of_errno(int error) {
  switch (error) {
    case ENOENT: return HostCondition::no_such_entry;
    case ENOTDIR: return HostCondition::not_a_directory;
    case EISDIR: return HostCondition::is_a_directory;
    case EACCES: return HostCondition::permission_denied;
    case EPERM: return HostCondition::not_permitted;
    case EROFS: return HostCondition::read_only_file_system;
    case ETXTBSY: return HostCondition::text_file_busy;
    case EBUSY: return HostCondition::busy;
    case EAGAIN: return HostCondition::try_again;
    case ELOOP: return HostCondition::too_many_links;
    case ENAMETOOLONG: return HostCondition::name_too_long;
    case EMFILE: return HostCondition::too_many_open_files;
    case ENFILE: return HostCondition::too_many_open_files_in_system;
    case ENOSPC: return HostCondition::no_space;
    case EDQUOT: return HostCondition::quota_exceeded;
    case EFBIG: return HostCondition::file_too_large;
    case EIO: return HostCondition::io_error;
    case ENODEV: return HostCondition::no_such_device;
    case ENXIO: return HostCondition::no_such_device_or_address;
    case ENOMEDIUM: return HostCondition::no_medium;
    case EMEDIUMTYPE: return HostCondition::wrong_medium_type;
    case ETIMEDOUT: return HostCondition::timed_out;
    case ENOMEM: return HostCondition::out_of_memory;
    default: return HostCondition::none;
  }
}

}  // namespace vortalix
