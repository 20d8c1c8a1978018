// The canonical form of a file name, in which names are compared, and the
// host path under which the file is looked up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/error_number.h"

namespace vortalix {

// The most characters that a typed name may bring into its normalised name.
inline constexpr std::size_t PATH_LIMIT = 129;

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// A character that no DOS name may hold: a control character (the tab
// included), or one of " + , : ; < = > [ ] |. ("*" and "?" are refused in
// the file name only; a drive's colon is the rules' own.)
bool is_refused_in_names(char c);

// What the rules need of the host a name is taken on.
struct NameHost {
  NamingRules rules;
  char current_drive = 0;  // 0 on a host without drives
  // The current directory of a drive (the only one where there are no
  // drives), as the host spells it; empty when it cannot be read. Asked only
  // for a name that does not start at a root.
  std::function<std::string(char drive)> current_directory;
};

// A host directory spelt without separators at its end, but for its root.
void drop_trailing_separators(std::string& directory, const NamingRules& rules);

// A ".." taken from a host directory: its parent, by the name. This is
// lexical; the current directory the host reports holds no symbolic links,
// so its lexical parent is its real one. False at the root.
bool climb(std::string& directory, const NamingRules& rules);

// A host without drives, whose names use "/", in the given working
// directory.
NameHost host_without_drives(std::string working_directory);

struct NormalisedName {
  // The absolute host path with the host's separator between components:
  // the directory it starts from as the host spells it (a drive's
  // "X:" first where the host has drives), then the typed components
  // upper-cased.
  std::string name;
  // The same file for the file system: the directory it starts from (after
  // any ".." that climbed out of the typed part, which levels_up counts for
  // a name relative to the working directory), then the typed components
  // as the user spelt them (case kept), shaped to 8.3, after "." and ".."
  // are resolved.
  HostPath path;
  friend bool operator==(const NormalisedName&, const NormalisedName&) = default;
};

struct NameOutcome {
  ErrorNumber error = error::none;  // none when the name is accepted
  NormalisedName normalised;
  // Where in the typed name the characters stand that the 8.3 shaping
  // dropped (the rest of a component after its extension's three
  // characters), in order; only of the components that the name keeps
  // after "." and ".." are resolved.
  std::vector<std::size_t> dropped;
  bool too_long = false;  // refused only for its length
};

// Reserved device names are the caller's to catch first. Errors:
// device_unavailable for a drive on a host without drives, or a relative
// name whose drive's current directory cannot be read (a drive that does not
// exist); bad_file_name for a name the rules refuse. On an error, normalised
// is left empty.
NameOutcome normalise_name(std::string_view typed, const NameHost& host);

}  // namespace vortalix
