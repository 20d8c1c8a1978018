// The entries that the walk of the typed tail found, each under the name it
// put into the tail for the rules. The opens reach these entries through
// this table, by their own names, and never ask the host again for a name
// the walk put in: a FAT volume answers an 8.3 name with a short name of its
// own, which need not be the entry the walk found.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

struct WalkedName {
  HostPath directory;
  // As the rules read it: a DOS name as typed, or the entry's alias.
  std::string put_in;
  // As spelt on the disk.
  std::string entry;
  // Found by an alias (the tool's, or a short name of the host's own) or
  // replaced by one, rather than by the entry's own name.
  bool through_alias = false;
};

using WalkedNames = std::vector<WalkedName>;

}  // namespace vortalix
