#include "convert/entry_lookup.h"

#include <algorithm>
#include <utility>

#include "convert/short_alias.h"
#include "platform/ascii.h"
#include "run/run.h"

namespace vortalix {

namespace {

// The directory's listing, read from the host the first time it is asked
// for.
DirectoryListing& listing_of(Run& run, const HostPath& directory) {
  if (DirectoryListing* known = run.listings.find(directory)) return *known;
  DirectoryListing listing;
  listing.directory = directory;
  listing.entries = run.platform.files.list_directory(directory);
  if (listing.entries) std::sort(listing.entries->begin(), listing.entries->end());
  return run.listings.add(std::move(listing));
}

const std::vector<std::string>& aliases_in(DirectoryListing& listing) {
  if (!listing.aliases) listing.aliases = aliases_of(*listing.entries);
  return *listing.aliases;
}

}  // namespace

FoundEntry look_up_entry(Run& run, const HostPath& directory, std::string_view name) {
  if (std::optional<std::string> found = run.platform.files.find_entry(directory, name)) {
    // What the host matched may be a short name of its own.
    const FoundBy by = equal_ignoring_ascii_case(*found, name) ? FoundBy::name : FoundBy::alias;
    return {by, std::move(*found)};
  }
  DirectoryListing& listing = listing_of(run, directory);
  if (!listing.entries) return {};
  const std::vector<std::string>& entries = *listing.entries;
  // In byte order: the first equal is the one taken.
  for (const std::string& entry : entries)
    if (equal_ignoring_ascii_case(entry, name)) return {FoundBy::name, entry};
  // Every alias holds a "~"; for any other name the aliases are not made.
  if (name.find('~') == std::string_view::npos) return {};
  const std::vector<std::string>& aliases = aliases_in(listing);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!aliases[i].empty() && equal_ignoring_ascii_case(aliases[i], name))
      return {FoundBy::alias, entries[i]};
  return {};
}

std::string alias_of_entry(Run& run, const HostPath& directory, const std::string& entry) {
  if (is_dos_name(entry)) return {};
  if (std::optional<std::string> short_name = run.platform.files.short_name(directory, entry);
      short_name && is_dos_name(*short_name))
    return std::move(*short_name);
  DirectoryListing& listing = listing_of(run, directory);
  if (!listing.entries) return {};
  const std::vector<std::string>& entries = *listing.entries;
  const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
  if (at == entries.end() || *at != entry) return {};
  return aliases_in(listing)[static_cast<std::size_t>(at - entries.begin())];
}

ResolvedPath resolve_path(Run& run, const HostPath& path) {
  ResolvedPath resolved;
  resolved.path.start = path.start;
  resolved.path.levels_up = path.levels_up;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    FoundEntry found = look_up_entry(run, resolved.path, path.components[i]);
    if (found.by == FoundBy::nothing) {
      // Nothing below a name that names nothing can be found either.
      resolved.path.components.insert(resolved.path.components.end(),
                                      path.components.begin() + static_cast<std::ptrdiff_t>(i),
                                      path.components.end());
      resolved.last = FoundBy::nothing;
      return resolved;
    }
    resolved.path.components.push_back(std::move(found.name));
    resolved.last = found.by;
  }
  return resolved;
}

}  // namespace vortalix
