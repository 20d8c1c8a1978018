// Files by name on this host. Components of a typed name are matched without
// regard to ASCII case; the exact spelling wins when it exists.
#pragma once

#include <termios.h>

#include <map>
#include <string>

#include "platform/platform.h"

namespace vortalix {

class PosixFileSystem final : public FileSystem {
 public:
  NamingRules naming() override { return {false, '/'}; }
  char current_drive() override { return 0; }
  std::string current_directory(char drive) override;
  Opened open(const HostPath& path, Access access) override;
  Fault create(const HostPath& path) override;
  Fault seek(Handle handle, std::uint64_t position) override;
  Transferred read(Handle handle, std::span<std::byte> into) override;
  Transferred write(Handle handle, std::span<const std::byte> bytes) override;
  bool is_character_device(Handle handle) override;
  Fault set_raw_mode(Handle handle) override;
  bool is_keyboard(Handle handle) override;
  std::optional<FileIdentity> identity(Handle handle) override;
  Fault close(Handle handle) override;
  Opened open_serial_port(int number) override;

 private:
  // Terminal settings to put back when the handle is closed.
  std::map<Handle, termios> raw_terminals_;
};

// The host path of a typed name, each component spelt as found in its
// directory, or as typed where nothing matches.
std::string resolve_host_path(const HostPath& path);

}  // namespace vortalix
