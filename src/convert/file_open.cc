#include "convert/file_open.h"

#include <array>

#include "convert/file_name.h"
#include "convert/output_block.h"
#include "driver/run.h"
#include "failure/failure_dispatch.h"

namespace vortalix {

namespace {

// What each open makes of the file system's answer. The DSK image's
// fall-backs and the creation of a missing raw image are handled before a
// fault gets here.
ErrorNumber open_failure_number(FileRole role, Fault fault) {
  if (ErrorNumber device = device_condition_number(fault); device != error::none)
    return device;
  switch (fault) {
    case Fault::not_found: return error::file_not_found;
    case Fault::path_not_found: return error::path_not_found;
    case Fault::access_denied: return error::path_file_access_error;
    case Fault::no_room: return error::too_many_files;
    case Fault::bad_name: return error::bad_file_name;
    default:
      switch (role) {
        case FileRole::existence_check: return error::file_not_found;
        case FileRole::dsk_image: return error::path_file_access_error;
        case FileRole::raw_image: return error::too_many_files;
      }
  }
  return error::device_io_error;
}

ErrorNumber create_failure_number(Fault fault) {
  if (ErrorNumber device = device_condition_number(fault); device != error::none)
    return device;
  if (fault == Fault::access_denied) return error::path_file_access_error;
  if (fault == Fault::bad_name) return error::bad_file_name;
  return error::too_many_files;
}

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

Handle open_in_file_system(Run& run, FileRole role, const HostPath& path) {
  FileSystem& files = run.platform.files;
  Opened opened;
  switch (role) {
    case FileRole::existence_check:
      opened = files.open(path, Access::read);
      break;
    case FileRole::dsk_image:
      // An image gone missing since the check is not created again.
      opened = open_dsk_image(files, path);
      break;
    case FileRole::raw_image:
      opened = files.open(path, Access::write);
      if (opened.fault == Fault::not_found) {
        if (Fault created = files.create(path); created != Fault::none)
          raise_failure(run, create_failure_number(created));
        opened = files.open(path, Access::write);
      }
      break;
  }
  if (opened.fault != Fault::none)
    raise_failure(run, open_failure_number(role, opened.fault));
  return opened.handle;
}

// The DSK image under another name: a link, or another spelling.
void refuse_same_file(Run& run, Handle handle, const OpenFile& candidate) {
  const OpenFile* image = run.files.find(FileRole::dsk_image);
  if (image == nullptr || image->handle < 0) return;
  if (image->identity && image->identity == candidate.identity) {
    // Closed before anything is written or cut: the input stays as it was.
    static_cast<void>(run.platform.files.close(handle));
    raise_failure(run, error::file_already_open);
  }
}

void take_buffer(Run& run, OpenFile& file) {
  file.buffer_size = file.role == FileRole::dsk_image
                         ? static_cast<std::size_t>(run.sizes.RECORD_LENGTH)
                         : file.role == FileRole::raw_image ? OUTPUT_BLOCK_SIZE
                                                            : CHECK_BUFFER_SIZE;
  file.buffer = run.platform.memory.allocate(file.buffer_size);
  if (!file.buffer) raise_failure(run, error::out_of_memory);
}

void switch_device_to_raw(Run& run, OpenFile& file) {
  file.character_device = run.platform.files.is_character_device(file.handle);
  if (file.character_device &&
      run.platform.files.set_raw_mode(file.handle) != Fault::none)
    raise_failure(run, error::device_io_error);
}

void open_serial_port(Run& run, FileRole role, DeviceWord word) {
  for (FileRole other : OpenFiles::CLOSING_ORDER)
    if (const OpenFile* open = run.files.find(other); open && open->device == word)
      raise_failure(run, error::file_already_open);
  Opened port = run.platform.files.open_serial_port(word == DeviceWord::com1 ? 1 : 2);
  if (port.fault != Fault::none) {
    ErrorNumber number = device_condition_number(port.fault);
    raise_failure(run, number != error::none ? number : error::device_unavailable);
  }
  OpenFile file;
  file.role = role;
  file.handle = port.handle;
  file.device = word;
  OpenFile& opened = run.files.add(std::move(file));
  take_buffer(run, opened);
  switch_device_to_raw(run, opened);
}

void open_device(Run& run, FileRole role, DeviceWord word) {
  switch (word) {
    case DeviceWord::pipe:
      raise_failure(run, error::device_unavailable);
    case DeviceWord::com1:
    case DeviceWord::com2:
      return open_serial_port(run, role, word);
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
  take_buffer(run, run.files.add(std::move(file)));
}

}  // namespace

void open_file(Run& run, FileRole role, std::string_view typed_name) {
  if (typed_name.empty()) raise_failure(run, error::bad_file_name_or_number);
  if (auto word = reserved_device(typed_name)) return open_device(run, role, *word);

  NameOutcome name =
      normalise_name(typed_name, run.platform.files.current_directory(
                                 run.platform.files.current_drive()));
  if (name.error != error::none) raise_failure(run, name.error);

  OpenFile file;
  file.role = role;
  file.normalised_name = std::move(name.normalised.name);
  // The same name as the open DSK image: refused before the file system is
  // touched.
  if (role == FileRole::raw_image) {
    const OpenFile* image = run.files.find(FileRole::dsk_image);
    if (image != nullptr && !image->device && image->normalised_name == file.normalised_name)
      raise_failure(run, error::file_already_open);
  }

  Handle handle = open_in_file_system(run, role, name.normalised.path);
  file.handle = handle;
  file.identity = run.platform.files.identity(handle);
  if (role == FileRole::raw_image) refuse_same_file(run, handle, file);

  OpenFile& opened = run.files.add(std::move(file));
  take_buffer(run, opened);
  switch_device_to_raw(run, opened);
}

}  // namespace vortalix
