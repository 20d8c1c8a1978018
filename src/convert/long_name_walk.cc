#include "convert/long_name_walk.h"

#include <optional>

#include "convert/entry_lookup.h"
#include "convert/file_name.h"
#include "convert/output_name.h"
#include "convert/reserved_device.h"
#include "convert/short_alias.h"
#include "platform/ascii.h"
#include "run/run.h"

namespace vortalix {

namespace {

// Left as the user typed it, so that the rules refuse it as they always did.
bool is_never_aliased(std::string_view component) {
  for (const char c : component)
    if (c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20) return true;
  if (component.size() >= 2 && component[1] == ':') return true;
  return reserved_device(component).has_value();
}

// Where the walk starts: the directory the typed name is relative to, and
// how much of the name (a drive) comes before its first component. False
// when the name is to be taken as typed.
bool start_of_walk(FileSystem& files, std::string_view typed, HostPath& directory,
                   std::size_t& prefix) {
  const NamingRules rules = files.naming();
  const char current = files.current_drive();
  char drive = current;
  prefix = 0;
  if (rules.drives) {
    if (typed.size() >= 2 && is_separator(typed[0]) && is_separator(typed[1])) return false;
    if (typed.size() >= 2 && typed[1] == ':') {
      drive = ascii_upper(typed[0]);
      prefix = 2;
    }
  }
  if (prefix < typed.size() && is_separator(typed[prefix])) {
    directory.start =
        rules.drives ? std::string{drive, ':', rules.separator} : std::string(1, rules.separator);
    return true;
  }
  directory.start = files.current_directory(drive);
  if (directory.start.empty()) return false;
  drop_trailing_separators(directory.start, rules);
  if (drive == current) directory.levels_up = 0;
  return true;
}

// ".." taken by the name from the directory the walk is in; false above the
// root, where the rules refuse it.
bool climb_out(HostPath& directory, const NamingRules& rules) {
  if (!directory.components.empty()) {
    directory.components.pop_back();
    return true;
  }
  if (!climb(directory.start, rules)) return false;
  if (directory.levels_up) ++*directory.levels_up;
  return true;
}

std::size_t end_of_component(std::string_view typed, std::size_t at) {
  while (at < typed.size() && !is_separator(typed[at])) ++at;
  return at;
}

struct WalkedComponent {
  std::string put_in;  // what the rules read
  std::string entry;   // the entry it names, as spelt on the disk
  bool through_alias = false;
};

// One component of the walk, and the directory it leads to; none where the
// walk stops, and everything from there on is kept as typed.
std::optional<WalkedComponent> walk_component(Run& run, HostPath& directory,
                                              std::string_view component, TailWithAliases& form) {
  const std::string as_typed(component);
  if (component == "..") {
    if (!climb_out(directory, run.platform.files.naming())) return std::nullopt;
    return WalkedComponent{as_typed, as_typed};
  }
  if (component.empty() || component == ".") return WalkedComponent{as_typed, as_typed};
  if (is_never_aliased(component)) return std::nullopt;

  FoundEntry found = look_up_entry(run, directory, component);
  if (found.by == FoundBy::nothing) {
    form.missing_long_name = !is_dos_name(component);
    return std::nullopt;
  }
  std::string put_in = as_typed;
  if (!is_dos_name(component)) {
    put_in = alias_of_entry(run, directory, found.name);
    // No alias to be had (a directory that cannot be listed): as typed.
    if (put_in.empty()) return std::nullopt;
  }
  const bool through_alias = found.by == FoundBy::alias || put_in != as_typed;
  run.walked.push_back({directory, put_in, found.name, through_alias});
  directory.components.push_back(found.name);
  return WalkedComponent{std::move(put_in), std::move(found.name), through_alias};
}

// The bytes typed from "from" up to "to", as typed.
void keep_as_typed(TailWithAliases& form, std::string_view typed, std::size_t from,
                   std::size_t to) {
  form.text += typed.substr(from, to - from);
  for (std::size_t at = from; at < to; ++at) form.typed_at.push_back(at);
}

TailWithAliases as_typed(std::string_view typed) {
  TailWithAliases form;
  keep_as_typed(form, typed, 0, typed.size());
  return form;
}

}  // namespace

TailWithAliases walk_long_names(Run& run, std::string_view typed) {
  HostPath directory;
  std::size_t prefix = 0;
  if (typed.empty() || !start_of_walk(run.platform.files, typed, directory, prefix))
    return as_typed(typed);

  TailWithAliases form = as_typed(typed.substr(0, prefix));
  for (std::size_t at = prefix;;) {
    const std::size_t end = end_of_component(typed, at);
    const std::optional<WalkedComponent> walked =
        walk_component(run, directory, typed.substr(at, end - at), form);
    if (!walked) {
      keep_as_typed(form, typed, at, typed.size());
      return form;
    }
    const bool kept = walked->put_in == typed.substr(at, end - at);
    for (std::size_t i = 0; i < walked->put_in.size(); ++i)
      form.typed_at.push_back(kept ? at + i : TailWithAliases::NOT_TYPED);
    form.text += walked->put_in;
    if (end == typed.size()) {
      if (walked->through_alias) form.image_entry = walked->entry;
      return form;
    }
    form.text += typed[end];
    form.typed_at.push_back(end);
    at = end + 1;
  }
}

std::vector<std::size_t> typed_positions(const TailWithAliases& form,
                                         std::span<const std::size_t> positions) {
  std::vector<std::size_t> typed;
  for (const std::size_t at : positions)
    if (at < form.typed_at.size() && form.typed_at[at] != TailWithAliases::NOT_TYPED)
      typed.push_back(form.typed_at[at]);
  return typed;
}

std::string raw_image_name_of_entry(std::string_view entry) {
  if (is_never_aliased(entry) || is_dos_name(entry)) return output_name(entry);
  return output_name_of_entry(entry);
}

}  // namespace vortalix
