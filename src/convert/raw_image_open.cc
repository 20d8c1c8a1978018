#include "convert/raw_image_open.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "convert/entry_lookup.h"
#include "convert/reserved_device.h"
#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
#include "platform/ascii.h"
#include "run/run.h"

namespace vortalix {

namespace {

// The raw image named after its image's entry: the rules have read the
// name made from the tail; the file name made from the entry stands in for
// its file name.
void name_after_entry(Run& run, NormalisedName& name, std::string_view file_name) {
  if (file_name.size() > run.platform.files.naming().longest_entry_name)
    raise_failure(run, error::bad_file_name);
  if (name.path.components.empty()) return;
  name.path.components.back().assign(file_name);
  const std::size_t separator = name.name.rfind(run.platform.files.naming().separator);
  name.name.replace(separator == std::string::npos ? 0 : separator + 1, std::string::npos,
                    file_name);
}

// The open DSK image, where it is a file of the host.
const OpenFile* dsk_image_file(const Run& run) {
  const OpenFile* image = run.files.find(FileRole::dsk_image);
  return image != nullptr && !image->device ? image : nullptr;
}

// The same entry as the DSK image's: in the same directory, and the same
// name ignoring case.
bool is_dsk_image_entry(const OpenFile& image, const HostPath& entry) {
  const HostPath& image_entry = image.entry;
  if (image_entry.components.empty() || entry.components.empty()) return false;
  return image_entry.start == entry.start && image_entry.levels_up == entry.levels_up &&
         image_entry.components.size() == entry.components.size() &&
         std::equal(image_entry.components.begin(), image_entry.components.end() - 1,
                    entry.components.begin()) &&
         equal_ignoring_ascii_case(image_entry.components.back(), entry.components.back());
}

[[noreturn]] void refuse(Run& run, RawImageRefusal why, ErrorNumber number) {
  run.summary.note_raw_image_refused(why);
  raise_failure(run, number);
}

[[noreturn]] void refuse_opened(Run& run, Handle handle, RawImageRefusal why, StepFailure failure) {
  run.summary.note_raw_image_refused(why);
  refuse_handle(run, handle, failure);
}

struct OpenedRawImage {
  Handle handle = -1;
  bool existed = true;  // there before this open
};

OpenedRawImage open_or_create(Run& run, const HostPath& path) {
  FileSystem& files = run.platform.files;
  OpenedRawImage raw_image;
  // Looked at right before the raw image is created or opened: a stop
  // that came before then leaves an existing one as it was.
  end_if_stopped(run);
  Opened opened = files.open_output(path);
  if (opened.fault == Fault::not_found) {
    end_if_stopped(run);
    if (Outcome created = files.create(path); created.fault != Fault::none)
      raise_failure(run, create_failure_number(created.fault), created.condition);
    raw_image.existed = false;
    opened = files.open_output(path);
  }
  end_if_stopped(run, opened.handle);
  if (opened.fault != Fault::none)
    raise_failure(run, open_failure_number(FileRole::raw_image, opened.fault), opened.condition);
  raw_image.handle = opened.handle;
  return raw_image;
}

// The check of identities fails when either cannot be read: a file that
// cannot be told apart from the DSK image is never taken for another.
bool is_dsk_image_by_identity(Run& run, const OpenFile& image, Handle raw_image) {
  FileSystem& files = run.platform.files;
  const IdentityRead ours = files.identity(raw_image);
  const IdentityRead theirs = ours.fault == Fault::none ? files.identity(image.handle) : ours;
  if (theirs.fault != Fault::none)
    refuse_handle(run, raw_image,
                  {open_failure_number(FileRole::raw_image, theirs.fault), theirs.condition});
  return ours.identity == theirs.identity;
}

// What a read for the bytes rule met.
struct Compared {
  bool equal = false;
  StepFailure failure;
  Subject subject = Subject::raw_image;
};

// The first bytes of the raw image, through a handle of its own opened for
// reading only, against the DSK image's record buffer.
Compared compare_with_record(FileSystem& files, Handle reading, std::span<const std::byte> record) {
  std::array<std::byte, 512> chunk;
  while (!record.empty()) {
    const std::span into(chunk.data(), std::min(chunk.size(), record.size()));
    const Transferred got = files.read(reading, into);
    if (got.fault != Fault::none)
      return {false, {transfer_failure_number(got.fault), got.condition}};
    if (got.count != into.size() || std::memcmp(chunk.data(), record.data(), into.size()) != 0)
      return {};
    record = record.subspan(into.size());
  }
  return {true, {}};
}

// Both regular files of the same size, the DSK image at least one byte
// long, and the same first record: the DSK image itself, reached by a name
// whose identity the file system does not tell apart, or a copy of it,
// which refusing loses nothing. A raw image that cannot be opened for
// reading is not the DSK image: a file the tool could read under one name
// it can read under any.
Compared has_dsk_image_bytes(Run& run, const OpenFile& image, const HostPath& path,
                             Handle raw_image) {
  FileSystem& files = run.platform.files;
  const std::optional<std::uint64_t> size = files.regular_file_size(image.handle);
  if (!size || *size == 0 || files.regular_file_size(raw_image) != size) return {};
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(*size, image.buffer_size));
  if (files.seek(image.handle, 0) != Fault::none)
    return {false, {error::bad_record_number}, Subject::input};
  const std::span record(image.buffer.get(), length);
  const Transferred got = files.read(image.handle, record);
  if (got.fault != Fault::none)
    return {false, {transfer_failure_number(got.fault), got.condition}, Subject::input};
  // Shorter than it was a moment ago: another program at work on it, and no
  // first record to compare.
  if (got.count != length) return {};
  const Opened reading = files.open(path, Access::read);
  if (reading.fault != Fault::none) return {};
  Compared compared = compare_with_record(files, reading.handle, record);
  // Only read through: its close adds nothing.
  static_cast<void>(files.close(reading.handle));
  return compared;
}

}  // namespace

// The refusals, in the order they are met: the tool's promise never to
// write over its input or another disk. Each comes before anything of the
// raw image is cut or written.
void open_raw_image(Run& run, const OutputName& name) {
  note_subject(run, Subject::raw_image);
  if (name.tail.empty()) raise_failure(run, error::bad_file_name_or_number);
  if (auto word = reserved_device(name.tail)) return open_device(run, FileRole::raw_image, *word);

  NormalisedName normalised = normalised_or_refused(run, name.tail);
  const bool named_after_entry = !name.file_name_of_entry.empty();
  if (named_after_entry) name_after_entry(run, normalised, name.file_name_of_entry);
  const OpenFile* image_file = dsk_image_file(run);

  // 1. The DSK image's own name: refused before the file system is touched.
  if (image_file != nullptr && image_file->normalised_name == normalised.name)
    refuse(run, RawImageRefusal::same_name, error::file_already_open);

  // Each component spelt as the entry it names; a raw image that has to be
  // created takes the spelling typed, or made.
  const ResolvedPath found = resolve_path(run, normalised.path, named_after_entry);
  if (found.last != FoundBy::nothing && !found.path.components.empty())
    run.summary.note_raw_image_entry(found.path.components.back());
  // 2. The DSK image's entry, spelt in another case.
  if (image_file != nullptr && is_dsk_image_entry(*image_file, found.path))
    refuse(run, RawImageRefusal::same_entry, error::file_already_open);
  // 3. Another entry, reached by its alias: a conversion overwrites no file
  // that the user did not name.
  if (found.last == FoundBy::alias)
    refuse(run, RawImageRefusal::alias_of_another, error::path_file_access_error);

  const OpenedRawImage opened = open_or_create(run, found.path);
  const Handle handle = opened.handle;
  if (image_file != nullptr && image_file->handle >= 0) {
    // 4. The DSK image by identity: a hard or symbolic link, another spelling.
    if (is_dsk_image_by_identity(run, *image_file, handle))
      refuse_opened(run, handle, RawImageRefusal::same_file, {error::file_already_open});
    // 5. The DSK image's size and first record: the image itself on a file
    // system that does not tell identities apart, or a copy.
    if (opened.existed) {
      const Compared compared = has_dsk_image_bytes(run, *image_file, found.path, handle);
      if (compared.failure.number != error::none) {
        note_subject(run, compared.subject);
        refuse_handle(run, handle, compared.failure);
      }
      if (compared.equal)
        refuse_opened(run, handle, RawImageRefusal::same_bytes, {error::file_already_open});
    }
  }
  // 6. Another run's raw image: one run per raw image, from here to the close.
  if (const Outcome locked = run.platform.files.lock_exclusively(handle);
      locked.fault != Fault::none)
    refuse_opened(
        run, handle,
        locked.fault == Fault::sharing_violation ? RawImageRefusal::locked : RawImageRefusal::none,
        {open_failure_number(FileRole::raw_image, locked.fault), locked.condition});

  OpenFile file;
  file.role = FileRole::raw_image;
  file.normalised_name = std::move(normalised.name);
  file.handle = handle;
  file.entry = found.path;
  // A terminal, the keyboard included, is a character device like any other.
  add_opened_file(run, std::move(file));
}

}  // namespace vortalix
