#include "convert/short_alias.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "convert/file_name.h"
#include "platform/ascii.h"
#include "platform/utf8.h"

namespace vortalix {

namespace {

constexpr std::size_t BASE_LIMIT = 6;
constexpr std::size_t EXTENSION_LIMIT = 3;

// Refused in every component of a DOS name, the file name's wildcards and
// both separators included.
bool is_refused_in_dos_name(char c) {
  return is_refused_in_names(c) || c == '*' || c == '?' || c == '\\' || c == '/';
}

// The length of the UTF-8 sequence that starts text, or 1 for a byte that
// starts none: such a byte is a character of its own.
std::size_t character_length(std::string_view text) {
  const std::size_t length = utf8_sequence_length(text);
  return length == 0 ? 1 : length;
}

// An alias's base and extension, made from an entry's name without taking
// any memory: listings of many thousand entries are read this way.
struct AliasParts {
  std::array<char, BASE_LIMIT> base{};
  std::size_t base_length = 0;
  std::array<char, EXTENSION_LIMIT> extension{};
  std::size_t extension_length = 0;
};

// Appends the characters of a part of the name as an alias spells them, up
// to the limit. Blanks and dots are gone before the characters are told:
// a UTF-8 sequence is read from what is left.
template <std::size_t LIMIT>
void take_characters(std::string_view part, std::array<char, LIMIT>& into, std::size_t& length) {
  // Enough of what is left for LIMIT characters of four bytes each.
  std::array<char, LIMIT * 4> left{};
  std::size_t kept = 0;
  for (const char c : part) {
    if (kept == left.size()) break;
    if (c != ' ' && c != '.') left[kept++] = c;
  }
  std::string_view rest(left.data(), kept);
  while (!rest.empty() && length < LIMIT) {
    const char c = rest.front();
    if (static_cast<unsigned char>(c) >= 0x80) {
      into[length++] = '_';
      rest.remove_prefix(character_length(rest));
      continue;
    }
    into[length++] = is_refused_in_dos_name(c) || c == 0x7F ? '_' : ascii_upper(c);
    rest.remove_prefix(1);
  }
}

AliasParts alias_parts(std::string_view name) {
  // Blanks and leading dots go first; the last dot left starts the
  // extension, and the other dots go too.
  const std::size_t first = name.find_first_not_of(". ");
  const std::string_view kept = first == std::string_view::npos ? "" : name.substr(first);
  const std::size_t last_dot = kept.rfind('.');
  AliasParts parts;
  take_characters(kept.substr(0, last_dot), parts.base, parts.base_length);
  if (parts.base_length == 0) parts.base[parts.base_length++] = '_';
  if (last_dot != std::string_view::npos)
    take_characters(kept.substr(last_dot + 1), parts.extension, parts.extension_length);
  return parts;
}

std::string_view base_of(const AliasParts& parts) { return {parts.base.data(), parts.base_length}; }
std::string_view extension_of(const AliasParts& parts) {
  return {parts.extension.data(), parts.extension_length};
}

std::size_t digits_of(unsigned number) {
  std::size_t digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

std::string alias_with_number(const AliasParts& parts, unsigned number) {
  // The number never has more digits than the base has room for.
  const std::size_t base_length = BASE_LIMIT + 1 - digits_of(number);
  std::string alias(base_of(parts).substr(0, base_length));
  alias += '~';
  alias += std::to_string(number);
  if (parts.extension_length > 0) {
    alias += '.';
    alias += extension_of(parts);
  }
  return alias;
}

std::string upper_cased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

constexpr unsigned LAST_NUMBER = 9'999'999;
static_assert(ALIAS_NUMBER_DIGITS_LIMIT == 7);

// The directory's entries as the numbering sees them.
struct Directory {
  std::span<const std::string> entries;
  std::unordered_set<std::string> names_like_aliases;  // upper-cased, with a "~"
  std::size_t needing = 0;                             // entries that are no DOS name
};

Directory directory_of(std::span<const std::string> entries) {
  Directory directory;
  directory.entries = entries;
  for (const std::string& name : entries) {
    // Only a name with a "~" can be spelt like an alias; those are the names
    // that numbers are passed over for.
    if (name.find('~') != std::string::npos) directory.names_like_aliases.insert(upper_cased(name));
    if (!is_dos_name(name)) ++directory.needing;
  }
  return directory;
}

// An entry that needs an alias, with the parts of its alias.
struct Member {
  std::size_t entry;
  AliasParts parts;
};

// Numbers the given entries (those that need an alias) by the rule; their
// aliases, in the order given. Groups that are not among them cannot change
// these aliases when every group whose aliases could be spelt like theirs is
// among them (see members_with).
std::vector<std::string> numbered_aliases(const Directory& directory,
                                          const std::vector<Member>& members) {
  const std::span<const std::string> entries = directory.entries;
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[members[a].entry] < entries[members[b].entry];
  });
  std::unordered_set<std::string> taken = directory.names_like_aliases;
  taken.reserve(taken.size() + members.size());
  std::unordered_map<std::string, unsigned> next_of_group;
  std::vector<std::string> aliases(members.size());
  for (const std::size_t at : order) {
    const AliasParts& parts = members[at].parts;
    std::string group(base_of(parts));
    group += '.';
    group += extension_of(parts);
    unsigned& next = next_of_group.try_emplace(std::move(group), 1).first->second;
    for (; next <= LAST_NUMBER; ++next) {
      std::string alias = alias_with_number(parts, next);
      if (!taken.insert(alias).second) continue;  // spelt so already
      aliases[at] = std::move(alias);
      ++next;
      break;
    }
  }
  return aliases;
}

// How much of a base two groups share when an alias of one can be spelt
// like an alias of the other: the base is cut to 7 bytes less the digits of
// the number, and no number is larger than the entries that need an alias
// and the names spelt like aliases together.
std::size_t shared_base_length(const Directory& directory) {
  const auto largest = static_cast<unsigned>(
      std::min<std::size_t>(directory.needing + directory.names_like_aliases.size(), LAST_NUMBER));
  return BASE_LIMIT + 1 - digits_of(largest);
}

// The entries that need an alias, have the extension and whose base starts
// as given: with those of one group, every group that can meet its aliases.
std::vector<Member> members_with(const Directory& directory, std::string_view base_start,
                                 std::string_view extension) {
  std::vector<Member> members;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    const std::string& name = directory.entries[i];
    if (is_dos_name(name)) continue;
    const AliasParts parts = alias_parts(name);
    if (extension_of(parts) == extension && base_of(parts).starts_with(base_start))
      members.push_back({i, parts});
  }
  return members;
}

}  // namespace

bool is_dos_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t name_length = dot == std::string_view::npos ? name.size() : dot;
  if (name_length < 1 || name_length > 8) return false;
  if (dot != std::string_view::npos) {
    const std::size_t extension_length = name.size() - dot - 1;
    if (extension_length < 1 || extension_length > 3) return false;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
  }
  return std::none_of(name.begin(), name.end(), is_refused_in_dos_name);
}

std::vector<std::string> aliases_of(std::span<const std::string> entries) {
  const Directory directory = directory_of(entries);
  std::vector<Member> members;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!is_dos_name(entries[i])) members.push_back({i, alias_parts(entries[i])});
  const std::vector<std::string> numbered = numbered_aliases(directory, members);
  std::vector<std::string> aliases(entries.size());
  for (std::size_t i = 0; i < members.size(); ++i) aliases[members[i].entry] = numbered[i];
  return aliases;
}

std::string alias_of(std::span<const std::string> entries, std::string_view entry) {
  if (is_dos_name(entry)) return {};
  const Directory directory = directory_of(entries);
  const AliasParts parts = alias_parts(entry);
  const std::string_view base = base_of(parts);
  const std::vector<Member> members =
      members_with(directory, base.substr(0, shared_base_length(directory)), extension_of(parts));
  const std::vector<std::string> numbered = numbered_aliases(directory, members);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (entries[members[i].entry] == entry) return numbered[i];
  return {};
}

std::optional<std::size_t> entry_of_alias(std::span<const std::string> entries,
                                          std::string_view alias) {
  const std::size_t tilde = alias.find('~');
  if (tilde == std::string_view::npos || !is_dos_name(alias)) return std::nullopt;
  const std::string upper = upper_cased(alias);
  const std::size_t dot = upper.find('.');
  const std::string_view base = std::string_view(upper).substr(0, tilde);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(upper).substr(dot + 1);
  const Directory directory = directory_of(entries);
  // Every group that can give this alias starts its base so; so do the
  // groups that can meet its aliases, as far as they share a base at all.
  const std::vector<Member> members = members_with(
      directory, base.substr(0, std::min(base.size(), shared_base_length(directory))), extension);
  const std::vector<std::string> numbered = numbered_aliases(directory, members);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (numbered[i] == upper) return members[i].entry;
  return std::nullopt;
}

}  // namespace vortalix
