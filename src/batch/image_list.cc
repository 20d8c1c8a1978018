/*
 * Turns the names given to a batch run into a list of images, each with a verdict on what is to be
 * done with it. A folder is listed and its image entries are added one by one; a file is split
 * into folder and entry; both ways meet in one step that reads the facts, drops repeats and sets
 * the verdict. Collisions between raw images are judged last, because a later name can collide
 * with an earlier one.
 */
#include "batch/image_list.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "convert/long_name_walk.h"
#include "driver/command_tail.h"
#include "platform/ascii.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {

constexpr std::string_view IMAGE_EXTENSION = ".dsk";

// Asked only about entries of a folder: a file given by name is taken whatever its ending. The
// length test comes first because the subtraction would wrap for a name shorter than the
// extension.
bool is_image_name(std::string_view name) {
  return !name.starts_with('.') && name.size() > IMAGE_EXTENSION.size() &&
         equal_ignoring_ascii_case(name.substr(name.size() - IMAGE_EXTENSION.size()),
                                   IMAGE_EXTENSION);
}

std::string upper(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = ascii_upper(c);
  return text;
}

Verdict verdict_of(const EntryFacts& facts, const std::string& entry) {
  switch (facts.kind) {
    case EntryKind::missing: return Verdict::missing;
    case EntryKind::unknown: return Verdict::unreadable;
    case EntryKind::folder: return Verdict::folder;
    case EntryKind::device: return Verdict::device;
    case EntryKind::other: return Verdict::not_regular;
    case EntryKind::regular: break;
  }
  if (facts.size == static_cast<std::uint64_t>(RAW_IMAGE_SIZE)) return Verdict::raw_already;
  if (facts.size != static_cast<std::uint64_t>(DSK_IMAGE_SIZE)) return Verdict::wrong_size;
  // The name as the tool reads it from its command line must be the name.
  const std::array<const char*, 1> argument{entry.c_str()};
  // A round trip: the entry is put into a command line and read back out of it. A name that comes
  // back changed gets blank_start if it begins with a space, whatever else is in it, and carriage
  // otherwise.
  const std::string read = read_command_tail(command_line_of(argument)).typed;
  if (read == entry) return Verdict::convert;
  return entry.starts_with(' ') ? Verdict::blank_start : Verdict::carriage;
}

class Gathering {
 public:
  Gathering(BatchHost& host, bool into_one_folder) : host_(host), into_one_(into_one_folder) {}

  void add_name(const std::string& name) {
    const EntryFacts facts = host_.facts_of_path(name);
    if (facts.kind == EntryKind::folder) {
      add_folder(name);
      return;
    }
    if (facts.kind == EntryKind::missing || facts.kind == EntryKind::unknown) {
      // A name whose folder cannot be opened is reported as the name.
      if (!seen_names_.insert(name).second) return;
      Image image;
      image.verdict = verdict_of(facts, name);
      image.facts = facts;
      image.shown = name;
      list_.images.push_back(std::move(image));
      return;
    }
    // "b.dsk" gives folder "." and an empty shown folder; "a/b.dsk" gives "a" and "a/"; "/b.dsk"
    // keeps "/" as its folder, where cutting before the separator would leave an empty name.
    const std::size_t slash = name.find_last_of(host_.separators());
    const std::string folder_name = slash == std::string::npos ? "."
                                    : slash == 0               ? name.substr(0, 1)
                                                               : name.substr(0, slash);
    const std::string entry = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string shown_folder =
        slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    HostCondition why = HostCondition::none;
    const std::optional<std::size_t> folder = open_folder(folder_name, why);
    if (!folder) {
      Image image;
      image.verdict = Verdict::unreadable;
      image.facts.condition = why;
      image.shown = name;
      list_.images.push_back(std::move(image));
      return;
    }
    add_entry(*folder, entry, shown_folder);
  }

  // To be called once, after the last name, since it moves the list out.
  ImageList finish() {
    hold_back_collisions();
    return std::move(list_);
  }

 private:
  std::optional<std::size_t> open_folder(const std::string& name, HostCondition& why) {
    std::unique_ptr<Folder> opened = host_.open_folder(name, why);
    if (!opened) return std::nullopt;
    const EntryFacts facts = host_.facts_of_folder(*opened);
    // A folder reached under a second name keeps its first index, and the newly opened handle is
    // dropped. Images hold this index, not a pointer, because a later push_back can move the
    // elements.
    for (std::size_t i = 0; i < list_.folders.size(); ++i)
      if (list_.folders[i].facts.identity == facts.identity) return i;
    list_.folders.push_back({std::move(opened), facts, {}, false});
    return list_.folders.size() - 1;
  }

  void add_folder(const std::string& name) {
    HostCondition why = HostCondition::none;
    const std::optional<std::size_t> folder = open_folder(name, why);
    Image report;
    report.shown = name;
    if (!folder) {
      report.verdict = Verdict::unreadable;
      report.facts.condition = why;
      list_.images.push_back(std::move(report));
      return;
    }
    ImageFolder& listed = list_.folders[*folder];
    if (!listed.listed) load_listing(listed);
    const std::string shown_folder = shown_folder_of(name, host_.separators());
    bool found = false;
    for (const std::string& entry : std::vector<std::string>(listed.listing)) {
      if (!is_image_name(entry)) continue;
      // Set before the entry is added, so that a folder whose images are dropped as repeats is not
      // reported as having none.
      found = true;
      add_entry(*folder, entry, shown_folder);
    }
    if (!found) {
      report.verdict = Verdict::no_images;
      list_.images.push_back(std::move(report));
    }
  }

  void load_listing(ImageFolder& folder) {
    HostCondition ignored = HostCondition::none;
    folder.listing = host_.entries(*folder.folder, ignored);
    std::sort(folder.listing.begin(), folder.listing.end());
    // Set even when the listing is empty, so that the folder is not read again.
    folder.listed = true;
  }

  void add_entry(std::size_t folder, const std::string& entry, const std::string& shown_folder) {
    Image image;
    image.facts = host_.facts_of(*list_.folders[folder].folder, entry, true);
    image.shown = shown_folder + entry;
    image.shown_folder = shown_folder;
    image.folder = folder;
    image.entry = entry;
    // Without readable facts there is no identity to compare, so the shown name stands in for it.
    // The first mention wins: a later hard link or other spelling of the same file is dropped
    // without a report.
    const bool has_identity =
        image.facts.kind != EntryKind::missing && image.facts.kind != EntryKind::unknown;
    if (has_identity) {
      const auto identity = std::pair(image.facts.identity.device, image.facts.identity.inode);
      if (!seen_files_.insert(identity).second) return;
    } else if (!seen_names_.insert(image.shown).second) {
      return;
    }
    image.verdict = verdict_of(image.facts, entry);
    if (image.verdict == Verdict::convert) {
      image.raw_image = raw_image_name_of_entry(entry);
      const FileIdentity& where = list_.folders[folder].facts.identity;
      // Upper case makes raw images collide that differ only in ASCII case. Unless they share one
      // output directory, the folder's identity goes in front: for device 5 and inode 120 the key
      // begins "5:120/", so equal names in different folders stay apart.
      image.collision_key = upper(image.raw_image);
      if (!into_one_) {
        image.collision_key = std::to_string(where.device) + ":" + std::to_string(where.inode) +
                              "/" + image.collision_key;
      }
    }
    list_.images.push_back(std::move(image));
  }

  // Images whose raw images would be one file are all held back: the
  // second would replace the first one's raw image.
  void hold_back_collisions() {
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < list_.images.size(); ++i)
      if (list_.images[i].verdict == Verdict::convert)
        groups[list_.images[i].collision_key].push_back(i);
    for (auto& [key, members] : groups) {
      if (members.size() < 2) continue;
      for (const std::size_t i : members) list_.images[i].verdict = Verdict::held_back;
      // If images 0, 3 and 5 share a key, all three are held back and image 0 gets {0, 3, 5}, its
      // own index included; 3 and 5 keep an empty list.
      list_.images[members.front()].held_with = members;
    }
  }

  BatchHost& host_;
  bool into_one_;
  ImageList list_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_files_;
  std::set<std::string> seen_names_;
};

}  // namespace

ImageList list_images(BatchHost& host, std::span<const std::string> names, bool into_one_folder) {
  Gathering gathering(host, into_one_folder);
  for (const std::string& name : names) gathering.add_name(name);
  return gathering.finish();
}

// An exact match ends the search even after another spelling was found. The other result is the
// first in byte order only if the listing is sorted, as load_listing leaves it.
std::string entry_ignoring_case(std::span<const std::string> listing, std::string_view name) {
  std::string found;
  for (const std::string& entry : listing) {
    if (entry == name) return entry;
    if (found.empty() && equal_ignoring_ascii_case(entry, name)) found = entry;
  }
  return found;
}

// "a//" becomes "a/", and "/" stays "/" because the loop keeps the last character. The separators
// must not be empty, as the first one is read.
std::string shown_folder_of(std::string_view folder, std::string_view separators) {
  auto ends_in_separator = [separators](std::string_view name) {
    return !name.empty() && separators.find(name.back()) != std::string_view::npos;
  };
  while (folder.size() > 1 && ends_in_separator(folder)) folder.remove_suffix(1);
  if (ends_in_separator(folder)) return std::string(folder);
  return std::string(folder) + separators.front();
}

}  // namespace vortalix
