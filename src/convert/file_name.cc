#include "convert/file_name.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace vortalix {
namespace {

// The length of the root at the start of a host directory: "/", or "X:\"
// on a host with drives.
std::size_t root_length(const std::string& directory, const NamingRules& rules) {
  return rules.drives ? std::min<std::size_t>(directory.size(), 3) : 1;
}

// One component, shaped to 8.3 as its characters arrive.
struct Component {
  std::string text;  // typed spelling, with any inserted "."
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  bool in_extension = false;
  bool leading_dot = false;  // may only grow into "." or ".."
  bool wildcard = false;
  // Where in the typed name the characters are that the shaping dropped.
  std::vector<std::size_t> dropped;
};

// Adds one typed character; false when the rules refuse it. Every typed
// character is checked, also one that falls in the silently dropped tail
// after a full extension: "GAME.DSK+" and "GAME.DSK*" are refused like
// "GAME+.DSK", and a "." there is still a second ".". at: where the
// character stands in the typed name.
bool add_typed_character(Component& part, char c, std::size_t at) {
  if (is_refused_in_names(c)) return false;
  if (part.leading_dot) {
    if (c != '.' || part.text.size() == 2) return false;
    part.text += c;
    return true;
  }
  if (c == '.') {
    if (part.text.empty()) {
      part.leading_dot = true;
    } else if (part.in_extension) {
      return false;
    } else {
      part.in_extension = true;
    }
    part.text += c;
    return true;
  }
  if (c == '*' || c == '?') part.wildcard = true;
  if (!part.in_extension && part.name_length == 8) {
    part.in_extension = true;
    part.text += '.';
  }
  if (!part.in_extension) {
    part.text += c;
    ++part.name_length;
  } else if (part.extension_length < 3) {
    part.text += c;
    ++part.extension_length;
  } else {
    part.dropped.push_back(at);
  }
  return true;
}

}  // namespace

void drop_trailing_separators(std::string& directory, const NamingRules& rules) {
  while (directory.size() > root_length(directory, rules) && is_separator(directory.back()))
    directory.pop_back();
}

bool climb(std::string& directory, const NamingRules& rules) {
  const std::size_t root = root_length(directory, rules);
  if (directory.size() <= root) return false;
  std::size_t cut = directory.find_last_of("/\\");
  if (cut == std::string::npos || cut < root) cut = root;
  directory.erase(cut);
  drop_trailing_separators(directory, rules);
  return true;
}

bool is_refused_in_names(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return true;
    default: return false;
  }
}

NameHost host_without_drives(std::string working_directory) {
  return {{false, '/'}, 0, [directory = std::move(working_directory)](char) { return directory; }};
}

namespace {

// Where a typed name starts: a drive's root, or its current directory (the
// working directory on the current drive), and how much of the typed name
// that took.
struct NameStart {
  ErrorNumber error = error::none;
  std::string directory;
  std::optional<std::size_t> levels_up;
  std::size_t typed_prefix = 0;  // the drive and the leading separator
};

NameStart start_of_name(std::string_view& typed, const NameHost& host) {
  NameStart start;
  const auto refuse = [] {
    NameStart refused;
    refused.error = error::device_unavailable;
    return refused;
  };
  const NamingRules& rules = host.rules;
  const bool names_drive = typed.size() >= 2 && typed[1] == ':';
  if (names_drive && !rules.drives) return refuse();
  const char drive = names_drive ? ascii_upper(typed[0]) : host.current_drive;
  if (names_drive) typed.remove_prefix(2);
  const bool absolute = !typed.empty() && is_separator(typed.front());
  start.typed_prefix = (names_drive ? 2 : 0) + (absolute ? 1 : 0);
  if (absolute) {
    start.directory =
        rules.drives ? std::string{drive, ':', rules.separator} : std::string(1, rules.separator);
    return start;
  }
  start.directory = host.current_directory(drive);
  if (start.directory.empty()) return refuse();
  drop_trailing_separators(start.directory, rules);
  if (drive == host.current_drive) start.levels_up = 0;
  return start;
}

// The typed components, each shaped to 8.3, with "." and ".." resolved (a
// ".." beyond the typed ones climbs from the start); false when the rules
// refuse one. Empty components (doubled, leading or trailing separators)
// count as none. first_at: where typed starts in the name the user typed.
bool resolve_components(std::string_view typed, std::size_t first_at, NameStart& start,
                        const NamingRules& rules, std::vector<Component>& kept) {
  Component part;
  const auto close_part = [&] {
    Component done = std::exchange(part, Component{});
    if (done.text.empty() || done.text == ".") return true;
    if (done.text != "..") {
      kept.push_back(std::move(done));
      return true;
    }
    if (kept.empty()) {
      if (start.levels_up) ++*start.levels_up;
      return climb(start.directory, rules);
    }
    kept.pop_back();
    return true;
  };
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (!(is_separator(c) ? close_part() : add_typed_character(part, c, first_at + i)))
      return false;
  }
  if (!close_part()) return false;
  // The file name is the last component left after "." and "..": "DIR*/"
  // names DIR* itself and is refused, "DIR*/../GAME" is not.
  return kept.empty() || !kept.back().wildcard;
}

}  // namespace

NameOutcome normalise_name(std::string_view typed, const NameHost& host) {
  const auto refuse = [](ErrorNumber number) { return NameOutcome{number, {}, {}, false}; };
  const NamingRules& rules = host.rules;
  const std::size_t typed_length = typed.size();
  NameStart start = start_of_name(typed, host);
  if (start.error != error::none) return refuse(start.error);
  std::vector<Component> kept;
  if (!resolve_components(typed, typed_length - typed.size(), start, rules, kept))
    return refuse(error::bad_file_name);

  NameOutcome outcome;
  std::string tail;
  for (Component& component : kept) {
    if (!tail.empty()) tail += rules.separator;
    for (const char c : component.text) tail += ascii_upper(c);
    outcome.normalised.path.components.push_back(std::move(component.text));
    outcome.dropped.insert(outcome.dropped.end(), component.dropped.begin(),
                           component.dropped.end());
  }
  // Only what was typed counts, after "." and ".." are resolved, so a ".."
  // climbing into the current directory neither costs nor frees room.
  if (tail.size() + start.typed_prefix > PATH_LIMIT)
    return NameOutcome{error::bad_file_name, {}, {}, true};
  std::string& name = outcome.normalised.name;
  name = start.directory;
  if (rules.drives) name[0] = ascii_upper(name[0]);
  if (!tail.empty()) {
    if (!is_separator(name.back())) name += rules.separator;
    name += tail;
  }
  outcome.normalised.path.start = std::move(start.directory);
  outcome.normalised.path.levels_up = start.levels_up;
  return outcome;
}

}  // namespace vortalix
