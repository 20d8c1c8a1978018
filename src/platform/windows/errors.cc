/*
 * Maps Win32 error codes to the tool's faults through one table, searched from the top; several
 * codes may share a fault.
 */
#include "platform/windows/errors.h"

#include <array>

#include "platform/windows/api.h"

namespace vortalix {

namespace {

struct ErrorMeaning {
  DWORD error;
  Fault fault;
};

// The count has to match the list: too small does not compile, too large leaves zeroed entries at
// the end that would match error 0. A code listed twice would take its first meaning. A caller may
// refine the answer: WindowsFileSystem::create() reports disk_full as no_room.
constexpr std::array<ErrorMeaning, 35> MEANINGS{{
    {ERROR_FILE_NOT_FOUND, Fault::not_found},
    {ERROR_PATH_NOT_FOUND, Fault::path_not_found},
    {ERROR_BAD_NETPATH, Fault::path_not_found},
    {ERROR_BAD_NET_NAME, Fault::path_not_found},
    {ERROR_DIRECTORY, Fault::path_not_found},
    {ERROR_INVALID_NAME, Fault::bad_name},
    {ERROR_BAD_PATHNAME, Fault::bad_name},
    {ERROR_FILENAME_EXCED_RANGE, Fault::bad_name},
    {ERROR_NO_UNICODE_TRANSLATION, Fault::bad_name},
    {ERROR_ACCESS_DENIED, Fault::access_denied},
    {ERROR_SHARING_VIOLATION, Fault::sharing_violation},
    {ERROR_LOCK_VIOLATION, Fault::sharing_violation},
    // DOS's "too many open files", and a directory that takes no more entries.
    {ERROR_TOO_MANY_OPEN_FILES, Fault::no_room},
    {ERROR_CANNOT_MAKE, Fault::no_room},
    {ERROR_DISK_FULL, Fault::disk_full},
    {ERROR_HANDLE_DISK_FULL, Fault::disk_full},
    {ERROR_WRITE_PROTECT, Fault::write_protected},
    {ERROR_INVALID_DRIVE, Fault::no_such_unit},
    {ERROR_BAD_UNIT, Fault::no_such_unit},
    {ERROR_DEV_NOT_EXIST, Fault::no_such_unit},
    {ERROR_NOT_READY, Fault::drive_not_ready},
    {ERROR_NO_MEDIA_IN_DRIVE, Fault::drive_not_ready},
    {ERROR_CRC, Fault::unknown_medium},
    {ERROR_SEEK, Fault::unknown_medium},
    {ERROR_NOT_DOS_DISK, Fault::unknown_medium},
    {ERROR_SECTOR_NOT_FOUND, Fault::unknown_medium},
    {ERROR_WRONG_DISK, Fault::unknown_medium},
    {ERROR_UNRECOGNIZED_MEDIA, Fault::unknown_medium},
    {ERROR_OUT_OF_PAPER, Fault::out_of_paper},
    {ERROR_WRITE_FAULT, Fault::write_fault},
    {ERROR_SEM_TIMEOUT, Fault::device_not_ready},
    {ERROR_DEVICE_NOT_CONNECTED, Fault::device_not_ready},
    {ERROR_READ_FAULT, Fault::device_condition},
    {ERROR_GEN_FAILURE, Fault::device_condition},
    {ERROR_IO_DEVICE, Fault::device_condition},
}};

}  // namespace

// Meant for the code of a call that failed: 0, Win32's success, is not in the table and comes out
// as Fault::other, not Fault::none.
Fault fault_of_win32_error(unsigned long error) {
  for (const ErrorMeaning& meaning : MEANINGS)
    if (meaning.error == error) return meaning.fault;
  return Fault::other;
}

}  // namespace vortalix
