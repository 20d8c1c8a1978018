// The long-name walk: the command tail with its long names replaced by their
// aliases before the reading rules take it. Each component that names an
// existing entry but is not a DOS name as it stands is replaced by the
// entry's alias, as DOS programs met long names.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vortalix {

struct Run;

struct TailWithAliases {
  // The tail for the reading rules.
  std::string text;
  // For each byte of text, where it stands in the typed tail; NOT_TYPED for
  // a byte of an alias that the walk put in.
  std::vector<std::size_t> typed_at;
  static constexpr std::size_t NOT_TYPED = static_cast<std::size_t>(-1);
  // The entry of the file name, where the file name reached it through an
  // alias (or a short name of the host's own): the raw image is named after
  // it. Empty where the file name found its entry by its own name, or
  // nothing.
  std::string image_entry;
  // The walk stopped at a component that is not a DOS name and names
  // nothing.
  bool missing_long_name = false;
};

// Walks the typed tail (leading blanks skipped, ended before a CR or NUL)
// component by component from the left, for as long as each component
// names an existing entry: "." and ".." by the name, as the rules take
// them; a DOS name kept as typed; any other name replaced by its entry's
// alias. From the first component that names nothing, or one that is never
// aliased (with "*" or "?", a control character, a colon as its second
// character, a device word, or in a directory that cannot be listed),
// everything is kept as typed, and the rules meet it as before. On a host
// with drives a drive letter is no component, and a UNC or "\\?\" name is
// taken as typed. Each entry found is kept in the run's walked names, for
// the opens.
TailWithAliases walk_long_names(Run& run, std::string_view typed);

// Positions in the form's text, taken back to the typed tail; a byte that
// the user did not type (of an alias put in) is left out.
std::vector<std::size_t> typed_positions(const TailWithAliases& form,
                                         std::span<const std::size_t> positions);
// The raw image's file name that a run makes for an image named by its own
// entry name alone, in the image's folder (as the batch command runs the
// tool): the DOS name read as typed, or the name made from the entry where
// the walk puts in the entry's alias.
std::string raw_image_name_of_entry(std::string_view entry);

}  // namespace vortalix
