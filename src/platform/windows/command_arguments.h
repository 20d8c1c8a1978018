// The command line as the tool's arguments, on this host.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

// The arguments after the program's name, split from the UTF-16 command
// line and held as UTF-8 for the whole run. An argument that names an
// existing file or directory comes in its short 8.3 form where the file
// system keeps one, as Windows hands names to DOS programs.
class CommandArguments {
 public:
  CommandArguments();
  [[nodiscard]] std::span<const char* const> arguments() const { return pointers_; }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

// The short form of an existing file's name; the name as given otherwise.
[[nodiscard]] std::wstring short_form(const std::wstring& name);

// The short form with each component that is its own short form spelt as
// typed, so that a name like "game.dsk" keeps its case (and its output is
// created as typed) where the file system answers "GAME.DSK".
[[nodiscard]] std::wstring with_typed_spelling(const std::wstring& typed,
                                               const std::wstring& shortened);

}  // namespace vortalix
