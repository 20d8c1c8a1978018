// Files by name on this host, which tells case apart: a name finds the entry
// spelt exactly so (other spellings are the lookups' business above). Names
// are opened relative to the working directory, one directory at a time.
#pragma once

#include <termios.h>

#include <array>
#include <string>

#include "platform/platform.h"

namespace vortalix {

class PosixFileSystem final : public FileSystem {
 public:
  NamingRules naming() override;
  char current_drive() override;
  std::string current_directory(char drive) override;
  std::optional<std::string> find_entry(const HostPath& directory, std::string_view name) override;
  std::optional<std::vector<std::string>> list_directory(const HostPath& directory) override;
  std::optional<std::string> short_name(const HostPath& directory, std::string_view entry) override;
  std::optional<FileIdentity> entry_identity(const HostPath& directory,
                                             std::string_view name) override;
  Opened open(const HostPath& path, Access access) override;
  Opened open_output(const HostPath& path) override;
  Outcome create(const HostPath& path) override;
  Fault seek(Handle handle, std::uint64_t position) override;
  Transferred read(Handle handle, std::span<std::byte> into) override;
  Transferred write(Handle handle, std::span<const std::byte> bytes) override;
  Outcome flush(Handle handle) override;
  std::optional<std::uint64_t> regular_file_size(Handle handle) override;
  bool is_character_device(Handle handle) override;
  bool is_keyboard(Handle handle) override;
  Fault set_raw_mode(Handle handle) override;
  IdentityRead identity(Handle handle) override;
  Outcome lock_exclusively(Handle handle) override;
  Outcome close(Handle handle) override;
  Opened open_serial_port(int number) override;

 private:
  // Terminal settings to put back when the handle is closed: one for each
  // file that a run can hold open. Kept here, not on the heap, so that the
  // end of a run short of memory can still close them.
  struct RawTerminal {
    Handle handle = -1;
    termios saved{};
  };
  std::array<RawTerminal, 3> raw_terminals_{};
};

}  // namespace vortalix
