// Whether a descriptor is a terminal that a person types on.
#pragma once

namespace vortalix {

// The controlling terminal, a virtual console or any pseudo-terminal; not a
// serial line, which is a device like any other.
bool is_typed_on_terminal(int fd);

}  // namespace vortalix
