/*
 * Finds the directory entry that a typed name stands for, and the short alias that stands for an
 * entry. A lookup tries the cheaper and more certain sources first: names already walked, then the
 * host, then the directory listing in another case, and an alias worked out from the listing last.
 * Listings and the aliases found are kept in the run, so later lookups reuse them. Paths are
 * resolved from the left, each component inside the directory found so far.
 */
#include "convert/entry_lookup.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "convert/short_alias.h"
#include "platform/ascii.h"
#include "run/run.h"

namespace vortalix {

namespace {

// A listing that could not be read is kept too, with no entries value, so it is not tried again
// and callers must test entries before using it.
DirectoryListing& listing_of(Run& run, const HostPath& directory) {
  if (DirectoryListing* known = run.listings.find(directory)) return *known;
  DirectoryListing listing;
  listing.directory = directory;
  listing.entries = run.platform.files.list_directory(directory);
  return run.listings.add(std::move(listing));
}

const WalkedName* walked_name(const Run& run, const HostPath& directory, std::string_view name) {
  for (const WalkedName& walked : run.walked)
    if (walked.directory == directory && equal_ignoring_ascii_case(walked.put_in, name))
      return &walked;
  return nullptr;
}

// Ignores case, as the alias comes from a typed name; the search by entry below compares exactly.
// Both return pointers into listing.aliases, which adding an alias can invalidate, so callers copy
// the string.
const std::string* alias_known_by_alias(const DirectoryListing& listing, std::string_view alias) {
  for (const auto& [known_alias, entry] : listing.aliases)
    if (equal_ignoring_ascii_case(known_alias, alias)) return &entry;
  return nullptr;
}

const std::string* alias_known_by_entry(const DirectoryListing& listing, std::string_view entry) {
  for (const auto& [alias, known_entry] : listing.aliases)
    if (known_entry == entry) return &alias;
  return nullptr;
}

// Asked for "GAME.DSK", a host answer of "game.dsk" is a find by name; asked for "LONGNA~1.DSK",
// an answer of "longname.dsk" can only have come through an alias.
FoundEntry found_as(std::string entry, std::string_view name) {
  const FoundBy by = equal_ignoring_ascii_case(entry, name) ? FoundBy::name : FoundBy::alias;
  return {by, std::move(entry)};
}

// A host that answers a short name of its own without spelling out its
// entry (a FAT volume on POSIX) is told apart from an entry of that name by
// the listing, and its entry found there by identity.
FoundEntry entry_the_host_answered(Run& run, const HostPath& directory, std::string answered) {
  // std::find rather than find('~'): GCC 12 under LTO takes the moved-in
  // string's memchr for one of unbounded length (-Wstringop-overread).
  if (std::find(answered.begin(), answered.end(), '~') == answered.end())
    return {FoundBy::name, std::move(answered)};
  const DirectoryListing& listing = listing_of(run, directory);
  if (!listing.entries || std::find(listing.entries->begin(), listing.entries->end(), answered) !=
                              listing.entries->end())
    return {FoundBy::name, std::move(answered)};
  FileSystem& files = run.platform.files;
  const std::optional<FileIdentity> identity = files.entry_identity(directory, answered);
  // Without this test, an unreadable identity would equal that of the first entry whose identity
  // is unreadable as well.
  if (identity)
    for (const std::string& entry : *listing.entries)
      if (files.entry_identity(directory, entry) == identity) return found_as(entry, answered);
  return {FoundBy::name, std::move(answered)};
}

FoundEntry host_entry(Run& run, const HostPath& directory, std::string_view name) {
  std::optional<std::string> found = run.platform.files.find_entry(directory, name);
  if (!found) return {};
  // An answer spelt differently shows by itself whether it was an alias; one spelt the same needs
  // the closer look.
  if (*found != name) return found_as(std::move(*found), name);
  return entry_the_host_answered(run, directory, std::move(*found));
}

// Of the entries equal to the name ignoring case, the first in byte order.
FoundEntry entry_in_other_case(const DirectoryListing& listing, std::string_view name) {
  if (!listing.entries) return {};
  const std::string* first = nullptr;
  // The listing is not taken to be sorted, so the smallest match is kept: of "game.dsk" and
  // "Game.dsk", "GAME.DSK" finds "Game.dsk".
  for (const std::string& entry : *listing.entries)
    if (equal_ignoring_ascii_case(entry, name) && (first == nullptr || entry < *first))
      first = &entry;
  if (first == nullptr) return {};
  return {FoundBy::name, *first};
}

FoundEntry entry_of_tool_alias(DirectoryListing& listing, std::string_view name) {
  // Every alias holds a "~"; for any other name none is worked out.
  if (!listing.entries || name.find('~') == std::string_view::npos) return {};
  if (const std::string* known = alias_known_by_alias(listing, name))
    return {FoundBy::alias, *known};
  const std::optional<std::size_t> at = entry_of_alias(*listing.entries, name);
  if (!at) return {};
  const std::string& entry = (*listing.entries)[*at];
  // Kept in the case it was typed in, which is also how alias_of_entry will then give it back.
  listing.aliases.emplace_back(std::string(name), entry);
  return {FoundBy::alias, entry};
}

}  // namespace

// The order matters: an entry that really bears the name is found before an alias worked out for
// some other entry.
FoundEntry look_up_entry(Run& run, const HostPath& directory, std::string_view name) {
  if (const WalkedName* walked = walked_name(run, directory, name))
    return {walked->through_alias ? FoundBy::alias : FoundBy::name, walked->entry};
  if (FoundEntry found = host_entry(run, directory, name); found.by != FoundBy::nothing)
    return found;
  DirectoryListing& listing = listing_of(run, directory);
  if (FoundEntry found = entry_in_other_case(listing, name); found.by != FoundBy::nothing)
    return found;
  return entry_of_tool_alias(listing, name);
}

// Leaves out the walked names and the worked-out aliases. The host may still answer through a
// short name of its own, so the result can be FoundBy::alias.
FoundEntry look_up_own_name(Run& run, const HostPath& directory, std::string_view name) {
  if (FoundEntry found = host_entry(run, directory, name); found.by != FoundBy::nothing)
    return found;
  return entry_in_other_case(listing_of(run, directory), name);
}

// Empty when the entry is already a DOS name, the directory cannot be listed or no alias can be
// made. The host's own short name is preferred, but only if it is a DOS name.
std::string alias_of_entry(Run& run, const HostPath& directory, const std::string& entry) {
  if (is_dos_name(entry)) return {};
  if (std::optional<std::string> short_name = run.platform.files.short_name(directory, entry);
      short_name && is_dos_name(*short_name))
    return std::move(*short_name);
  DirectoryListing& listing = listing_of(run, directory);
  if (!listing.entries) return {};
  if (const std::string* known = alias_known_by_entry(listing, entry)) return *known;
  std::string alias = alias_of(*listing.entries, entry);
  if (!alias.empty()) listing.aliases.emplace_back(alias, entry);
  return alias;
}

// If "B" in A/B/C is not found, the result is A as its entry is spelt, then B and C as given, with
// last set to nothing.
ResolvedPath resolve_path(Run& run, const HostPath& path, bool own_name_last) {
  ResolvedPath resolved;
  resolved.path.start = path.start;
  resolved.path.levels_up = path.levels_up;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const bool last = i + 1 == path.components.size();
    FoundEntry found = own_name_last && last
                           ? look_up_own_name(run, resolved.path, path.components[i])
                           : look_up_entry(run, resolved.path, path.components[i]);
    if (found.by == FoundBy::nothing) {
      // Nothing below a name that names nothing can be found either.
      resolved.path.components.insert(resolved.path.components.end(),
                                      path.components.begin() + static_cast<std::ptrdiff_t>(i),
                                      path.components.end());
      resolved.last = FoundBy::nothing;
      return resolved;
    }
    resolved.path.components.push_back(std::move(found.name));
    // Overwritten on each pass, so an alias in an earlier component does not show here.
    resolved.last = found.by;
  }
  return resolved;
}

}  // namespace vortalix
