// Win32 error codes as the faults the run reports.
#include "platform/windows/errors.h"

#include <gtest/gtest.h>

#include <string_view>

#include "failure/condition_text.h"

namespace vortalix {
namespace {

TEST(WindowsErrors, EachCodeMeansItsFault) {
  // The codes are Win32's documented numbers, written out.
  struct Case {
    unsigned long error;
    Fault fault;
  } const cases[] = {
      {2, Fault::not_found},            // ERROR_FILE_NOT_FOUND
      {3, Fault::path_not_found},       // ERROR_PATH_NOT_FOUND
      {4, Fault::no_room},              // ERROR_TOO_MANY_OPEN_FILES
      {5, Fault::access_denied},        // ERROR_ACCESS_DENIED
      {6, Fault::other},                // ERROR_INVALID_HANDLE
      {15, Fault::no_such_unit},        // ERROR_INVALID_DRIVE
      {19, Fault::write_protected},     // ERROR_WRITE_PROTECT
      {20, Fault::no_such_unit},        // ERROR_BAD_UNIT
      {21, Fault::drive_not_ready},     // ERROR_NOT_READY
      {23, Fault::unknown_medium},      // ERROR_CRC
      {27, Fault::unknown_medium},      // ERROR_SECTOR_NOT_FOUND
      {28, Fault::out_of_paper},        // ERROR_OUT_OF_PAPER
      {29, Fault::write_fault},         // ERROR_WRITE_FAULT
      {30, Fault::device_condition},    // ERROR_READ_FAULT
      {31, Fault::device_condition},    // ERROR_GEN_FAILURE
      {32, Fault::sharing_violation},   // ERROR_SHARING_VIOLATION
      {33, Fault::sharing_violation},   // ERROR_LOCK_VIOLATION
      {39, Fault::disk_full},           // ERROR_HANDLE_DISK_FULL
      {53, Fault::path_not_found},      // ERROR_BAD_NETPATH
      {82, Fault::no_room},             // ERROR_CANNOT_MAKE
      {87, Fault::other},               // ERROR_INVALID_PARAMETER
      {112, Fault::disk_full},          // ERROR_DISK_FULL
      {121, Fault::device_not_ready},   // ERROR_SEM_TIMEOUT
      {123, Fault::bad_name},           // ERROR_INVALID_NAME
      {161, Fault::bad_name},           // ERROR_BAD_PATHNAME
      {206, Fault::bad_name},           // ERROR_FILENAME_EXCED_RANGE
      {267, Fault::path_not_found},     // ERROR_DIRECTORY
      {1112, Fault::drive_not_ready},   // ERROR_NO_MEDIA_IN_DRIVE
      {1113, Fault::bad_name},          // ERROR_NO_UNICODE_TRANSLATION
      {1117, Fault::device_condition},  // ERROR_IO_DEVICE
      {1785, Fault::unknown_medium},    // ERROR_UNRECOGNIZED_MEDIA
      {0xFFFFFFFF, Fault::other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fault_of_win32_error(c.error), c.fault) << "error " << c.error;
}

// The host's own words after the number, in English whatever the system's
// language: never FormatMessage's text.
TEST(WindowsErrors, EachCodeIsToldInTheHostsOwnWords) {
  struct Case {
    unsigned long error;
    std::string_view words;
  } const cases[] = {
      {2, "no such file or directory"},               // ERROR_FILE_NOT_FOUND
      {3, "no such file or directory"},               // ERROR_PATH_NOT_FOUND
      {4, "too many open files"},                     // ERROR_TOO_MANY_OPEN_FILES
      {5, "permission denied"},                       // ERROR_ACCESS_DENIED
      {15, "no such drive"},                          // ERROR_INVALID_DRIVE
      {19, "the medium is write-protected"},          // ERROR_WRITE_PROTECT
      {21, "the device is not ready"},                // ERROR_NOT_READY
      {23, "data error (cyclic redundancy check)"},   // ERROR_CRC
      {32, "the file is in use by another program"},  // ERROR_SHARING_VIOLATION
      {33, "part of the file is locked"},             // ERROR_LOCK_VIOLATION
      {112, "no space left on device"},               // ERROR_DISK_FULL
      {123, "the name is not valid on this system"},  // ERROR_INVALID_NAME
      {206, "file name too long"},                    // ERROR_FILENAME_EXCED_RANGE
      {1113, "the name has no Unicode form"},         // ERROR_NO_UNICODE_TRANSLATION
      {1117, "input/output error"},                   // ERROR_IO_DEVICE
      {0xFFFFFFFF, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host_condition_text(outcome_of_win32_error(c.error).condition), c.words)
        << "error " << c.error;
}

}  // namespace
}  // namespace vortalix
