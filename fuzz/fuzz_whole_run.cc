// Whole runs of the tool in-process against the in-memory host, with the
// command line, the DSK image and the host's behaviour all taken from the
// input.
//
// Input: five bytes that set up the host (below), then the command line up
// to the first line feed, then the DSK image's bytes.
//   byte 0: bit 0 standard output is a terminal, bit 1 so is standard input,
//           bit 2 the first serial port is present, bit 3 the disk has room
//           for only so many bytes (bytes 3 and 4), bit 4 GAME.DSK is marked
//           read-only, bit 5 memory of one size runs out (byte 3), bit 6 a
//           second fault (byte 2, the next call)
//   byte 1: the terminal's width (0 for 80)
//   byte 2: a fault at one file operation: low 3 bits the operation, high 5
//           bits the call (0: none); byte 3 picks the fault
//   bytes 3 and 4: the room on the disk, in units of 16 bytes
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_case.h"
#include "driver/main_flow.h"
#include "fuzz_check.h"
#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace {

using namespace vortalix;
using namespace vortalix::testing;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return vortalix::fuzzing::upper(x) == vortalix::fuzzing::upper(y);
         });
}

std::uint64_t inode_of_handle(FakeFileSystem& files, Handle handle) {
  return files.inode_of(handle);
}

// Sees every file operation of the run on its way to the fake host: which
// files were opened with read access, which were written, and the disk's
// room, which it keeps itself.
class Watcher final : public FileSystem {
 public:
  explicit Watcher(FakeFileSystem& files) : files_(files) {}

  std::set<std::uint64_t> read_from;  // inodes opened with read access
  std::set<std::uint64_t> written;    // inodes written or cut
  std::vector<std::string> created;   // every create asked for
  bool limited = false;
  std::size_t room = 0;

  NamingRules naming() override { return files_.naming(); }
  char current_drive() override { return files_.current_drive(); }
  std::string current_directory(char drive) override { return files_.current_directory(drive); }
  std::optional<std::string> find_entry(const HostPath& directory, std::string_view name) override {
    return files_.find_entry(directory, name);
  }
  std::optional<std::vector<std::string>> list_directory(const HostPath& directory) override {
    return files_.list_directory(directory);
  }
  std::optional<std::string> short_name(const HostPath& directory,
                                        std::string_view entry) override {
    return files_.short_name(directory, entry);
  }
  std::optional<FileIdentity> entry_identity(const HostPath& directory,
                                             std::string_view name) override {
    return files_.entry_identity(directory, name);
  }
  // The existence check and the DSK image are opened before the raw image;
  // an open for reading after it is the output open's look at the raw image
  // itself (its first record against the DSK image's).
  Opened open(const HostPath& path, Access access) override {
    Opened opened = files_.open(path, access);
    if (opened.fault == Fault::none && access != Access::write && !raw_image_opened_)
      read_from.insert(inode_of_handle(files_, opened.handle));
    return opened;
  }
  Opened open_output(const HostPath& path) override {
    raw_image_opened_ = true;
    return files_.open_output(path);
  }
  // The host's create is exclusive: a file that is there by now is left as
  // it is and opened next.
  Outcome create(const HostPath& path) override {
    std::string joined = path.start;
    for (const std::string& component : path.components) {
      if (joined.empty() || joined.back() != '/') joined += '/';
      joined += component;
    }
    created.push_back(joined);
    return files_.create(path);
  }
  Fault seek(Handle handle, std::uint64_t position) override {
    return files_.seek(handle, position);
  }
  Transferred read(Handle handle, std::span<std::byte> into) override {
    return files_.read(handle, into);
  }
  Transferred write(Handle handle, std::span<const std::byte> bytes) override {
    written.insert(inode_of_handle(files_, handle));
    if (limited && !bytes.empty()) {
      if (room == 0) return {Fault::none, 0};
      bytes = bytes.first(std::min(bytes.size(), room));
      Transferred sent = files_.write(handle, bytes);
      room -= sent.count;
      return sent;
    }
    return files_.write(handle, bytes);
  }
  bool is_character_device(Handle handle) override { return files_.is_character_device(handle); }
  Fault set_raw_mode(Handle handle) override { return files_.set_raw_mode(handle); }
  bool is_keyboard(Handle handle) override { return files_.is_keyboard(handle); }
  IdentityRead identity(Handle handle) override { return files_.identity(handle); }
  Outcome lock_exclusively(Handle handle) override { return files_.lock_exclusively(handle); }
  Outcome flush(Handle handle) override { return files_.flush(handle); }
  std::optional<std::uint64_t> regular_file_size(Handle handle) override {
    return files_.regular_file_size(handle);
  }
  Outcome close(Handle handle) override { return files_.close(handle); }
  Opened open_serial_port(int number) override {
    Opened opened = files_.open_serial_port(number);
    if (opened.fault == Fault::none) read_from.insert(inode_of_handle(files_, opened.handle));
    return opened;
  }

 private:
  FakeFileSystem& files_;
  bool raw_image_opened_ = false;
};

constexpr Operation OPERATIONS[] = {
    Operation::open,  Operation::create,   Operation::seek,         Operation::read,
    Operation::write, Operation::close,    Operation::set_raw_mode, Operation::serial_port,
    Operation::flush, Operation::identity, Operation::lock,
};
constexpr std::size_t REFUSED_SIZES[] = {512, 25000, 24999, 12281};

std::vector<std::byte> with_leading_byte(std::vector<std::byte> image, std::uint8_t byte) {
  if (!image.empty()) image[0] = std::byte{byte};
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t setup[5] = {0, 0, 0, 0, 0};
  const std::size_t taken = std::min<std::size_t>(size, 5);
  std::copy_n(data, taken, setup);
  data += taken;
  size -= taken;
  const std::uint8_t* line_end = std::find(data, data + size, std::uint8_t{'\n'});
  const std::string command_line(reinterpret_cast<const char*>(data),
                                 static_cast<std::size_t>(line_end - data));
  const std::uint8_t* image_start = line_end == data + size ? line_end : line_end + 1;
  const std::vector<std::byte> image(reinterpret_cast<const std::byte*>(image_start),
                                     reinterpret_cast<const std::byte*>(data + size));

  FakeHost host;
  host.console.terminal = setup[0] & 0x01;
  host.console.input_terminal = setup[0] & 0x02;
  host.console.columns = setup[1] == 0 ? 80 : setup[1];
  if (setup[0] & 0x04) host.files.serial_ports = {"/dev/ttyS0"};
  if (setup[0] & 0x20) host.memory.refuse_size = REFUSED_SIZES[setup[3] % 4];
  if (const int nth = setup[2] >> 3; nth != 0) {
    const Operation operation = OPERATIONS[setup[2] % std::size(OPERATIONS)];
    // Any fault but none: a planned none would pass for a success.
    const Fault fault = static_cast<Fault>(1 + setup[3] % 15);
    host.files.fail(operation, nth, fault);
    if (setup[0] & 0x40) host.files.fail(operation, nth + 1, fault);
  }

  // Images under several names, each with a leading byte of its own; an
  // older raw image, one marked read-only, a directory named like an image,
  // and a raw image's name that is a link to the image beside it.
  host.files.add_file("/work/GAME.DSK", with_leading_byte(image, 1));
  host.files.file("/work/GAME.DSK").read_only = setup[0] & 0x10;
  host.files.add_file("/work/game", with_leading_byte(image, 2));
  host.files.add_file("/work/SUB/DISK.DSK", with_leading_byte(image, 3));
  host.files.add_file("/work/OLD.DSK", with_leading_byte(image, 4));
  host.files.add_file("/work/OLD.720", bytes_of("an older raw image"));
  host.files.add_file("/work/RO.DSK", with_leading_byte(image, 5));
  host.files.add_file("/work/RO.720", bytes_of("a raw image marked read-only"));
  host.files.file("/work/RO.720").read_only = true;
  host.files.add_directory("/work/DIR.DSK");
  // Long names, reached by their aliases (MONKEY~1.DSK, LONGDI~1/GAME.DSK),
  // and a raw image that only an alias reaches.
  host.files.add_file("/work/Monkey Island.dsk", with_leading_byte(image, 7));
  host.files.add_file("/work/Long Dir/GAME.DSK", with_leading_byte(image, 8));
  host.files.add_file("/work/Loom (1990).dsk", with_leading_byte(image, 9));
  host.files.add_file("/work/Loom (1990).720", bytes_of("a raw image that only an alias reaches"));
  host.files.add_file("/work/L/GAME.DSK", with_leading_byte(image, 6));
  host.files.add_link("/work/L/GAME.720", "/work/L/GAME.DSK");

  std::map<std::string, std::vector<std::byte>> before;
  std::map<std::string, std::uint64_t> inode_of;
  for (const std::string& path : host.files.paths()) {
    before[path] = host.files.file(path).data;
    inode_of[path] = host.files.file(path).inode;
  }

  Watcher watcher(host.files);
  watcher.limited = setup[0] & 0x08;
  watcher.room = (std::size_t{setup[3]} << 8 | setup[4]) * 16;
  const char* const argument = command_line.c_str();
  const std::span<const char* const> arguments(&argument, command_line.empty() ? 0 : 1);
  Platform platform{arguments, host.console, watcher, host.tone, host.session, host.memory};
  const int status = run_to_end(platform);

  FUZZ_CHECK(status >= 0 && status <= 255);
  // Every path ends the run: no file left open, nothing left changed.
  FUZZ_CHECK(host.files.open_handles() == 0);
  FUZZ_CHECK(!host.session.off);
  FUZZ_CHECK(!host.tone.sounding);
  if (!host.console.terminal) FUZZ_CHECK(host.console.output.starts_with(BANNER_BYTES));

  // At most three lines on standard error (a wrong size, the failure or
  // stop, a hint), each the tool's own.
  FUZZ_CHECK(std::count(host.console.errors.begin(), host.console.errors.end(), '\n') <= 3);
  for (std::size_t at = 0; at < host.console.errors.size();
       at = host.console.errors.find('\n', at) + 1)
    FUZZ_CHECK(host.console.errors.compare(at, 10, "vortalix: ") == 0);
  if (status != 0) FUZZ_CHECK(!host.console.errors.empty());

  // Only the raw image is ever created, once at most: never the DSK image.
  FUZZ_CHECK(watcher.created.size() <= 1);
  for (const std::string& path : watcher.created)
    FUZZ_CHECK(path.size() >= 4 && equal_ignoring_case(path.substr(path.size() - 4), ".720"));

  // No file that was opened to be read is ever written to, and every file
  // that was not written keeps its bytes: the DSK image is never changed.
  for (std::uint64_t inode : watcher.written) FUZZ_CHECK(watcher.read_from.count(inode) == 0);
  for (const auto& [path, bytes] : before)
    if (watcher.written.count(inode_of[path]) == 0) FUZZ_CHECK(host.files.file(path).data == bytes);

  if (status == 0 && watcher.written.empty() && !host.console.terminal)
    FUZZ_CHECK(host.console.output == BANNER_BYTES + USAGE_BYTES);
  if (status == 0 && !watcher.written.empty()) {
    // A conversion: one raw image, exactly the disk, whichever image was
    // read (they differ in their leading byte only).
    FUZZ_CHECK(watcher.written.size() == 1);
    const std::uint64_t raw_inode = *watcher.written.begin();
    bool found = false;
    for (const std::string& path : host.files.paths()) {
      const FakeFile& file = host.files.file(path);
      if (file.inode != raw_inode || file.character_device) continue;
      found = true;
      FUZZ_CHECK(file.data == disk_of(image));
    }
    FUZZ_CHECK(found || host.files.serial_ports.size() == 1);
    if (!host.console.terminal) {
      FUZZ_CHECK(host.console.output.ends_with(DONE_BYTES));
      FUZZ_CHECK(host.console.output.find(PROGRESS_BYTES) != std::string::npos);
    }
  }
  return 0;
}
