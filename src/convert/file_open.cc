#include "convert/file_open.h"

#include "convert/entry_lookup.h"
#include "convert/output_block.h"
#include "convert/reserved_device.h"
#include "failure/failure_dispatch.h"
#include "failure/fault_numbers.h"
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

// The existence check reads only; the DSK image, gone missing since the
// check, is not created again.
Handle open_in_file_system(Run& run, FileRole role, const HostPath& path) {
  FileSystem& files = run.platform.files;
  const Opened opened =
      role == FileRole::dsk_image ? open_dsk_image(files, path) : files.open(path, Access::read);
  end_if_stopped(run, opened.handle);
  if (opened.fault != Fault::none)
    raise_failure(run, open_failure_number(role, opened.fault), opened.condition);
  return opened.handle;
}

// The role is free by construction: each open comes once, after the file
// before it in that role was closed. Should it not be, the table's
// bookkeeping is broken.
OpenFile& add_to_run(Run& run, OpenFile file) {
  const Handle handle = file.handle;
  OpenFile* added = run.files.add(std::move(file));
  if (added == nullptr) {
    if (handle >= 0) refuse_handle(run, handle, {error::file_table_corrupt});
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

}  // namespace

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

void end_if_stopped(Run& run, Handle handle) {
  if (run.platform.session.stop_signal() == 0) return;
  if (handle >= 0) static_cast<void>(run.platform.files.close(handle));
  raise_failure(run, error::stop_requested);
}

void refuse_handle(Run& run, Handle handle, StepFailure failure) {
  static_cast<void>(run.platform.files.close(handle));
  raise_failure(run, failure);
}

NormalisedName normalised_or_refused(Run& run, std::string_view typed_name) {
  FileSystem& files = run.platform.files;
  const NameHost host{files.naming(), files.current_drive(),
                      [&files](char drive) { return files.current_directory(drive); }};
  NameOutcome name = normalise_name(typed_name, host);
  run.summary.note_name_read(name.too_long);
  // On a host with drives, the rules find no drive only where its root is
  // no directory.
  const bool no_drive = name.error == error::device_unavailable && files.naming().drives;
  if (name.error != error::none)
    raise_failure(run, name.error, no_drive ? HostCondition::invalid_drive : HostCondition::none);
  return std::move(name.normalised);
}

void add_opened_file(Run& run, OpenFile file, bool keyboard) {
  OpenFile& opened = add_to_run(run, std::move(file));
  if (opened.role == FileRole::raw_image) run.summary.note_raw_image_opened();
  take_buffer(run, opened);
  if (!keyboard) switch_device_to_raw(run, opened);
}

void open_file(Run& run, FileRole role, std::string_view typed_name) {
  note_subject(run, Subject::input);
  if (typed_name.empty()) raise_failure(run, error::bad_file_name_or_number);
  if (auto word = reserved_device(typed_name)) return open_device(run, role, *word);

  NormalisedName name = normalised_or_refused(run, typed_name);
  // Each component spelt as the entry it names.
  const ResolvedPath found = resolve_path(run, name.path);
  OpenFile file;
  file.role = role;
  file.normalised_name = std::move(name.name);
  file.handle = open_in_file_system(run, role, found.path);
  file.entry = found.path;
  // A terminal that a person types on is the keyboard, as "KYBD:" is: it
  // can be checked for, but gives no records, and nothing switches it to
  // raw mode.
  const bool keyboard = run.platform.files.is_keyboard(file.handle);
  run.summary.note_dsk_image_is_keyboard(keyboard && role == FileRole::dsk_image);
  if (keyboard && role == FileRole::dsk_image)
    refuse_handle(run, file.handle, {error::bad_file_mode});
  add_opened_file(run, std::move(file), keyboard);
}

}  // namespace vortalix
