// The files of a run. The run owns them, not the step that opened them, so
// that a failure can be reported while they are still open and the end of
// the run closes whatever is left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/device_word.h"

namespace vortalix {

// Each role is held by at most one file at a time.
enum class FileRole : std::uint8_t { existence_check, dsk_image, raw_image };

struct OpenFile {
  FileRole role = FileRole::existence_check;
  // -1 for a device word with nothing of the host behind it.
  Handle handle = -1;
  std::optional<DeviceWord> device;
  std::string normalised_name;  // empty for a device word
  // The entry it was opened by: each component as spelt on the disk.
  HostPath entry;
  // Read without positioning; written a byte at a time, never cut.
  bool character_device = false;
  // The record buffer of the DSK image, or the output block of the raw image.
  Block buffer;
  std::size_t buffer_size = 0;
  std::size_t block_fill = 0;
  bool cut = false;  // the raw image has been cut to zero length
};

class OpenFiles {
 public:
  // Null when the role is held already: the table never lets go of a file
  // that is still open.
  [[nodiscard]] OpenFile* add(OpenFile file) {
    auto& slot = slots_[index(file.role)];
    if (slot) return nullptr;
    slot = std::move(file);
    return &*slot;
  }
  [[nodiscard]] OpenFile* find(FileRole role) {
    auto& slot = slots_[index(role)];
    return slot ? &*slot : nullptr;
  }
  [[nodiscard]] const OpenFile* find(FileRole role) const {
    const auto& slot = slots_[index(role)];
    return slot ? &*slot : nullptr;
  }
  // Takes the file out of the table, so that a failure while it is being
  // closed does not close it again.
  [[nodiscard]] std::optional<OpenFile> take(FileRole role) {
    std::optional<OpenFile> file;
    file.swap(slots_[index(role)]);
    return file;
  }

  static constexpr std::array<FileRole, 3> CLOSING_ORDER{FileRole::existence_check,
                                                         FileRole::dsk_image, FileRole::raw_image};

 private:
  static std::size_t index(FileRole role) { return static_cast<std::size_t>(role); }
  std::array<std::optional<OpenFile>, 3> slots_;
};

}  // namespace vortalix
