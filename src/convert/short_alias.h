// Short aliases: the 8.3 names that let the DOS name rules reach an entry
// whose own name they would refuse or change ("Downloads" is DOWNLO~1,
// "Monkey Island (1990).dsk" MONKEY~1.DSK), as DOS programs met long names.
// A pure rule of a directory's entry names; the host only lists them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vortalix {

// A name that the rules take as it stands: 1 to 8 bytes, then optionally a
// "." and 1 to 3 bytes, with no second "." and none of the characters that
// the rules refuse, "*", "?" and the separators included. A blank is a byte
// like any other; so is a byte beyond ASCII.
bool is_dos_name(std::string_view name);

// The most digits of an alias's number: "~" and seven digits fill the eight
// bytes of a name part.
inline constexpr int ALIAS_NUMBER_DIGITS_LIMIT = 7;

// The alias of each entry of one directory, given in any order (each name
// once), at the same position: "" for an entry that is a DOS name and
// needs none, or for one that no number is left for.
//
// An entry's alias is made from its name: blanks and leading dots dropped,
// then every dot but the last one left, which starts the extension; each
// refused character, "*", "?", "\", each control character and each
// character beyond ASCII (a whole UTF-8 sequence, or a byte that is not
// valid UTF-8) becomes "_"; a to z are upper-cased. The base (before the
// last dot) is cut to 6 bytes, "_" when nothing is left; the extension to 3.
// The alias is the base, "~", a number N and "." plus the extension if there
// is one; for a number of two digits the base is cut to 5 bytes, for three
// to 4, and so on.
//
// Numbering: the entries that need an alias are taken in the byte order of
// their names. Each takes the lowest number of its group (the entries with
// the same base and extension) above the ones its group has given, passing
// over every number whose alias equals, ignoring case, the name of any
// entry of the directory or an alias given already. So the numbers depend
// on the directory's whole listing: an entry added that sorts earlier can
// renumber the others.
std::vector<std::string> aliases_of(std::span<const std::string> entries);

// The alias of one entry of the directory, the same as aliases_of gives it,
// worked out only among the entries that can change it: "" for a DOS name
// and for one no number is left for.
std::string alias_of(std::span<const std::string> entries, std::string_view entry);

// The position of the entry whose alias the name is, ignoring case; none
// when no entry has it.
std::optional<std::size_t> entry_of_alias(std::span<const std::string> entries,
                                          std::string_view alias);

}  // namespace vortalix
