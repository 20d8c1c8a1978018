// The normalisation of a typed name, for any bytes, against a working
// directory and against none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_case.h"
#include "convert/file_name.h"
#include "convert/short_alias.h"
#include "fuzz_check.h"

namespace {

using namespace vortalix;
using vortalix::fuzzing::is_lower;
using vortalix::fuzzing::upper;

// The rules on a host without drives, in the given working directory.
NameOutcome normalise_without_drives(std::string_view typed, std::string_view cwd) {
  return normalise_name(typed, host_without_drives(std::string(cwd)));
}

// Spelt as a host might spell it: lower case and a dot included.
constexpr std::string_view WORKING_DIRECTORY = "/work/Mixed.Dir/sub";

bool refused(unsigned char c) {
  return c < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string joined(const HostPath& path) {
  std::string text;
  for (const std::string& component : path.components) {
    if (!text.empty()) text += '/';
    text += component;
  }
  return text;
}

// A component as the 8.3 rules shape it: a name part of one to eight
// characters, then at most one "." and an extension of at most three.
void check_component(std::string_view component, bool is_file_name) {
  FUZZ_CHECK(!component.empty());
  FUZZ_CHECK(component.find_first_of("/\\") == std::string_view::npos);
  for (char c : component) FUZZ_CHECK(!refused(static_cast<unsigned char>(c)));
  const std::size_t dot = component.find('.');
  FUZZ_CHECK(dot != 0);
  const std::size_t name_length = dot == std::string_view::npos ? component.size() : dot;
  FUZZ_CHECK(name_length <= 8);
  if (dot != std::string_view::npos) {
    FUZZ_CHECK(component.find('.', dot + 1) == std::string_view::npos);
    FUZZ_CHECK(component.size() - dot - 1 <= 3);
  }
  if (is_file_name) FUZZ_CHECK(component.find_first_of("*?") == std::string_view::npos);
}

void check_accepted(std::string_view typed, std::string_view cwd, const NameOutcome& outcome) {
  const NormalisedName& normalised = outcome.normalised;
  const HostPath& path = normalised.path;
  const bool absolute = !typed.empty() && (typed[0] == '/' || typed[0] == '\\');

  // Absolute names start at the root; relative ones at the working
  // directory or, after "..", at one of its ancestors, spelt as the host
  // spells it.
  FUZZ_CHECK(!path.start.empty() && path.start.front() == '/');
  if (absolute) {
    FUZZ_CHECK(path.start == "/");
  } else {
    FUZZ_CHECK(cwd.starts_with(path.start));
    FUZZ_CHECK(path.start == "/" || cwd.size() == path.start.size() ||
               cwd[path.start.size()] == '/');
  }

  // What the typed name brings in: upper-cased components, within the limit.
  const std::string tail = upper(joined(path));
  for (char c : tail) FUZZ_CHECK(!is_lower(c));
  FUZZ_CHECK(tail.size() + (absolute ? 1 : 0) <= PATH_LIMIT);
  const std::string separator = path.start == "/" || tail.empty() ? "" : "/";
  FUZZ_CHECK(normalised.name == path.start + separator + tail);

  for (std::size_t i = 0; i < path.components.size(); ++i)
    check_component(path.components[i], i + 1 == path.components.size());

  // What the shaping dropped: bytes of the typed name, in order, each once,
  // never a separator or a "." (which would be a second one).
  for (std::size_t i = 0; i < outcome.dropped.size(); ++i) {
    const std::size_t at = outcome.dropped[i];
    FUZZ_CHECK(at < typed.size());
    FUZZ_CHECK(i == 0 || outcome.dropped[i - 1] < at);
    FUZZ_CHECK(typed[at] != '/' && typed[at] != '\\' && typed[at] != '.');
  }

  // Typed again from where it starts, the result names the same file, from
  // there.
  const NameOutcome again = normalise_without_drives(joined(path), path.start);
  FUZZ_CHECK(again.error == error::none);
  FUZZ_CHECK(again.normalised.name == normalised.name);
  FUZZ_CHECK(again.normalised.path.start == path.start);
  FUZZ_CHECK(again.normalised.path.components == path.components);
  FUZZ_CHECK(again.normalised.path.levels_up == std::optional<std::size_t>(0));
  FUZZ_CHECK(again.dropped.empty());

  // An absolute name starts at the root; a relative one at the working
  // directory, so many levels up from it as its start is shorter.
  if (absolute) {
    FUZZ_CHECK(!path.levels_up);
  } else {
    FUZZ_CHECK(path.levels_up.has_value());
    std::size_t levels = 0;
    for (std::string_view rest = cwd; rest.size() > path.start.size();
         rest = rest.substr(0, std::max<std::size_t>(rest.rfind('/'), 1)))
      ++levels;
    FUZZ_CHECK(*path.levels_up == levels);
  }
}

void check(std::string_view typed, std::string_view cwd) {
  const NameOutcome outcome = normalise_without_drives(typed, cwd);
  FUZZ_CHECK(outcome.error == error::none || outcome.error == error::bad_file_name ||
             outcome.error == error::device_unavailable);
  if (outcome.error != error::none) {
    FUZZ_CHECK(outcome.normalised == NormalisedName{});
    FUZZ_CHECK(outcome.dropped.empty());
  } else {
    check_accepted(typed, cwd, outcome);
  }

  // A drive, which this host does not have.
  if (typed.size() >= 2 && typed[1] == ':') FUZZ_CHECK(outcome.error == error::device_unavailable);

  // Case never decides whether a name is taken, nor what it normalises to.
  const NameOutcome upper_cased = normalise_without_drives(upper(typed), cwd);
  FUZZ_CHECK(upper_cased.error == outcome.error);
  FUZZ_CHECK(upper_cased.normalised.name == outcome.normalised.name);
  FUZZ_CHECK(upper_cased.dropped == outcome.dropped);
}

// The input split at "/" as a directory's entries (each once): every entry
// that is no DOS name gets an alias that is one, no two entries the same
// ignoring case, and one entry's alias and one alias's entry are what the
// whole listing's numbering gives.
void check_aliases(std::string_view typed) {
  std::vector<std::string> entries;
  for (std::size_t start = 0; start <= typed.size();) {
    std::size_t end = typed.find('/', start);
    if (end == std::string_view::npos) end = typed.size();
    const std::string entry(typed.substr(start, end - start));
    if (!entry.empty() && std::find(entries.begin(), entries.end(), entry) == entries.end())
      entries.push_back(entry);
    start = end + 1;
  }
  const std::vector<std::string> aliases = aliases_of(entries);
  FUZZ_CHECK(aliases.size() == entries.size());
  std::set<std::string> taken;
  for (const std::string& entry : entries)
    if (entry.find('~') != std::string::npos) taken.insert(upper(entry));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(alias_of(entries, entries[i]) == aliases[i]);
    if (is_dos_name(entries[i])) {
      FUZZ_CHECK(aliases[i].empty());
      continue;
    }
    FUZZ_CHECK(is_dos_name(aliases[i]));
    FUZZ_CHECK(aliases[i].find('~') != std::string::npos);
    FUZZ_CHECK(taken.insert(upper(aliases[i])).second);
    FUZZ_CHECK(entry_of_alias(entries, aliases[i]) == std::optional<std::size_t>(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  if (size <= 4096) check_aliases(typed);
  check(typed, WORKING_DIRECTORY);
  check(typed, "/");
  check(typed, "");

  // Without a working directory only absolute names are taken, and they do
  // not depend on it.
  const NameOutcome without = normalise_without_drives(typed, "");
  const NameOutcome with = normalise_without_drives(typed, WORKING_DIRECTORY);
  const bool absolute = !typed.empty() && (typed[0] == '/' || typed[0] == '\\');
  if (absolute) {
    FUZZ_CHECK(without.error == with.error);
    FUZZ_CHECK(without.normalised == with.normalised);
  } else {
    FUZZ_CHECK(without.error != error::none);
  }
  return 0;
}
