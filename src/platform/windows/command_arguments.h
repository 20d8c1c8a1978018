// The command line as the tool's arguments, on this host.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

// The arguments after the program's name, split from the UTF-16 command
// line and held as UTF-8 for the whole run, as they were given: the run
// itself puts their joined tail in DOS form, short names included.
class CommandArguments {
 public:
  CommandArguments();
  [[nodiscard]] std::span<const char* const> arguments() const { return pointers_; }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

}  // namespace vortalix
