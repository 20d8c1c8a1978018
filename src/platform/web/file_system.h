// The run's folder in the page: the root "/", which is also the current
// directory, holding the image that the user chose under the name the
// browser gave it, and the files that the run makes beside it. The image's
// bytes stay with the page and are read through it; it is never written.
// Names are matched as spelt: other spellings, and long names through
// their aliases, are the lookups' business above this layer.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

class WebFileSystem final : public FileSystem {
 public:
  // No image when the name is empty.
  explicit WebFileSystem(std::string_view image_name);
  ~WebFileSystem() override;
  WebFileSystem(const WebFileSystem&) = delete;
  WebFileSystem& operator=(const WebFileSystem&) = delete;

  // The hints name the notes on the page, where a user reads about the tool.
  NamingRules naming() override {
    return {false, '/', LONGEST_NAME, HostWords{.manual = "the notes on this page"}};
  }
  char current_drive() override { return 0; }
  std::string current_directory(char) override { return "/"; }
  std::optional<std::string> find_entry(const HostPath& directory, std::string_view name) override;
  std::optional<std::vector<std::string>> list_directory(const HostPath& directory) override;
  std::optional<std::string> short_name(const HostPath&, std::string_view) override {
    return std::nullopt;
  }
  std::optional<FileIdentity> entry_identity(const HostPath& directory,
                                             std::string_view name) override;
  Opened open(const HostPath& path, Access access) override;
  Opened open_output(const HostPath& path) override { return open(path, Access::write); }
  Outcome create(const HostPath& path) override;
  Fault seek(Handle handle, std::uint64_t position) override;
  Transferred read(Handle handle, std::span<std::byte> into) override;
  Transferred write(Handle handle, std::span<const std::byte> bytes) override;
  Outcome flush(Handle) override { return Fault::none; }
  std::optional<std::uint64_t> regular_file_size(Handle handle) override;
  bool is_character_device(Handle) override { return false; }
  bool is_keyboard(Handle) override { return false; }
  Fault set_raw_mode(Handle) override { return Fault::none; }
  IdentityRead identity(Handle handle) override;
  // The folder is the run's own: no other run can hold the raw image.
  Outcome lock_exclusively(Handle) override { return Fault::none; }
  Outcome close(Handle handle) override;
  Opened open_serial_port(int) override { return {Fault::no_such_unit, -1}; }

  // Each file that the run made, with its bytes as they are now.
  void hand_over_made_files(void (*take)(std::string_view name, const std::byte* bytes,
                                         std::size_t size)) const;

  static constexpr std::size_t LONGEST_NAME = 255;  // bytes, as on most disks

 private:
  // A file of the folder. The page's image has no bytes here.
  struct Entry {
    std::string name;
    bool from_page = false;
    std::byte* bytes = nullptr;  // from the C library's heap
    std::size_t size = 0;
    std::size_t capacity = 0;
  };
  struct OpenFile {
    std::size_t entry = 0;
    Access access = Access::read;
    std::uint64_t position = 0;
    bool in_use = false;
  };
  static constexpr std::uint64_t DEVICE = 1;

  // The entry a path names: in the folder, which it reaches from the root
  // or from the current directory; none where it names the folder itself.
  struct Found {
    Fault fault = Fault::none;
    std::optional<std::size_t> entry;
    std::string name;  // the last component, for a file to be made
  };
  [[nodiscard]] Found find(const HostPath& path) const;
  [[nodiscard]] bool is_the_folder(const HostPath& directory) const;
  [[nodiscard]] std::optional<std::size_t> entry_named(std::string_view name) const;
  [[nodiscard]] OpenFile* open_file(Handle handle);
  [[nodiscard]] std::uint64_t size_of(const Entry& entry) const;
  // Room for size bytes; false when the memory cannot be had.
  [[nodiscard]] static bool reserve(Entry& entry, std::size_t size);

  std::vector<Entry> entries_;
  // As many as a run holds open, and more: no memory taken while the run
  // ends.
  std::array<OpenFile, 8> open_files_{};
};

}  // namespace vortalix
