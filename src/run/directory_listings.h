// The directories a run has read, each once: what the entry lookups found
// in them, kept for the rest of the run, so that a directory is read at most
// once however many names are looked up in it.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

struct DirectoryListing {
  HostPath directory;
  // The entries' names, in no particular order; none when the directory
  // could not be listed.
  std::optional<std::vector<std::string>> entries;
  // The aliases worked out so far, each with the entry it names.
  std::vector<std::pair<std::string, std::string>> aliases;
};

class DirectoryListings {
 public:
  [[nodiscard]] DirectoryListing* find(const HostPath& directory) {
    for (DirectoryListing& listing : listings_)
      if (listing.directory == directory) return &listing;
    return nullptr;
  }
  // Stays where it is for the rest of the run. (A list takes no memory
  // while it is empty: a run short of it has no listing to keep.)
  DirectoryListing& add(DirectoryListing listing) {
    return listings_.emplace_back(std::move(listing));
  }

 private:
  std::list<DirectoryListing> listings_;
};

}  // namespace vortalix
