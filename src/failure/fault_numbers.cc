/*
 * Translates host faults into error numbers, one function for each kind of operation. Each first
 * lets a shared table settle the conditions that mean the same everywhere; error::none from it
 * sends the fault on to the operation's own cases and default. Every fault therefore gets an error
 * number, even Fault::none, so success has to be ruled out before calling.
 */
#include "failure/fault_numbers.h"

namespace vortalix {

namespace {

// Disk and device conditions, and a stop, mean the same whatever the
// operation; error::none for a fault that is neither.
ErrorNumber condition_number(Fault fault) {
  // Access denied is left to the callers because its number varies: a path/file access error for
  // an open, but an unavailable device for a serial port.
  switch (fault) {
    case Fault::sharing_violation: return error::permission_denied;
    case Fault::write_protected: return error::permission_denied;
    case Fault::no_such_unit: return error::device_unavailable;
    case Fault::out_of_paper: return error::out_of_paper;
    case Fault::write_fault: return error::device_fault;
    case Fault::drive_not_ready: return error::disk_not_ready;
    case Fault::unknown_medium: return error::disk_media_error;
    case Fault::device_not_ready: return error::device_timeout;
    case Fault::device_condition: return error::device_io_error;
    case Fault::stop_requested: return error::stop_requested;
    default: return error::none;
  }
}

}  // namespace

ErrorNumber open_failure_number(FileRole role, Fault fault) {
  if (ErrorNumber condition = condition_number(fault); condition != error::none) return condition;
  switch (fault) {
    case Fault::not_found: return error::file_not_found;
    case Fault::path_not_found: return error::path_not_found;
    case Fault::access_denied: return error::path_file_access_error;
    case Fault::no_room: return error::too_many_files;
    case Fault::bad_name: return error::bad_file_name;
    default: break;
  }
  // Any other failure means something different at each open.
  switch (role) {
    // Fault::other, for example, is a missing file for the existence check, an access error for
    // the DSK image and too many files for the raw image.
    case FileRole::existence_check: return error::file_not_found;
    case FileRole::dsk_image: return error::path_file_access_error;
    case FileRole::raw_image: return error::too_many_files;
  }
  return error::device_io_error;
}

ErrorNumber create_failure_number(Fault fault) {
  if (ErrorNumber condition = condition_number(fault); condition != error::none) return condition;
  if (fault == Fault::access_denied) return error::path_file_access_error;
  if (fault == Fault::bad_name) return error::bad_file_name;
  // This takes in a missing path as well, which an open would report as path_not_found.
  return error::too_many_files;
}

ErrorNumber serial_port_failure_number(Fault fault) {
  if (ErrorNumber condition = condition_number(fault); condition != error::none) return condition;
  return error::device_unavailable;
}

ErrorNumber transfer_failure_number(Fault fault) {
  // The shared table does not know a full disk, so without this test it would end as the access
  // error below.
  if (fault == Fault::disk_full) return error::disk_full;
  if (ErrorNumber condition = condition_number(fault); condition != error::none) return condition;
  return error::path_file_access_error;
}

}  // namespace vortalix
