#include "convert/short_alias.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "convert/file_name.h"
#include "platform/ascii.h"

namespace vortalix {

namespace {

constexpr std::size_t BASE_LIMIT = 6;
constexpr std::size_t EXTENSION_LIMIT = 3;

// Refused in every component of a DOS name, the file name's wildcards and
// both separators included.
bool is_refused_in_dos_name(char c) {
  return is_refused_in_names(c) || c == '*' || c == '?' || c == '\\' || c == '/';
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts text, or 1 for a byte that
// starts none (a stray continuation byte, an overlong or surrogate form, a
// sequence cut short).
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i)
    if (!is_continuation(byte(i))) return 1;
  return length;
}

// The characters of a part of the name as an alias spells them.
std::string alias_characters(std::string_view part) {
  std::string shown;
  while (!part.empty()) {
    const char c = part.front();
    if (static_cast<unsigned char>(c) >= 0x80) {
      shown += '_';
      part.remove_prefix(utf8_sequence_length(part));
      continue;
    }
    shown += is_refused_in_dos_name(c) || c == 0x7F ? '_' : ascii_upper(c);
    part.remove_prefix(1);
  }
  return shown;
}

struct AliasParts {
  std::string base;
  std::string extension;
};

AliasParts alias_parts(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    if (c == ' ') continue;
    if (c == '.' && kept.empty()) continue;
    kept += c;
  }
  const std::size_t last_dot = kept.rfind('.');
  std::string before = kept.substr(0, last_dot);
  std::erase(before, '.');
  AliasParts parts;
  parts.base = alias_characters(before).substr(0, BASE_LIMIT);
  if (parts.base.empty()) parts.base.push_back('_');
  if (last_dot != std::string::npos)
    parts.extension =
        alias_characters(std::string_view(kept).substr(last_dot + 1)).substr(0, EXTENSION_LIMIT);
  return parts;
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
  std::string alias = parts.base.substr(0, base_length);
  alias += '~';
  alias += std::to_string(number);
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

std::string upper_cased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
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
  std::vector<std::string> aliases(entries.size());
  std::vector<std::size_t> needing;
  // Only a name with a "~" can be spelt like an alias; those are the names
  // that numbers are passed over for.
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_dos_name(entries[i])) needing.push_back(i);
    if (entries[i].find('~') != std::string::npos) taken.insert(upper_cased(entries[i]));
  }
  std::sort(needing.begin(), needing.end(),
            [&](std::size_t a, std::size_t b) { return entries[a] < entries[b]; });

  // The next number of each group, by its base and extension.
  std::unordered_map<std::string, unsigned> next_of_group;
  next_of_group.reserve(needing.size());
  taken.reserve(taken.size() + needing.size());
  constexpr unsigned LAST_NUMBER = 9'999'999;
  static_assert(ALIAS_NUMBER_DIGITS_LIMIT == 7);
  for (const std::size_t i : needing) {
    const AliasParts parts = alias_parts(entries[i]);
    unsigned& next = next_of_group.try_emplace(parts.base + '.' + parts.extension, 1).first->second;
    for (; next <= LAST_NUMBER; ++next) {
      std::string alias = alias_with_number(parts, next);
      if (!taken.insert(alias).second) continue;  // spelt so already
      aliases[i] = std::move(alias);
      ++next;
      break;
    }
  }
  return aliases;
}

}  // namespace vortalix
