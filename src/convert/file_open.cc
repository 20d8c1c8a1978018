#include "convert/file_open.h"

#include <algorithm>

#include "convert/entry_lookup.h"
#include "convert/file_name.h"
#include "convert/output_block.h"
#include "convert/reserved_device.h"
#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
#include "platform/ascii.h"
#include "run/run.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {

// Any denial of the DSK image's wider access, a read-only medium or a busy
// file included, lets it fall back to less.
bool denied(Fault fault) {
  return fault == Fault::access_denied || fault == Fault::sharing_violation ||
         fault == Fault::write_protected;
}

Opened open_dsk_image(FileSystem& files, const HostPath& path) {
  Opened opened;
  for (Access access : {Access::read_write, Access::write, Access::read}) {
    opened = files.open(path, access);
    if (!denied(opened.fault)) break;
  }
  // A denial of the last try is reported as the denial it was.
  if (opened.fault == Fault::write_protected) opened.fault = Fault::access_denied;
  return opened;
}

// A stop signal that came while an open or the existence check was under
// way ends the run as soon as it returns. The handle it gave has not reached
// the run's files, so it is closed here: nothing is written through it, no
// raw image is cut, nothing is left open. What its close says adds nothing.
void end_if_stopped(Run& run, Handle handle = -1) {
  if (run.platform.session.stop_signal() == 0) return;
  if (handle >= 0) static_cast<void>(run.platform.files.close(handle));
  raise_failure(run, error::stop_requested);
}

Handle open_in_file_system(Run& run, FileRole role, const HostPath& path) {
  FileSystem& files = run.platform.files;
  Opened opened;
  switch (role) {
    case FileRole::existence_check: opened = files.open(path, Access::read); break;
    case FileRole::dsk_image:
      // An image gone missing since the check is not created again.
      opened = open_dsk_image(files, path);
      break;
    case FileRole::raw_image:
      // Looked at right before the raw image is created or opened: a stop
      // that came before then leaves an existing one as it was.
      end_if_stopped(run);
      opened = files.open_output(path);
      if (opened.fault == Fault::not_found) {
        end_if_stopped(run);
        if (Outcome created = files.create(path); created.fault != Fault::none)
          raise_failure(run, create_failure_number(created.fault), created.condition);
        opened = files.open_output(path);
      }
      break;
  }
  end_if_stopped(run, opened.handle);
  if (opened.fault != Fault::none)
    raise_failure(run, open_failure_number(role, opened.fault), opened.condition);
  return opened.handle;
}

// A handle that has not reached the run's files yet is closed before the
// failure is raised: nothing is left open that no one would close. What its
// close says adds nothing to the failure.
[[noreturn]] void refuse_handle(Run& run, Handle handle, ErrorNumber number) {
  static_cast<void>(run.platform.files.close(handle));
  raise_failure(run, number);
}

// The DSK image under another name: a link, or another spelling. A handle
// whose identity cannot be told is the same as no other.
bool is_open_dsk_image(const Run& run, const std::optional<FileIdentity>& identity) {
  const OpenFile* image = run.files.find(FileRole::dsk_image);
  return image != nullptr && image->handle >= 0 && image->identity && identity &&
         *image->identity == *identity;
}

// The role is free by construction: each open comes once, after the file
// before it in that role was closed. Should it not be, the table's
// bookkeeping is broken.
OpenFile& add_to_run(Run& run, OpenFile file) {
  const Handle handle = file.handle;
  OpenFile* added = run.files.add(std::move(file));
  if (added == nullptr) {
    if (handle >= 0) refuse_handle(run, handle, error::file_table_corrupt);
    raise_failure(run, error::file_table_corrupt);
  }
  return *added;
}

void take_buffer(Run& run, OpenFile& file) {
  file.buffer_size = file.role == FileRole::dsk_image   ? static_cast<std::size_t>(RECORD_LENGTH)
                     : file.role == FileRole::raw_image ? OUTPUT_BLOCK_SIZE
                                                        : CHECK_BUFFER_SIZE;
  file.buffer = run.platform.memory.allocate(file.buffer_size);
  if (!file.buffer) raise_failure(run, error::out_of_memory);
}

void switch_device_to_raw(Run& run, OpenFile& file) {
  file.character_device = run.platform.files.is_character_device(file.handle);
  if (file.character_device && run.platform.files.set_raw_mode(file.handle) != Fault::none)
    raise_failure(run, error::device_io_error);
}

void open_serial_port(Run& run, FileRole role, DeviceWord word) {
  for (FileRole other : OpenFiles::CLOSING_ORDER)
    if (const OpenFile* open = run.files.find(other); open && open->device == word)
      raise_failure(run, error::file_already_open);
  Opened port = run.platform.files.open_serial_port(word == DeviceWord::com1 ? 1 : 2);
  end_if_stopped(run, port.handle);
  if (port.fault != Fault::none)
    raise_failure(run, serial_port_failure_number(port.fault), port.condition);
  OpenFile file;
  file.role = role;
  file.handle = port.handle;
  file.device = word;
  OpenFile& opened = add_to_run(run, std::move(file));
  take_buffer(run, opened);
  switch_device_to_raw(run, opened);
}

void open_device(Run& run, FileRole role, DeviceWord word) {
  switch (word) {
    case DeviceWord::pipe: raise_failure(run, error::device_unavailable);
    case DeviceWord::com1:
    case DeviceWord::com2: return open_serial_port(run, role, word);
    case DeviceWord::kybd:
      // The keyboard can be read, but not in records, and not written.
      if (role != FileRole::existence_check) raise_failure(run, error::bad_file_mode);
      break;
    default:
      // The screen, the console and the printers cannot be read.
      raise_failure(run, error::bad_file_mode);
  }
  OpenFile file;
  file.role = role;
  file.device = word;
  file.character_device = true;
  take_buffer(run, add_to_run(run, std::move(file)));
}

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

// The same entry as the DSK image's: in the same directory, and the same
// name ignoring case.
bool is_dsk_image_entry(const Run& run, const HostPath& entry) {
  const OpenFile* image = run.files.find(FileRole::dsk_image);
  if (image == nullptr || image->device || image->entry.components.empty() ||
      entry.components.empty())
    return false;
  const HostPath& image_entry = image->entry;
  return image_entry.start == entry.start && image_entry.levels_up == entry.levels_up &&
         image_entry.components.size() == entry.components.size() &&
         std::equal(image_entry.components.begin(), image_entry.components.end() - 1,
                    entry.components.begin()) &&
         equal_ignoring_ascii_case(image_entry.components.back(), entry.components.back());
}

void open_named_file(Run& run, FileRole role, std::string_view typed_name,
                     std::string_view file_name_of_entry) {
  work_on(run, role == FileRole::raw_image ? Subject::raw_image : Subject::input);
  if (typed_name.empty()) raise_failure(run, error::bad_file_name_or_number);
  if (auto word = reserved_device(typed_name)) return open_device(run, role, *word);

  FileSystem& files = run.platform.files;
  const NameHost host{files.naming(), files.current_drive(),
                      [&files](char drive) { return files.current_directory(drive); }};
  NameOutcome name = normalise_name(typed_name, host);
  run.summary.name_too_long = name.too_long;
  // On a host with drives, the rules find no drive only where its root is
  // no directory.
  const bool no_drive = name.error == error::device_unavailable && files.naming().drives;
  if (name.error != error::none)
    raise_failure(run, name.error, no_drive ? HostCondition::invalid_drive : HostCondition::none);
  const bool named_after_entry = !file_name_of_entry.empty();
  if (named_after_entry) name_after_entry(run, name.normalised, file_name_of_entry);

  OpenFile file;
  file.role = role;
  file.normalised_name = std::move(name.normalised.name);
  // The same name as the open DSK image: refused before the file system is
  // touched.
  if (role == FileRole::raw_image) {
    const OpenFile* image = run.files.find(FileRole::dsk_image);
    if (image != nullptr && !image->device && image->normalised_name == file.normalised_name) {
      run.summary.raw_image_refusal = RawImageRefusal::same_name;
      raise_failure(run, error::file_already_open);
    }
  }

  // Each component spelt as the entry it names; a raw image that has to be
  // created takes the spelling typed, or made.
  const ResolvedPath found = resolve_path(run, name.normalised.path, named_after_entry);
  if (role == FileRole::raw_image && found.last != FoundBy::nothing &&
      !found.path.components.empty())
    run.summary.raw_file_name = found.path.components.back();
  if (role == FileRole::raw_image && is_dsk_image_entry(run, found.path)) {
    run.summary.raw_image_refusal = RawImageRefusal::same_entry;
    raise_failure(run, error::file_already_open);
  }
  // Never another entry reached by its alias: a conversion overwrites no
  // file that the user did not name.
  if (role == FileRole::raw_image && found.last == FoundBy::alias) {
    run.summary.raw_image_refusal = RawImageRefusal::alias_of_another;
    raise_failure(run, error::path_file_access_error);
  }
  const Handle handle = open_in_file_system(run, role, found.path);
  file.handle = handle;
  file.entry = found.path;
  file.identity = files.identity(handle);
  // Closed before anything is written or cut: the input stays as it was.
  if (role == FileRole::raw_image && is_open_dsk_image(run, file.identity)) {
    run.summary.raw_image_refusal = RawImageRefusal::same_file;
    refuse_handle(run, handle, error::file_already_open);
  }
  // A terminal that a person types on is the keyboard, as "KYBD:" is: it
  // can be checked for, but gives no records, and nothing switches it to
  // raw mode. As the raw image it is a character device like any other.
  const bool keyboard = role != FileRole::raw_image && files.is_keyboard(handle);
  run.summary.dsk_image_is_keyboard = keyboard && role == FileRole::dsk_image;
  if (keyboard && role == FileRole::dsk_image) refuse_handle(run, handle, error::bad_file_mode);

  OpenFile& opened = add_to_run(run, std::move(file));
  if (role == FileRole::raw_image) run.summary.raw_image_opened = true;
  take_buffer(run, opened);
  if (!keyboard) switch_device_to_raw(run, opened);
}

}  // namespace

void open_file(Run& run, FileRole role, std::string_view typed_name) {
  open_named_file(run, role, typed_name, {});
}

void open_output_file(Run& run, const OutputName& name) {
  open_named_file(run, FileRole::raw_image, name.tail, name.file_name_of_entry);
}

}  // namespace vortalix
