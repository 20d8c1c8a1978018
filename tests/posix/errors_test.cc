// errno values as the faults the run reports.
#include "platform/posix/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "in_process/fake_host.h"

namespace vortalix::testing {
namespace {

// A row of the two tables below, which run the same way: error goes into the function under test,
// fault is what must come back, and name is printed beside a mismatch, because the number alone
// would not tell a reader which errno was meant.
struct Case {
  int error;
  const char* name;
  Fault fault;
};

// The last rows pin down the fallback: an errno without a meaning of its own gives Fault::other,
// and so does 0. The function therefore never reports success for these values, and a caller must
// know that the open failed before asking it.
TEST(PosixErrors, EachOpenErrorMeansItsFault) {
  const Case cases[] = {
      {ENOENT, "ENOENT", Fault::not_found},
      {ENOTDIR, "ENOTDIR", Fault::path_not_found},
      {EACCES, "EACCES", Fault::access_denied},
      {EPERM, "EPERM", Fault::access_denied},
      {EISDIR, "EISDIR", Fault::access_denied},
      {EROFS, "EROFS", Fault::write_protected},
      {ETXTBSY, "ETXTBSY", Fault::sharing_violation},
      {EAGAIN, "EAGAIN", Fault::sharing_violation},
      {EBUSY, "EBUSY", Fault::sharing_violation},
      {ENXIO, "ENXIO", Fault::no_such_unit},
      {ENODEV, "ENODEV", Fault::no_such_unit},
      {ENOMEDIUM, "ENOMEDIUM", Fault::drive_not_ready},
      {EMEDIUMTYPE, "EMEDIUMTYPE", Fault::unknown_medium},
      {ETIMEDOUT, "ETIMEDOUT", Fault::device_not_ready},
      {EIO, "EIO", Fault::device_condition},
      {ENOSPC, "ENOSPC", Fault::no_room},
      {EDQUOT, "EDQUOT", Fault::no_room},
      // Everything else.
      {ENAMETOOLONG, "ENAMETOOLONG", Fault::other},
      {ELOOP, "ELOOP", Fault::other},
      {EMFILE, "EMFILE", Fault::other},
      {ENFILE, "ENFILE", Fault::other},
      {EINVAL, "EINVAL", Fault::other},
      {EFBIG, "EFBIG", Fault::other},
      {0, "0", Fault::other},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(fault_of_open_errno(c.error), c.fault) << c.name;
}

// The same errno can mean another fault once the file is open, so the two tables cannot be merged.
// ENOSPC is no_room at an open but disk_full here, EIO is device_condition there and write_fault
// here, and ETIMEDOUT goes from device_not_ready to the fallback, access_denied.
TEST(PosixErrors, EachTransferErrorMeansItsFault) {
  const Case cases[] = {
      {ENOSPC, "ENOSPC", Fault::disk_full},
      {EDQUOT, "EDQUOT", Fault::disk_full},
      {EFBIG, "EFBIG", Fault::disk_full},
      {EIO, "EIO", Fault::write_fault},
      {EROFS, "EROFS", Fault::write_protected},
      {EAGAIN, "EAGAIN", Fault::sharing_violation},
      {ENOMEDIUM, "ENOMEDIUM", Fault::drive_not_ready},
      {ENXIO, "ENXIO", Fault::no_such_unit},
      {ENODEV, "ENODEV", Fault::no_such_unit},
      // Everything else is a denial.
      {EBADF, "EBADF", Fault::access_denied},
      {EACCES, "EACCES", Fault::access_denied},
      {EPERM, "EPERM", Fault::access_denied},
      {EINVAL, "EINVAL", Fault::access_denied},
      {ENOENT, "ENOENT", Fault::access_denied},
      {ETIMEDOUT, "ETIMEDOUT", Fault::access_denied},
      {0, "0", Fault::access_denied},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of_transfer_errno(c.error), c.fault) << c.name;
}

// Each errno the tool names, met at the existence check, as the user sees
// the line: the number the fault gives, then the host's words for it.
TEST(PosixErrors, EachHostErrorIsToldInTheHostsOwnWords) {
  // The line field holds only what follows the file name; the check in the loop puts the program
  // and file names before it and the newline after it.
  struct LineCase {
    int error;
    const char* name;
    std::string line;
  } const cases[] = {
      {ENOENT, "ENOENT", "file not found (error 53: no such file or directory)"},
      {ENOTDIR, "ENOTDIR", "path not found (error 76: not a directory)"},
      {EISDIR, "EISDIR", "path/file access error (error 75: is a directory)"},
      {EACCES, "EACCES", "path/file access error (error 75: permission denied)"},
      {EPERM, "EPERM", "path/file access error (error 75: operation not permitted)"},
      {EROFS, "EROFS", "permission denied (error 70: read-only file system)"},
      {ETXTBSY, "ETXTBSY", "permission denied (error 70: the file is a running program)"},
      {EBUSY, "EBUSY", "permission denied (error 70: device or resource busy)"},
      {EAGAIN, "EAGAIN", "permission denied (error 70: resource temporarily unavailable)"},
      {ELOOP, "ELOOP", "file not found (error 53: too many levels of symbolic links)"},
      {ENAMETOOLONG, "ENAMETOOLONG", "file not found (error 53: file name too long)"},
      {EMFILE, "EMFILE", "file not found (error 53: too many open files)"},
      {ENFILE, "ENFILE", "file not found (error 53: too many open files in the system)"},
      {ENOSPC, "ENOSPC", "too many files (error 67: no space left on device)"},
      {EDQUOT, "EDQUOT", "too many files (error 67: disk quota exceeded)"},
      {EFBIG, "EFBIG", "file not found (error 53: file too large)"},
      {EIO, "EIO", "device I/O error (error 57: input/output error)"},
      {ENODEV, "ENODEV", "device unavailable (error 68: no such device)"},
      {ENXIO, "ENXIO", "device unavailable (error 68: no such device or address)"},
      {ENOMEDIUM, "ENOMEDIUM", "disk not ready (error 71: no medium in the drive)"},
      {EMEDIUMTYPE, "EMEDIUMTYPE", "disk-media error (error 72: wrong medium type)"},
      {ETIMEDOUT, "ETIMEDOUT", "device timeout (error 24: timed out)"},
      {ENOMEM, "ENOMEM", "file not found (error 53: out of memory)"},
      // One the tool does not name: the number alone.
      {EXDEV, "EXDEV", "file not found (error 53)"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each row, so that neither the planned failure nor the collected error text of
    // one row reaches the next.
    FakeHost host;
    // The image is in place, so even a "file not found" line has to come from the failure planned
    // below.
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    // Both values are needed. ELOOP and EMFILE share Fault::other and so the number 53, and only
    // the condition tells "too many levels of symbolic links" from "too many open files". EXDEV
    // has no words, which leaves "(error 53)".
    host.files.fail(Operation::open, 1, fault_of_open_errno(c.error), condition_of_errno(c.error));
    host.run("GAME.DSK");
    // The whole error text is compared, so a second message or a missing newline fails as well.
    EXPECT_EQ(host.console.errors, "vortalix: GAME.DSK: " + c.line + "\n");
  }
}

}  // namespace
}  // namespace vortalix::testing
