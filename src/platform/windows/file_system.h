// Files by name on this host. The file system itself matches names without
// regard to case and opens Windows' device names (CON, NUL, COM1, ...) as
// character devices.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

class StopRequest;

// The name of a host path for the file system: the start directory and the
// components joined by "\".
[[nodiscard]] std::string join_host_path(const HostPath& path);

// The joined name as UTF-16 for CreateFileW, "\\?\"-prefixed when it is too
// long for MAX_PATH; nullopt when it has no UTF-16 form.
[[nodiscard]] std::optional<std::wstring> file_system_name(const HostPath& path);

class WindowsFileSystem final : public FileSystem {
 public:
  explicit WindowsFileSystem(const StopRequest& stop) : stop_(stop) {}
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  NamingRules naming() override {
    return {true,
            '\\',
            255,
            {".exe", "README.txt", true, HostCondition::console_device,
             "the closing of its console window, a logoff or a shutdown"}};
  }
  char current_drive() override;
  std::string current_directory(char drive) override;
  // The file system matches the name itself: without regard to case, and by
  // the short names it keeps. Device names and wildcards find no entry.
  std::optional<std::string> find_entry(const HostPath& directory, std::string_view name) override;
  std::optional<std::vector<std::string>> list_directory(const HostPath& directory) override;
  // GetShortPathNameW's last component; the long name itself where the
  // volume keeps no short name.
  std::optional<std::string> short_name(const HostPath& directory, std::string_view entry) override;
  std::optional<FileIdentity> entry_identity(const HostPath& directory,
                                             std::string_view name) override;
  Opened open(const HostPath& path, Access access) override;
  // As open for writing: Windows has no guard of that kind.
  Opened open_output(const HostPath& path) override { return open(path, Access::write); }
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
  struct OpenHandle {
    void* native = nullptr;  // HANDLE
    int serial_port = 0;     // 1 or 2 for COM1 and COM2
    bool console = false;    // opened by the console's name, CON
    bool console_mode_saved = false;
    unsigned long console_mode = 0;  // to put back at the close
  };
  Opened keep(const OpenHandle& file);
  void* native(Handle handle) const;

  const StopRequest& stop_;
  std::map<Handle, OpenHandle> open_;
  Handle next_handle_ = 1;
};

}  // namespace vortalix
