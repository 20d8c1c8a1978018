// Finding the entry a name stands for, one component at a time: the entry
// spelt exactly so first, then the first entry equal to it ignoring ASCII
// case (in byte order), then the entry whose short alias it is. The host
// finds exact spellings (and, where its file system knows them, its own
// short names) without reading the directory; a directory is read only for
// a name it does not find so, and once per run.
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

ResolvedPath resolve_path(Run& run, const HostPath& path);

}  // namespace vortalix
