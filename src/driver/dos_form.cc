#include "driver/dos_form.h"

#include "convert/entry_lookup.h"
#include "convert/file_name.h"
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

}  // namespace

TailInDosForm dos_form_of_tail(Run& run, std::string_view typed) {
  TailInDosForm form;
  form.text.assign(typed);
  form.host_name.assign(typed);
  FileSystem& files = run.platform.files;
  HostPath directory;
  std::size_t prefix = 0;
  if (typed.empty() || !start_of_walk(files, typed, directory, prefix)) return form;
  const NamingRules rules = files.naming();

  std::string text(typed.substr(0, prefix));
  std::string host_name = text;
  std::size_t at = prefix;
  // Every component up to the one the walk stops at; what follows it is
  // kept as typed.
  while (at <= typed.size()) {
    std::size_t end = at;
    while (end < typed.size() && !is_separator(typed[end])) ++end;
    const std::string_view component = typed.substr(at, end - at);
    std::string shown(component);
    std::string on_disk(component);
    bool walking = true;
    if (component == "..") {
      walking = climb_out(directory, rules);
    } else if (!component.empty() && component != ".") {
      walking = !is_never_aliased(component);
      FoundEntry found;
      if (walking) found = look_up_entry(run, directory, component);
      if (walking && found.by == FoundBy::nothing && !is_dos_name(component))
        run.summary.missing_long_name = true;
      walking = walking && found.by != FoundBy::nothing;
      if (walking && !is_dos_name(component)) {
        shown = alias_of_entry(run, directory, found.name);
        // No alias to be had (a directory that cannot be listed): as typed.
        walking = !shown.empty();
      }
      if (walking) {
        form.through_alias = form.through_alias || found.by == FoundBy::alias ||
                             shown != std::string_view(component);
        on_disk = found.name;
        directory.components.push_back(std::move(found.name));
      }
    }
    if (!walking) {
      text += typed.substr(at);
      host_name += typed.substr(at);
      break;
    }
    text += shown;
    host_name += on_disk;
    if (end == typed.size()) break;
    text += typed[end];
    host_name += typed[end];
    at = end + 1;
  }
  form.text = std::move(text);
  form.host_name = std::move(host_name);
  return form;
}

}  // namespace vortalix
