// errno values as the faults the run reports.
#include "platform/posix/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vortalix {
namespace {

// One row of either table below; name is there for the failure message, as errno numbers differ
// between systems.
struct Case {
  int error;
  const char* name;
  Fault fault;
};

// Errors from opening a file. Several errno values may share one fault, as EACCES, EPERM and
// EISDIR do. A value without a fault of its own becomes Fault::other, and so does 0, so the
// mapping has an answer even when no error was set.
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
  for (const Case& c : cases) EXPECT_EQ(fault_of_open_errno(c.error), c.fault) << c.name;
}

// The same errno can mean another fault here than on an open: ENOSPC is disk_full instead of
// no_room, EIO is write_fault instead of device_condition, and EFBIG has a fault of its own. The
// fallback differs as well, so ENOENT and ETIMEDOUT, which an open tells apart, both end as
// access_denied. Others, such as EROFS and EAGAIN, must agree in both tables.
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

}  // namespace
}  // namespace vortalix
