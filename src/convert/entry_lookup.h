// Finding the entry a name stands for, one component at a time: an entry
// that the walk of the typed tail found under that name first; then the
// entry spelt exactly so (or what the host itself matches: another case, a
// short name of its own); then the first entry equal to it ignoring ASCII
// case (in byte order); then the entry whose short alias it is. The host
// finds exact spellings without reading the directory; a directory is read
// only for a name it does not find so, or one with a "~" that may be a short
// name of the host's own, and once per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vortalix {

struct Run;

enum class FoundBy : std::uint8_t {
  nothing,
  name,   // the entry's own name, in this case or another
  alias,  // the entry's short alias, or a short name of the host's own
};

struct FoundEntry {
  FoundBy by = FoundBy::nothing;
  std::string name;  // as spelt on the disk; empty when nothing is found
};

FoundEntry look_up_entry(Run& run, const HostPath& directory, std::string_view name);

// The entry of the name itself: spelt exactly so, then ignoring case. An
// alias is never taken; a short name of the host's own that stands for
// another entry is found as that entry's alias.
FoundEntry look_up_own_name(Run& run, const HostPath& directory, std::string_view name);

// The alias of an entry of the directory: the short name the file system
// keeps for it when that is a DOS name, else the alias of the tool's own
// rule; empty when it has none (a DOS name needs none, and a directory
// that cannot be listed gives none).
std::string alias_of_entry(Run& run, const HostPath& directory, const std::string& entry);

struct ResolvedPath {
  // Each component spelt as the entry it names, from the first one that
  // names nothing on as given.
  HostPath path;
  // How the last component was found; nothing also for a path without
  // components.
  FoundBy last = FoundBy::nothing;
};

// With own_name_last, the last component is looked up by look_up_own_name.
ResolvedPath resolve_path(Run& run, const HostPath& path, bool own_name_last = false);

}  // namespace vortalix
