// The images of a batch run, in the order given: each file named, and the
// entries of each folder named that end in ".dsk" in any case (not its
// subfolders' entries, not hidden ones), each file once by its identity,
// with what is to be done with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/batch_host.h"

namespace vortalix {

enum class Verdict : std::uint8_t {
  convert,
  wrong_size,   // a regular file of another size than a DSK image's
  raw_already,  // 737,280 bytes: a raw image
  folder,       // an entry of a folder that is itself a folder
  device,
  not_regular,  // a FIFO, a socket
  unreadable,   // its facts could not be read
  missing,      // a name given that names nothing
  blank_start,  // the tool skips the blanks a name begins with
  carriage,     // and reads a name only up to a carriage return
  held_back,    // its raw image would be another image's too
  no_images,    // a folder given without an image in it
};

struct ImageFolder {
  std::unique_ptr<Folder> folder;
  EntryFacts facts;
  std::vector<std::string> listing;  // in byte order, once listed
  bool listed = false;
};

struct Image {
  Verdict verdict = Verdict::missing;
  std::string shown;         // as given, or the folder as given and the entry
  std::string shown_folder;  // what stands before a file name in its folder
  std::size_t folder = 0;    // in ImageList::folders
  std::string entry;
  EntryFacts facts;
  std::string raw_image;  // its raw image's file name
  std::string collision_key;
  std::vector<std::size_t> held_with;  // the others of its group, first one only
};

struct ImageList {
  std::vector<ImageFolder> folders;
  std::vector<Image> images;
};

// into_one_folder: every raw image goes into one output directory, so raw
// images of one name collide wherever their images are.
ImageList list_images(BatchHost& host, std::span<const std::string> names, bool into_one_folder);

// The entry of the listing equal to the name ignoring ASCII case: spelt
// exactly so first, then the first in byte order; empty for none.
std::string entry_ignoring_case(std::span<const std::string> listing, std::string_view name);

// The folder part of a name as shown before a file name in it: the root
// as it is, else the name without its trailing separators and the first
// of the host's separators.
std::string shown_folder_of(std::string_view folder, std::string_view separators);

}  // namespace vortalix
