// What the host's faults become: every mapping from a Fault to an error
// number is here.
#pragma once

#include "platform/platform.h"
#include "run/error_number.h"
#include "run/open_files.h"

namespace vortalix {

// The open of a file in a role; the DSK image's fall-backs and the creation
// of a missing raw image are the open's business before a fault gets here.
ErrorNumber open_failure_number(FileRole role, Fault fault);

// The creation of a missing raw image (a missing DSK image is never
// created).
ErrorNumber create_failure_number(Fault fault);

ErrorNumber serial_port_failure_number(Fault fault);

// A refused read, write or close.
ErrorNumber transfer_failure_number(Fault fault);

}  // namespace vortalix
