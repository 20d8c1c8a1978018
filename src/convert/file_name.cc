#include "convert/file_name.h"

#include <string>
#include <utility>
#include <vector>

namespace vortalix {
namespace {

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// Characters that no DOS name may hold.
constexpr bool is_refused(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<':
    case '=': case '>': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void drop_trailing_slashes(std::string& directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
}

// A ".." that has no typed component left to drop climbs the start
// directory. This is lexical; the working directory the host reports holds
// no symbolic links, so its lexical parent is its real one. False above the
// root.
bool climb(std::string& directory) {
  const auto slash = directory.rfind('/');
  if (directory == "/" || slash == std::string::npos) return false;
  directory.erase(slash == 0 ? 1 : slash);
  drop_trailing_slashes(directory);
  return true;
}

// One component, shaped to 8.3 as its characters arrive.
struct Component {
  std::string text;  // typed spelling, with any inserted "."
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  bool in_extension = false;
  bool leading_dot = false;  // may only grow into "." or ".."
  bool wildcard = false;
};

// Adds one typed character; false when the rules refuse it. Every typed
// character is checked, also one that falls in the silently dropped tail
// after a full extension: "GAME.DSK+" and "GAME.DSK*" are refused like
// "GAME+.DSK", and a "." there is still a second ".".
bool take(Component& part, char c) {
  if (is_refused(static_cast<unsigned char>(c))) return false;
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
  }
  return true;
}

}  // namespace

NameOutcome normalise_name(std::string_view typed,
                           std::string_view current_directory) {
  const auto refuse = [](ErrorNumber number) {
    return NameOutcome{number, {}};
  };
  // This host has no drives.
  if (typed.size() >= 2 && typed[1] == ':') {
    return refuse(error::device_unavailable);
  }
  const bool absolute = !typed.empty() && is_separator(typed.front());
  std::string start = "/";
  if (!absolute) {
    if (current_directory.empty()) return refuse(error::device_unavailable);
    start = current_directory;
    drop_trailing_slashes(start);
  }

  std::vector<Component> kept;
  Component part;
  // Empty components (doubled, leading or trailing separators) count as none.
  const auto close_part = [&] {
    Component done = std::exchange(part, Component{});
    if (done.text.empty() || done.text == ".") return true;
    if (done.text != "..") {
      kept.push_back(std::move(done));
      return true;
    }
    if (kept.empty()) return climb(start);
    kept.pop_back();
    return true;
  };
  for (const char c : typed) {
    const bool accepted = is_separator(c) ? close_part() : take(part, c);
    if (!accepted) return refuse(error::bad_file_name);
  }
  if (!close_part()) return refuse(error::bad_file_name);
  // The file name is the last component left after "." and "..": "DIR*/"
  // names DIR* itself and is refused, "DIR*/../GAME" is not.
  if (!kept.empty() && kept.back().wildcard) {
    return refuse(error::bad_file_name);
  }

  NameOutcome outcome;
  std::string tail;
  for (Component& component : kept) {
    if (!tail.empty()) tail += '/';
    for (const char c : component.text) tail += upper(c);
    outcome.normalised.path.components.push_back(std::move(component.text));
  }
  // Only what was typed counts, after "." and ".." are resolved, so a ".."
  // climbing into the working directory neither costs nor frees room. The
  // leading separator of an absolute name was typed and counts too.
  if (tail.size() + (absolute ? 1 : 0) > PATH_LIMIT) {
    return refuse(error::bad_file_name);
  }
  std::string& name = outcome.normalised.name;
  name = start;
  if (!tail.empty()) {
    if (name != "/") name += '/';
    name += tail;
  }
  outcome.normalised.path.start = std::move(start);
  return outcome;
}

}  // namespace vortalix
