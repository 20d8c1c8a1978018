// The services of the host that the tool uses, and nothing more. Everything
// above this layer is plain C++ that reaches the host only through these
// interfaces, so that a whole run can be driven against a fake host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vortalix {

// What a file or device operation met. The first group is what the file
// system says about a name; disk_full is a write that placed fewer bytes than
// asked; the last group are disk and device conditions.
enum class Fault : std::uint8_t {
  none,
  not_found,
  path_not_found,
  access_denied,
  sharing_violation,
  no_room,  // a directory that has no room for another entry
  other,
  disk_full,
  write_protected,
  no_such_unit,
  out_of_paper,
  write_fault,
  drive_not_ready,
  unknown_medium,
  device_not_ready,
  device_condition,  // any other condition of a disk or device
  stop_requested,    // a stop signal came before or during the operation
};

enum class Access : std::uint8_t { read, write, read_write };

// A host handle; only the platform knows what it means.
using Handle = int;

// Two handles with the same identity are the same file, however they were
// named.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A name as the file system is to look it up: a directory to start from,
// spelt as the host spells it, then the components as the user typed them.
// Components are matched without regard to ASCII case.
struct HostPath {
  std::string start;
  std::vector<std::string> components;
  friend bool operator==(const HostPath&, const HostPath&) = default;
};

struct Opened {
  Fault fault = Fault::none;
  Handle handle = -1;
};

struct Transferred {
  Fault fault = Fault::none;
  std::size_t count = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The working directory, as the host spells it; empty when it cannot be
  // read.
  virtual std::string current_directory() = 0;
  // Opens an existing file; never creates one.
  virtual Opened open(const HostPath& path, Access access) = 0;
  // Creates an empty file under the typed spelling of its last component.
  virtual Fault create(const HostPath& path) = 0;
  virtual Fault seek(Handle handle, std::uint64_t position) = 0;
  // May return fewer bytes than asked at the end of the file.
  virtual Transferred read(Handle handle, std::span<std::byte> into) = 0;
  // A write of zero bytes cuts the file at its current position.
  virtual Transferred write(Handle handle, std::span<const std::byte> bytes) = 0;
  virtual bool is_character_device(Handle handle) = 0;
  virtual Fault set_raw_mode(Handle handle) = 0;
  virtual FileIdentity identity(Handle handle) = 0;
  // A terminal a person types on (the controlling terminal, a virtual
  // console, any pseudo-terminal), not a serial port.
  [[nodiscard]] virtual bool is_keyboard(Handle) { return false; }
  virtual Fault close(Handle handle) = 0;
  // Serial port 1 or 2; no_such_unit when the machine has none.
  virtual Opened open_serial_port(int number) = 0;
};

// Standard output and, for the key prompt, standard input. Layout (rows,
// columns, wrapping) is the console's business above this layer.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual bool output_is_terminal() = 0;
  virtual int width() = 0;
  // Code page 437 bytes to standard output; a UTF-8 terminal shows them as
  // the same characters in UTF-8.
  virtual void write(std::string_view cp437) = 0;
  // Standard input and output both the console, and the tool the
  // terminal's foreground group: a key can be asked for.
  [[nodiscard]] virtual bool may_ask_for_key() = 0;
  // Throws away keys typed ahead, then waits for one key, not echoed;
  // stop_requested when a stop signal ended the wait.
  [[nodiscard]] virtual Fault wait_for_key() = 0;
};

// One step of a tone: a square wave of divisor (of the 1,193,180 Hz clock)
// and frequency_hz, or silence when frequency_hz is 0, for ticks of the
// 1,193,180 / 2048 Hz tone timer.
struct ToneStep {
  unsigned frequency_hz = 0;
  unsigned divisor = 0;
  unsigned ticks = 0;
  friend bool operator==(const ToneStep&, const ToneStep&) = default;
};

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // Returns at once; the steps then sound under a timer of their own.
  virtual void play(std::span<const ToneStep> steps) = 0;
  // Stops whatever is sounding, at once.
  virtual void silence() = 0;
};

class BreakKey {
 public:
  virtual ~BreakKey() = default;
  virtual void switch_off() = 0;
  virtual void restore() = 0;
  // 0, or the signal that asked the run to end.
  [[nodiscard]] virtual int stop_signal() { return 0; }
};

// The run's hold on the process and its terminal.
class Session {
 public:
  virtual ~Session() = default;
  // Break key off; on POSIX: the terminal's echo off when the tool is the
  // controlling terminal's foreground group, stop, crash and job-control
  // signal handlers installed.
  virtual void take_over() = 0;
  // Everything exactly as it was before take_over.
  virtual void put_back() = 0;
  // 0, or the signal (SIGTERM, SIGHUP, SIGQUIT) that asked the run to end.
  [[nodiscard]] virtual int stop_signal() = 0;
  // Ends the process.
  [[noreturn]] virtual void end(int exit_status) = 0;
};

using Block = std::unique_ptr<std::byte[]>;

class Memory {
 public:
  virtual ~Memory() = default;
  // An empty block when the memory cannot be had.
  virtual Block allocate(std::size_t size) = 0;
};

// The host as one run sees it.
struct Platform {
  // The command line after the program's name, ending with a carriage return.
  std::string command_line;
  ConsoleDevice& console;
  FileSystem& files;
  ToneGenerator& tone;
  BreakKey& break_key;
  Memory& memory;
};

}  // namespace vortalix
