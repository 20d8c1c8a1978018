// The canonical form of a file name, in which names are compared, and the
// host path under which the file is looked up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "failure/error_number.h"
#include "platform/platform.h"

namespace vortalix {

// The most characters that a typed name may bring into its normalised name.
inline constexpr std::size_t PATH_LIMIT = 129;

struct NormalisedName {
  // The absolute host path with "/" between components: the directory it
  // starts from as the host spells it, then the typed components upper-cased.
  std::string name;
  // The same file for the file system: the directory it starts from (after
  // any ".." that climbed out of the typed part), then the typed components
  // as the user spelt them (case kept), shaped to 8.3, after "." and ".."
  // are resolved.
  HostPath path;
  friend bool operator==(const NormalisedName&, const NormalisedName&) = default;
};

struct NameOutcome {
  ErrorNumber error = error::none;  // none when the name is accepted
  NormalisedName normalised;
};

// current_directory is the working directory as the host spells it, empty
// when it cannot be read. Reserved device names are the caller's to catch
// first. Errors: device_unavailable for a drive ("C:...") or a relative name
// without a readable working directory; bad_file_name for a name the rules
// refuse. On an error, normalised is left empty.
NameOutcome normalise_name(std::string_view typed,
                           std::string_view current_directory);

}  // namespace vortalix
