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
  return run.listings.add(std::move(listing));
}

// An alias worked out before in the run, by either side.
const std::pair<std::string, std::string>* known_alias(const DirectoryListing& listing,
                                                       std::string_view alias,
                                                       std::string_view entry) {
  for (const auto& known : listing.aliases)
    if (alias.empty() ? known.second == entry : equal_ignoring_ascii_case(known.first, alias))
      return &known;
  return nullptr;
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
  // Of the entries equal ignoring case, the first in byte order.
  const std::string* first = nullptr;
  for (const std::string& entry : entries)
    if (equal_ignoring_ascii_case(entry, name) && (first == nullptr || entry < *first))
      first = &entry;
  if (first != nullptr) return {FoundBy::name, *first};
  // Every alias holds a "~"; for any other name none is worked out.
  if (name.find('~') == std::string_view::npos) return {};
  if (const auto* known = known_alias(listing, name, {})) return {FoundBy::alias, known->second};
  const std::optional<std::size_t> at = entry_of_alias(entries, name);
  if (!at) return {};
  listing.aliases.emplace_back(std::string(name), entries[*at]);
  return {FoundBy::alias, entries[*at]};
}

std::string alias_of_entry(Run& run, const HostPath& directory, const std::string& entry) {
  if (is_dos_name(entry)) return {};
  if (std::optional<std::string> short_name = run.platform.files.short_name(directory, entry);
      short_name && is_dos_name(*short_name))
    return std::move(*short_name);
  DirectoryListing& listing = listing_of(run, directory);
  if (!listing.entries) return {};
  if (const auto* known = known_alias(listing, {}, entry)) return known->first;
  std::string alias = alias_of(*listing.entries, entry);
  if (!alias.empty()) listing.aliases.emplace_back(alias, entry);
  return alias;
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
