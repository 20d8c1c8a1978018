// What the batch command needs of the host: folders reached by handles that
// it opened, entries looked at through those handles, a private folder of
// its own, the tool started as a child in a folder given by handle, and the
// signals that stop a run. Each host implements it in its own folder; the
// batch command above it knows no host.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vortalix {

enum class EntryKind : std::uint8_t {
  missing,  // no such entry, or a symbolic link to nothing
  regular,
  folder,
  device,
  other,    // a FIFO, a socket
  unknown,  // its facts could not be read (the condition says why)
};

struct EntryFacts {
  EntryKind kind = EntryKind::missing;
  std::uint64_t size = 0;
  FileIdentity identity;
  bool read_only = false;  // no write permission at all, as the tool counts it
  HostCondition condition = HostCondition::none;
};

// An open folder: only the host knows its handle.
class Folder {
 public:
  virtual ~Folder() = default;
};

struct ToolRun {
  bool started = false;  // false: the tool could not be started (condition)
  int status = 0;        // its exit status, 128 + N when it died of signal N
  std::string standard_error;
  HostCondition condition = HostCondition::none;
};

// How a file got into the private folder.
enum class Placed : std::uint8_t { linked, copied, failed };

class BatchHost {
 public:
  virtual ~BatchHost() = default;

  virtual std::span<const std::string> arguments() = 0;
  // The tool to run: named by the environment (VORTALIX), else the
  // vortalix beside this program, else the one on the search path; empty
  // when none is found. Absolute, so that no working directory changes it.
  virtual std::string tool() = 0;

  // The characters that separate a name's components ("/"; on Windows
  // "\\" too), the first of them the one a shown name is joined with.
  virtual std::string_view separators() = 0;
  // How a command line quotes a name: between single quotes as a POSIX
  // shell does, or between double quotes as cmd.exe and PowerShell take it.
  virtual bool quotes_with_double_quotes() = 0;

  virtual void write_out(std::string_view text) = 0;
  virtual void write_error(std::string_view text) = 0;

  // The facts of a name given on the command line, its links followed.
  virtual EntryFacts facts_of_path(const std::string& path) = 0;
  // A folder by the name given (relative to the working directory the
  // program started in), links followed; none with why where it cannot be
  // opened.
  virtual std::unique_ptr<Folder> open_folder(const std::string& path, HostCondition& why) = 0;
  virtual EntryFacts facts_of_folder(Folder& folder) = 0;
  // An entry of the folder, reached through its handle; follow_links false
  // looks at a symbolic link itself (a link is then "other").
  virtual EntryFacts facts_of(Folder& folder, std::string_view entry, bool follow_links) = 0;
  // The folder's entries, "." and ".." left out, in no order.
  virtual std::vector<std::string> entries(Folder& folder, HostCondition& why) = 0;

  // Holds DIR for this run alone, until the folder is closed: the
  // condition lock_violation where another run holds it.
  virtual HostCondition lock(Folder& folder) = 0;
  // A new folder inside the given one that only this process's user can
  // reach, reached from here on through its handle alone; its name in
  // name.
  virtual std::unique_ptr<Folder> make_private_folder(Folder& inside, std::string& name,
                                                      HostCondition& why) = 0;
  // Removes the private folder made so, with what it holds, if that name
  // still names it.
  virtual void remove_private_folder(Folder& inside, const std::string& name, Folder& folder) = 0;
  // Puts the entry of one folder into another under the same name: a hard
  // link to the very file whose facts are given, or a copy of it where no
  // link can be made; never onto a name that exists.
  virtual Placed place(Folder& from, std::string_view entry, const EntryFacts& expected,
                       Folder& into, HostCondition& why) = 0;
  // Moves an entry of one folder into another as target: replacing only a
  // regular file where replace is true, onto no existing name where it is
  // false.
  virtual HostCondition move(Folder& from, std::string_view entry, Folder& into,
                             std::string_view target, bool replace) = 0;
  virtual void remove(Folder& folder, std::string_view entry) = 0;

  // The tool run with one argument, the child's working directory being
  // the folder of the handle; its standard input and output lead nowhere,
  // its standard error is kept. A stop asked meanwhile by SIGTERM, SIGHUP
  // or SIGQUIT is passed on to it.
  virtual ToolRun run_tool(const std::string& tool, Folder& in, std::string_view argument) = 0;

  // The signal that asked the run to stop (SIGINT's number for the break
  // key or its counterpart), 0 for none yet; and that number's name.
  virtual int stop_signal() = 0;
  virtual int break_signal() = 0;
  virtual std::string_view signal_name(int number) = 0;
};

using BatchProgram = int (*)(BatchHost&);

// Builds the host's services for the batch command, runs it and ends the
// process with its exit status.
[[noreturn]] void run_batch_on_host(int argc, char** argv, BatchProgram program);

}  // namespace vortalix
