// A host in memory for in-process runs of the whole tool: files, a console
// that records what it is given, a tone and a break key that log their use,
// memory that can run out, and faults injected at any file operation.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix::testing {

// Everything the run did to the host, in order, for tests of ordering.
using EventLog = std::vector<std::string>;

class FakeConsole final : public ConsoleDevice {
 public:
  explicit FakeConsole(EventLog& log) : log_(log) {}
  bool output_is_terminal() override { return terminal; }
  int width() override { return columns; }
  void write(std::string_view cp437) override;
  void write_error_line(std::string_view line) override;
  bool may_ask_for_key() override { return terminal && input_terminal; }
  Fault wait_for_key() override;
  bool closes_with_the_tool() override { return own_window; }

  bool terminal = false;
  bool input_terminal = false;
  int columns = 80;
  std::string output;
  std::string errors;  // standard error: each line with its "\n"
  int keys_waited_for = 0;
  Fault key_wait_ends_with = Fault::none;  // stop_requested: a signal ends it
  bool own_window = false;                 // a console that closes with the tool

 private:
  EventLog& log_;
};

class FakeTone final : public ToneGenerator {
 public:
  explicit FakeTone(EventLog& log) : log_(log) {}
  void play(std::span<const ToneStep> steps) override;
  void silence() override;
  std::vector<ToneStep> played;
  bool sounding = false;

 private:
  EventLog& log_;
};

// What the session's end throws, so that the test gets control back.
struct FakeRunEnded {
  int exit_status;
};

class FakeSession final : public Session {
 public:
  explicit FakeSession(EventLog& log) : log_(log) {}
  void take_over() override;
  void put_back() override;
  int stop_signal() override { return stop; }
  [[noreturn]] void end(int exit_status) override;
  bool off = false;  // the break key, while taken over
  int stop = 0;      // the signal that asked the run to end

 private:
  EventLog& log_;
};

class FakeMemory final : public Memory {
 public:
  Block allocate(std::size_t size) override;
  // Allocations of this size fail.
  std::optional<std::size_t> refuse_size;
  std::vector<std::size_t> allocated;
};

enum class Operation {
  open,
  create,
  seek,
  read,
  write,
  close,
  set_raw_mode,
  serial_port,
  flush,
  identity,
  lock,
};

struct FakeFile {
  std::vector<std::byte> data;
  bool read_only = false;         // no write permission bits
  bool character_device = false;  // reads give nothing, writes are counted
  bool keyboard = false;          // a terminal that a person types on
  std::uint64_t inode = 0;
};

class FakeFileSystem final : public FileSystem {
 public:
  explicit FakeFileSystem(EventLog& log) : log_(log) { add_directory(working_directory); }

  // Files and directories by absolute path; directories of a file are made
  // on the way.
  void add_file(const std::string& path, std::vector<std::byte> data = {});
  void add_directory(const std::string& path);
  // Another name for the same file.
  void add_link(const std::string& path, const std::string& target);
  bool exists(const std::string& path) const;
  FakeFile& file(const std::string& path);
  std::vector<std::string> paths() const;

  // The fault for the nth (from 1) call of an operation, counted over the
  // whole run; or for every call that the predicate picks.
  void fail(Operation operation, int nth, Fault fault,
            HostCondition condition = HostCondition::none);
  std::function<Fault(Operation, const std::string& path)> fault_for;
  // Writes past this many bytes in all come out short.
  std::optional<std::size_t> space_left;

  // Directories that cannot be listed (entered, but not read).
  std::set<std::string> unlisted;
  // How often each directory was listed.
  std::map<std::string, int> listings_read;
  // A file system that matches names itself, as Windows' does: without
  // regard to case, and by the short names below (full path to short
  // name); otherwise names are matched exactly, as on POSIX.
  bool matches_like_windows = false;
  std::map<std::string, std::string> short_names;
  // A file system that answers lookups of the short names above, in any
  // case, as a FAT volume does, without saying which entry they stand for:
  // find_entry gives back the name it was asked, the listing holds only the
  // entries' own names, and short_name knows none.
  bool answers_short_names_like_fat = false;

  std::string working_directory = "/work";
  std::vector<std::string> serial_ports;  // "/dev/ttyS0" present, say
  bool identity_fails = false;            // no handle's identity can be told
  // Files that another run holds locked, by path.
  std::set<std::string> locked_elsewhere;
  // Whether the file at the path is locked by one of this run's handles.
  bool locked(const std::string& path) const;
  // The working directory's spelling is one string too many for the heap:
  // reading it runs the tool's strings out of memory.
  bool strings_run_out = false;
  int open_handles() const { return static_cast<int>(handles_.size()); }
  // The inode of the file a handle is open on, for a test's own bookkeeping:
  // no fault, no log, no count.
  std::uint64_t inode_of(Handle handle) const { return files_.at(handles_.at(handle).path).inode; }
  int calls(Operation operation) const;

  NamingRules naming() override { return {false, '/', 255, words}; }
  // The words of the host the hints name: a POSIX host's, unless a test
  // gives Windows' own.
  HostWords words;
  char current_drive() override { return 0; }
  std::string current_directory(char) override;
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
  Fault set_raw_mode(Handle handle) override;
  bool is_keyboard(Handle handle) override;
  IdentityRead identity(Handle handle) override;
  Outcome lock_exclusively(Handle handle) override;
  Outcome close(Handle handle) override;
  Opened open_serial_port(int number) override;

 private:
  struct OpenHandle {
    std::string path;
    Access access;
    std::uint64_t position = 0;
    bool locked = false;
  };
  std::optional<Outcome> injected(Operation operation, const std::string& path);
  // The entry a full path names: that path, or on a file system that
  // matches like Windows' the first equal ignoring case or by short name.
  std::optional<std::string> lookup(const std::string& path) const;
  std::vector<std::string> children_of(const std::string& directory) const;
  bool is_directory(const std::string& path) const;
  std::string canonical(const std::string& path) const;

  EventLog& log_;
  std::map<std::string, FakeFile> files_;
  std::map<std::string, std::string> links_;
  std::vector<std::string> directories_{"/"};
  std::map<Handle, OpenHandle> handles_;
  std::map<Operation, int> counts_;
  std::map<std::pair<Operation, int>, Outcome> planned_;
  Handle next_handle_ = 3;
  std::uint64_t next_inode_ = 100;
};

// A whole run on the platform, to its end; the exit status.
int run_to_end(Platform& platform);

// One run of the tool against a fake host.
struct FakeHost {
  FakeHost() = default;
  FakeHost(const FakeHost&) = delete;

  // The command line as one argument; none when it is empty.
  int run(const std::string& command_line);
  // The arguments after the program's name, each as given.
  int run_arguments(const std::vector<std::string>& arguments);
  // A stop signal comes while the nth call (from 1) of an operation on the
  // file at path runs. The operation itself goes on (an open still opens, a
  // write still writes), except a read, which the host answers with the
  // stop, as a read interrupted by the signal does.
  void stop_at(Operation operation, const std::string& path, int nth, int signal);

  EventLog log;
  FakeConsole console{log};
  FakeFileSystem files{log};
  FakeTone tone{log};
  FakeSession session{log};
  FakeMemory memory;
};

std::vector<std::byte> bytes_of(std::string_view text);
// A DSK image whose disk byte i is (i * 7 + 3) mod 251, behind a leading 0x56.
std::vector<std::byte> patterned_dsk_image(std::size_t size = 737281);
// The disk of a DSK image: bytes 1 to 737,280, zero-filled when short.
std::vector<std::byte> disk_of(const std::vector<std::byte>& dsk_image);

}  // namespace vortalix::testing
