/*
 * Keeps the run's folder in memory as a list of entries, and a fixed table of open files that
 * refer to those entries by index. A path is cut into components from the root, and find() turns
 * them into a fault, the folder itself or one entry. open() then takes a free slot of the table,
 * whose index is the handle that the later calls look up again. Entries are appended and never
 * removed or reordered, so an index holds even when the vector moves them. Reads and the size of
 * the image go to the page, while a made file owns a heap block until the destructor.
 */
#include "platform/web/file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/web/page.h"

namespace vortalix {

namespace {

// The components of a path from the root: those of its start, then its own.
std::vector<std::string_view> components_from_root(const HostPath& path) {
  // The views borrow from path, which must outlive them.
  std::vector<std::string_view> components;
  std::string_view start = path.start;
  while (!start.empty()) {
    const std::size_t end = std::min(start.find('/'), start.size());
    // Empty pieces are dropped, so "/a//b/" gives a and b, and "/" gives nothing, which is how the
    // folder itself is recognised.
    if (end > 0) components.push_back(start.substr(0, end));
    // The last piece has no slash after it, so the step past the slash is held to what is left.
    start.remove_prefix(std::min(end + 1, start.size()));
  }
  for (const std::string& component : path.components) components.emplace_back(component);
  return components;
}

// The page's file may not be changed by the run.
constexpr Opened REFUSED{Fault::access_denied, -1, HostCondition::permission_denied};

}  // namespace

WebFileSystem::WebFileSystem(std::string_view image_name) {
  // Pushed first, the image is entry 0 whenever there is one.
  if (!image_name.empty()) entries_.push_back({std::string(image_name), true});
}

WebFileSystem::~WebFileSystem() {
  // The image's pointer stays null, which free() ignores.
  for (Entry& entry : entries_) std::free(entry.bytes);
}

std::optional<std::size_t> WebFileSystem::entry_named(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return std::nullopt;
}

bool WebFileSystem::is_the_folder(const HostPath& directory) const {
  return components_from_root(directory).empty();
}

// No fault and no entry means the folder itself, so callers must test entry even after
// Fault::none.
WebFileSystem::Found WebFileSystem::find(const HostPath& path) const {
  const std::vector<std::string_view> components = components_from_root(path);
  Found found;
  if (components.empty()) return found;
  // The folder holds files alone: a deeper path has no directory to go by.
  if (components.size() > 1) {
    found.fault = Fault::path_not_found;
    return found;
  }
  found.name = components.front();
  found.entry = entry_named(found.name);
  // The name stays filled in beside this fault, since create() makes its file from it.
  if (!found.entry) found.fault = Fault::not_found;
  return found;
}

std::optional<std::string> WebFileSystem::find_entry(const HostPath& directory,
                                                     std::string_view name) {
  if (!is_the_folder(directory) || !entry_named(name)) return std::nullopt;
  return std::string(name);
}

std::optional<std::vector<std::string>> WebFileSystem::list_directory(const HostPath& directory) {
  if (!is_the_folder(directory)) return std::nullopt;
  std::vector<std::string> names;
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

std::optional<FileIdentity> WebFileSystem::entry_identity(const HostPath& directory,
                                                          std::string_view name) {
  if (!is_the_folder(directory)) return std::nullopt;
  const std::optional<std::size_t> entry = entry_named(name);
  if (!entry) return std::nullopt;
  // Counts from 1, and identity() numbers an open file the same way, so a name and a handle of one
  // file compare equal.
  return FileIdentity{DEVICE, *entry + 1};
}

Opened WebFileSystem::open(const HostPath& path, Access access) {
  const Found found = find(path);
  if (found.fault != Fault::none) return {found.fault, -1};
  if (!found.entry) return {Fault::access_denied, -1, HostCondition::is_a_directory};
  if (access != Access::read && entries_[*found.entry].from_page) return REFUSED;
  // The lowest free slot is taken; with all 8 in use the open fails. Opening for writing keeps the
  // file's old bytes, and only an empty write cuts them.
  for (std::size_t handle = 0; handle < open_files_.size(); ++handle) {
    OpenFile& file = open_files_[handle];
    if (file.in_use) continue;
    file = {*found.entry, access, 0, true};
    return {Fault::none, static_cast<Handle>(handle)};
  }
  return {Fault::other, -1, HostCondition::too_many_open_files};
}

// Makes an empty entry but opens no handle. A file already there is success and stays untouched,
// even the image, which open() then refuses to write.
Outcome WebFileSystem::create(const HostPath& path) {
  const Found found = find(path);
  if (found.fault == Fault::path_not_found) return found.fault;
  if (found.fault == Fault::none) {
    // The folder itself, or a file there by now, which is opened next.
    if (!found.entry) return {Fault::access_denied, HostCondition::is_a_directory};
    return Fault::none;
  }
  if (found.name.size() > LONGEST_NAME) return {Fault::bad_name, HostCondition::name_too_long};
  entries_.push_back({found.name, false});
  return Fault::none;
}

// Null for a handle that is negative, past the table or closed.
WebFileSystem::OpenFile* WebFileSystem::open_file(Handle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_files_.size()) return nullptr;
  OpenFile& file = open_files_[static_cast<std::size_t>(handle)];
  return file.in_use ? &file : nullptr;
}

std::uint64_t WebFileSystem::size_of(const Entry& entry) const {
  return entry.from_page ? page::image_size() : entry.size;
}

Fault WebFileSystem::seek(Handle handle, std::uint64_t position) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return Fault::other;
  // Not checked against the size: past the end a read gives 0 bytes.
  file->position = position;
  return Fault::none;
}

Transferred WebFileSystem::read(Handle handle, std::span<std::byte> into) {
  OpenFile* file = open_file(handle);
  if (file == nullptr || file->access == Access::write) return {Fault::access_denied, 0};
  const Entry& entry = entries_[file->entry];
  std::size_t count = 0;
  if (entry.from_page) {
    count = page::read_image(file->position, into.data(), into.size());
  } else if (file->position < entry.size) {
    // The test above keeps the subtraction from wrapping. With size 10, position 8 and room for 5,
    // count is 2.
    count = std::min(into.size(), static_cast<std::size_t>(entry.size - file->position));
    std::memcpy(into.data(), entry.bytes + file->position, count);
  }
  file->position += count;
  return {Fault::none, count};
}

Transferred WebFileSystem::write(Handle handle, std::span<const std::byte> bytes) {
  OpenFile* file = open_file(handle);
  if (file == nullptr || file->access == Access::read) return {Fault::access_denied, 0};
  Entry& entry = entries_[file->entry];
  // An empty write at position 4 of a 10-byte file leaves 4 bytes; the capacity is kept for later
  // writes.
  if (bytes.empty()) {
    // Cut at the position; a position past the end leaves the file as it is.
    entry.size = std::min(entry.size, static_cast<std::size_t>(file->position));
    return {};
  }
  const std::uint64_t end = file->position + bytes.size();
  // The folder lives in the module's fixed memory: what it cannot hold is
  // a full disk.
  if (end > SIZE_MAX || !reserve(entry, static_cast<std::size_t>(end)))
    return {Fault::disk_full, 0, HostCondition::no_space};
  // The block is addressed only from here on, because reserve() may have moved it.
  const auto at = static_cast<std::size_t>(file->position);
  // A write past the end fills the gap with zero bytes, as a disk's file does.
  if (at > entry.size) std::memset(entry.bytes + entry.size, 0, at - entry.size);
  // With size 4, three bytes written at position 6 land after zeros at 4 and 5, and the size
  // becomes 9.
  std::memcpy(entry.bytes + at, bytes.data(), bytes.size());
  // Overwriting inside the file must not shorten it.
  entry.size = std::max(entry.size, static_cast<std::size_t>(end));
  file->position = end;
  return {Fault::none, bytes.size()};
}

// On failure the old block and its capacity stay as they were, so a write that hits the full disk
// loses nothing already stored. From capacity 100, a need of 101 tries 200 first, then 101; a need
// of 300 tries 300.
bool WebFileSystem::reserve(Entry& entry, std::size_t size) {
  if (size <= entry.capacity) return true;
  // Twice as much, so that a file written piece by piece is not copied each
  // time; just what is needed when that much cannot be had.
  for (const std::size_t wanted : {std::max(size, entry.capacity * 2), size}) {
    // The first write comes with a null pointer, for which realloc() allocates afresh.
    if (void* grown = std::realloc(entry.bytes, wanted)) {
      entry.bytes = static_cast<std::byte*>(grown);
      entry.capacity = wanted;
      return true;
    }
  }
  return false;
}

std::optional<std::uint64_t> WebFileSystem::regular_file_size(Handle handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return std::nullopt;
  return size_of(entries_[file->entry]);
}

IdentityRead WebFileSystem::identity(Handle handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return {Fault::other, {}};
  return {Fault::none, FileIdentity{DEVICE, file->entry + 1}};
}

// Frees the slot only; the file's bytes stay for a later open and for hand_over_made_files().
Outcome WebFileSystem::close(Handle handle) {
  OpenFile* file = open_file(handle);
  if (file == nullptr) return Fault::other;
  file->in_use = false;
  return Fault::none;
}

// Goes in the order of creation. A file never written is passed with a null pointer and size 0.
void WebFileSystem::hand_over_made_files(void (*take)(std::string_view name, const std::byte* bytes,
                                                      std::size_t size)) const {
  for (const Entry& entry : entries_)
    if (!entry.from_page) take(entry.name, entry.bytes, entry.size);
}

}  // namespace vortalix
