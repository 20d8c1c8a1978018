// The services of the host that the tool uses, and nothing more. Everything
// above this layer is plain C++ that reaches the host only through these
// interfaces, so that a whole run can be driven against a fake host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tone_step.h"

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
  no_room,   // a directory that has no room for another entry
  bad_name,  // a name the file system cannot spell (no UTF-16 form, say)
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
  // A signal asked the run to end while the operation was under way; the
  // operation itself may have done its work.
  stop_requested,
};

// The host's own condition behind a fault, for the line on standard error:
// each host maps its error codes onto these, and the text of each is the
// same on every host and locale. none where the fault came from no host
// error, or from one that the tool does not name.
enum class HostCondition : std::uint8_t {
  none,
  no_such_entry,
  not_a_directory,
  is_a_directory,
  permission_denied,
  not_permitted,
  marked_read_only,  // the file has no write permission, refused by the tool
  read_only_file_system,
  write_protected,
  text_file_busy,
  busy,
  sharing_violation,
  lock_violation,
  try_again,
  too_many_links,  // a loop of symbolic links
  name_too_long,
  invalid_name,
  no_unicode_form,
  too_many_open_files,
  too_many_open_files_in_system,
  no_space,
  quota_exceeded,
  file_too_large,
  io_error,
  no_such_device,
  no_such_device_or_address,
  no_medium,
  wrong_medium_type,
  not_ready,
  timed_out,
  data_error,
  seek_error,
  sector_not_found,
  write_fault,
  read_fault,
  general_failure,
  out_of_paper,
  out_of_memory,
  no_network_path,
  no_network_name,
  cannot_make,
  invalid_drive,
  not_connected,
  // Another program (another run of the tool, say) holds a lock on the file.
  locked_by_another_program,
  // Windows' own words for some of the above, which its platform gives.
  is_a_folder,
  not_a_folder,
  console_device,  // a name that Windows opens as the console (CON)
  printer_port,    // PRN, LPT1 to LPT9
};

struct Outcome {
  Fault fault = Fault::none;
  HostCondition condition = HostCondition::none;
  Outcome() = default;
  Outcome(Fault what, HostCondition why = HostCondition::none)  // NOLINT: a fault is an outcome
      : fault(what), condition(why) {}
  friend bool operator==(const Outcome& outcome, Fault other) { return outcome.fault == other; }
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

// A handle's identity, or why it could not be read.
struct IdentityRead {
  Fault fault = Fault::none;
  FileIdentity identity;
  HostCondition condition = HostCondition::none;
};

// What the name rules need to know of the host's names.
// How the host's programs, their documents and their help are named, for
// the hints on standard error.
struct HostWords {
  std::string_view program_suffix;           // ".exe"
  std::string_view manual = "man vortalix";  // where the tool is described
  bool slash_question_asks_help = false;     // "/?" is the host's ask for help
  // Why a terminal that a person types on is refused as the DSK image.
  HostCondition keyboard = HostCondition::none;
  // What the stop line calls the hang-up that stopped the run.
  std::string_view hang_up = "SIGHUP";
};

struct NamingRules {
  bool drives = false;                   // a name may start with a drive ("C:")
  char separator = '/';                  // of a normalised name
  std::size_t longest_entry_name = 255;  // bytes
  HostWords words = {};
};

// A name as the file system is to reach it: a directory to start from,
// spelt as the host spells it, then the components, each spelt as the
// entry it names (the tool's lookups find that spelling first; see
// convert/entry_lookup.h).
struct HostPath {
  std::string start;
  std::vector<std::string> components;
  // The start as it is reached from the working directory: so many ".."
  // steps up from it (0: the working directory itself); none when the name
  // starts at a root or at another drive's current directory. The POSIX
  // host opens relative to the working directory so, never through a path
  // that holds the working directory's own name, whatever its length.
  std::optional<std::size_t> levels_up;
  friend bool operator==(const HostPath&, const HostPath&) = default;
};

struct Opened {
  Fault fault = Fault::none;
  Handle handle = -1;
  HostCondition condition = HostCondition::none;
};

struct Transferred {
  Fault fault = Fault::none;
  std::size_t count = 0;
  HostCondition condition = HostCondition::none;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  [[nodiscard]] virtual NamingRules naming() = 0;
  // The current drive's letter; 0 on a host without drives.
  [[nodiscard]] virtual char current_drive() = 0;
  // The current directory of the drive (the only one where there are no
  // drives), as the host spells it; empty when it cannot be read or the
  // drive does not exist.
  [[nodiscard]] virtual std::string current_directory(char drive) = 0;
  // The entry that the host itself finds in the directory for the name, as
  // it is spelt on the disk: on a host that tells case apart, the name
  // itself when an entry is spelt exactly so (a link to nothing included);
  // on one that matches names itself, what it matched (another case, a
  // short name of its own). None when there is no such entry or the
  // directory cannot be reached. The directory is the path of its start
  // and components.
  [[nodiscard]] virtual std::optional<std::string> find_entry(const HostPath& directory,
                                                              std::string_view name) = 0;
  // The names of the directory's entries, "." and ".." left out, in no
  // particular order; none when it cannot be listed.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> list_directory(
      const HostPath& directory) = 0;
  // The short name that the file system itself keeps for an entry of the
  // directory (an 8.3 name of Windows); none where it keeps none.
  [[nodiscard]] virtual std::optional<std::string> short_name(const HostPath& directory,
                                                              std::string_view entry) = 0;
  // The file that the name finds in the directory (a link itself, not its
  // target), for telling which entry of the listing a name that the host
  // answers stands for. None where the host cannot tell, or has no need to:
  // its find_entry names the entry a short name stands for.
  [[nodiscard]] virtual std::optional<FileIdentity> entry_identity(const HostPath& directory,
                                                                   std::string_view name) = 0;
  // Opens an existing file; never creates one. The components are spelt as
  // on the disk.
  [[nodiscard]] virtual Opened open(const HostPath& path, Access access) = 0;
  // Opens an existing file for writing as the raw image, the way a shell's
  // ">" reaches it: where the host guards files in shared directories (a
  // file that another user planted in a sticky directory), the guard
  // applies. Never creates one: a missing file and a link to nothing are
  // not_found. Nothing is cut.
  [[nodiscard]] virtual Opened open_output(const HostPath& path) = 0;
  // Creates an empty file under the spelling of its last component; a file
  // spelt so that is there by now is left as it is (and no fault).
  [[nodiscard]] virtual Outcome create(const HostPath& path) = 0;
  [[nodiscard]] virtual Fault seek(Handle handle, std::uint64_t position) = 0;
  // May return fewer bytes than asked at the end of the file. Once a stop
  // signal came, a read may answer stop_requested: the run reads no more.
  [[nodiscard]] virtual Transferred read(Handle handle, std::span<std::byte> into) = 0;
  // A write of zero bytes cuts the file at its current position. Writes,
  // and closes, go on after a stop signal as before it: the end of the run
  // writes out the raw image's block and closes every file.
  [[nodiscard]] virtual Transferred write(Handle handle, std::span<const std::byte> bytes) = 0;
  // Writes what the file was given out to its disk (a regular file only;
  // anything else has nothing to write out). A file system that offers no
  // such step counts as written out.
  [[nodiscard]] virtual Outcome flush(Handle handle) = 0;
  // The size in bytes of a regular file; none for anything else (a device
  // has no size) or when it cannot be told.
  [[nodiscard]] virtual std::optional<std::uint64_t> regular_file_size(Handle handle) = 0;
  [[nodiscard]] virtual bool is_character_device(Handle handle) = 0;
  // A terminal that a person types on: the keyboard, not a serial line.
  [[nodiscard]] virtual bool is_keyboard(Handle handle) = 0;
  [[nodiscard]] virtual Fault set_raw_mode(Handle handle) = 0;
  // The file the handle is open on; a fault when it cannot be told, which
  // the caller must not take for another file.
  [[nodiscard]] virtual IdentityRead identity(Handle handle) = 0;
  // An exclusive lock, taken without waiting, on a byte range far beyond
  // any file's end, so that it blocks no program's reads or writes of the
  // file; it lasts until the handle is closed, and no other handle, in
  // this process or another, gets it meanwhile. Anything but a regular
  // file is not locked, and a file system that offers no locks counts as
  // locked: none. A lock held by another handle: sharing_violation, with
  // locked_by_another_program.
  [[nodiscard]] virtual Outcome lock_exclusively(Handle handle) = 0;
  [[nodiscard]] virtual Outcome close(Handle handle) = 0;
  // Serial port 1 or 2; no_such_unit when the machine has none.
  [[nodiscard]] virtual Opened open_serial_port(int number) = 0;
};

// Standard output and, for the key prompt, standard input. Layout (rows,
// columns, wrapping) is the console's business above this layer.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  [[nodiscard]] virtual bool output_is_terminal() = 0;
  [[nodiscard]] virtual int width() = 0;
  // Code page 437 bytes to standard output; a terminal shows them as the
  // same characters in its own character set. Takes no memory from the
  // heap, since the end of a run that ran out of it writes through here.
  virtual void write(std::string_view cp437) = 0;
  // One line of text (UTF-8, without its line end) to standard error,
  // written whole with its line end or not at all; no memory from the heap.
  virtual void write_error_line(std::string_view line) = 0;
  // Standard input and output are both the console, and the tool is the
  // one that the console's keys go to.
  [[nodiscard]] virtual bool may_ask_for_key() = 0;
  // Throws away keys typed ahead, then waits for one key, not echoed;
  // stop_requested when a stop signal ended the wait.
  [[nodiscard]] virtual Fault wait_for_key() = 0;
  // The console was made for the tool alone and closes when it ends (a
  // window opened for a file dropped on the program): the end of the run
  // asks for a key, so that its last lines can be read.
  [[nodiscard]] virtual bool closes_with_the_tool() { return false; }
};

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // The first step is sounding when this returns; the rest follow under a
  // timer of their own. The steps must outlive the tone: the generator keeps
  // no copy of them.
  virtual void play(std::span<const ToneStep> steps) = 0;
  virtual void silence() = 0;
};

// The numbers of the signals that stop a run, as stop_signal gives them on
// every host: POSIX's own numbers (a host without signals stands its stops
// for these).
namespace stop_signals {
inline constexpr int hang_up = 1;     // SIGHUP
inline constexpr int interrupt = 2;   // SIGINT
inline constexpr int quit = 3;        // SIGQUIT
inline constexpr int terminate = 15;  // SIGTERM
}  // namespace stop_signals

// What the run changes of the host for its length, and how it ends.
class Session {
 public:
  virtual ~Session() = default;
  // The break key switched off, and whatever else the host changes for a
  // run (a terminal's echo, the signals that end a run).
  virtual void take_over() = 0;
  // Everything that take_over changed, exactly as it was.
  virtual void put_back() = 0;
  // 0, or the number of the signal that asked the run to end.
  [[nodiscard]] virtual int stop_signal() = 0;
  [[noreturn]] virtual void end(int exit_status) = 0;
};

// The session's end, for callers that the compiler must know never go on:
// a virtual call does not carry that promise.
[[noreturn]] inline void end_process(Session& session, int exit_status) {
  session.end(exit_status);
  std::abort();  // not reached: the session ends the process
}

// After a call that concludes the run, which ends the process itself.
[[noreturn]] inline void end_after_conclusion(Session& session) { end_process(session, 255); }

// Memory for a file's buffer, from the C library's heap: it says no with a
// null pointer, not the way the tool's own strings run out.
struct BlockRelease {
  void operator()(std::byte* block) const noexcept { std::free(block); }
};
using Block = std::unique_ptr<std::byte[], BlockRelease>;

inline Block allocate_block(std::size_t size) {
  return Block(static_cast<std::byte*>(std::malloc(size)));
}

class Memory {
 public:
  virtual ~Memory() = default;
  // An empty block when the memory cannot be had.
  [[nodiscard]] virtual Block allocate(std::size_t size) = 0;
};

// The host as one run sees it.
struct Platform {
  // The arguments after the program's name, as UTF-8 text.
  std::span<const char* const> arguments;
  ConsoleDevice& console;
  FileSystem& files;
  ToneGenerator& tone;
  Session& session;
  Memory& memory;
};

}  // namespace vortalix
