/*
 * Translates Win32 error codes through one constant table that gives each listed code both a fault
 * and a host condition. The full lookup searches the table from the top, and the shorter one
 * returns only its fault, so the two can't disagree. Nothing here reads the thread's last error:
 * callers fetch the code themselves and pass it in.
 */
#include "platform/windows/errors.h"

#include <array>

#include "platform/windows/api.h"

namespace vortalix {

namespace {

// One row: several codes may share a fault while their conditions keep them apart, as with a bad
// network path and a bad network name.
struct ErrorMeaning {
  DWORD error;
  Fault fault;
  HostCondition condition;
};

// The count must follow the rows. One too many rows does not compile, but one too few leaves a
// zeroed row at the end, which would match error 0.
constexpr std::array<ErrorMeaning, 37> MEANINGS{{
    {ERROR_FILE_NOT_FOUND, Fault::not_found, HostCondition::no_such_entry},
    {ERROR_PATH_NOT_FOUND, Fault::path_not_found, HostCondition::no_such_entry},
    {ERROR_BAD_NETPATH, Fault::path_not_found, HostCondition::no_network_path},
    {ERROR_BAD_NET_NAME, Fault::path_not_found, HostCondition::no_network_name},
    {ERROR_DIRECTORY, Fault::path_not_found, HostCondition::not_a_folder},
    {ERROR_INVALID_NAME, Fault::bad_name, HostCondition::invalid_name},
    {ERROR_BAD_PATHNAME, Fault::bad_name, HostCondition::invalid_name},
    {ERROR_FILENAME_EXCED_RANGE, Fault::bad_name, HostCondition::name_too_long},
    {ERROR_NO_UNICODE_TRANSLATION, Fault::bad_name, HostCondition::no_unicode_form},
    {ERROR_ACCESS_DENIED, Fault::access_denied, HostCondition::permission_denied},
    {ERROR_SHARING_VIOLATION, Fault::sharing_violation, HostCondition::sharing_violation},
    {ERROR_LOCK_VIOLATION, Fault::sharing_violation, HostCondition::lock_violation},
    // DOS's "too many open files", and a directory that takes no more entries.
    {ERROR_TOO_MANY_OPEN_FILES, Fault::no_room, HostCondition::too_many_open_files},
    {ERROR_CANNOT_MAKE, Fault::no_room, HostCondition::cannot_make},
    {ERROR_DISK_FULL, Fault::disk_full, HostCondition::no_space},
    {ERROR_HANDLE_DISK_FULL, Fault::disk_full, HostCondition::no_space},
    {ERROR_WRITE_PROTECT, Fault::write_protected, HostCondition::write_protected},
    {ERROR_INVALID_DRIVE, Fault::no_such_unit, HostCondition::invalid_drive},
    {ERROR_BAD_UNIT, Fault::no_such_unit, HostCondition::no_such_device},
    {ERROR_DEV_NOT_EXIST, Fault::no_such_unit, HostCondition::no_such_device},
    {ERROR_NOT_READY, Fault::drive_not_ready, HostCondition::not_ready},
    {ERROR_NO_MEDIA_IN_DRIVE, Fault::drive_not_ready, HostCondition::no_medium},
    {ERROR_CRC, Fault::unknown_medium, HostCondition::data_error},
    {ERROR_SEEK, Fault::unknown_medium, HostCondition::seek_error},
    {ERROR_NOT_DOS_DISK, Fault::unknown_medium, HostCondition::wrong_medium_type},
    {ERROR_SECTOR_NOT_FOUND, Fault::unknown_medium, HostCondition::sector_not_found},
    {ERROR_WRONG_DISK, Fault::unknown_medium, HostCondition::wrong_medium_type},
    {ERROR_UNRECOGNIZED_MEDIA, Fault::unknown_medium, HostCondition::wrong_medium_type},
    {ERROR_OUT_OF_PAPER, Fault::out_of_paper, HostCondition::out_of_paper},
    {ERROR_WRITE_FAULT, Fault::write_fault, HostCondition::write_fault},
    {ERROR_SEM_TIMEOUT, Fault::device_not_ready, HostCondition::timed_out},
    {ERROR_DEVICE_NOT_CONNECTED, Fault::device_not_ready, HostCondition::not_connected},
    {ERROR_READ_FAULT, Fault::device_condition, HostCondition::read_fault},
    {ERROR_GEN_FAILURE, Fault::device_condition, HostCondition::general_failure},
    {ERROR_IO_DEVICE, Fault::device_condition, HostCondition::io_error},
    {ERROR_NOT_ENOUGH_MEMORY, Fault::other, HostCondition::out_of_memory},
    {ERROR_OUTOFMEMORY, Fault::other, HostCondition::out_of_memory},
}};

}  // namespace

Fault fault_of_win32_error(unsigned long error) { return outcome_of_win32_error(error).fault; }

Outcome outcome_of_win32_error(unsigned long error) {
  // The first match wins, so a code listed twice would use only its upper row.
  for (const ErrorMeaning& meaning : MEANINGS)
    if (meaning.error == error) return {meaning.fault, meaning.condition};
  // A bare fault becomes an Outcome with no condition. Error 0 is not in the table and ends here
  // too, so a success passed in by mistake still reads as a fault.
  return Fault::other;
}

}  // namespace vortalix
