// What a refused read, write or close becomes.
#pragma once

#include "failure/error_number.h"
#include "failure/failure_dispatch.h"
#include "platform/platform.h"

namespace vortalix {

inline ErrorNumber transfer_failure_number(Fault fault) {
  if (fault == Fault::disk_full) return error::disk_full;
  if (ErrorNumber device = device_condition_number(fault); device != error::none)
    return device;
  return error::path_file_access_error;
}

}  // namespace vortalix
