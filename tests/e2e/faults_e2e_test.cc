// The built binary meeting the faults of a real host, one table of runs:
// names that reach nothing, directories, links, FIFOs and devices where
// files are expected, raw images marked read-only, a disk that fills up (a
// file-size limit), a standard output that takes nothing, reads and writes
// that the device refuses. Every run is held to its exit status, its exact
// redirected output, nothing on standard error, and the directory as it was
// but for the raw image, whose bytes are told.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/limits.h"
#include "e2e/output_bytes.h"
#include "e2e/programs.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "e2e/traced_runs.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::BAD_NAME;
using vortalix::testing::BANNER_BYTES;
using vortalix::testing::ByWhat;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::DISK_FULL;
using vortalix::testing::failure_output;
using vortalix::testing::NOT_FOUND;
using vortalix::testing::PROGRESS_BYTES;
using vortalix::testing::UNDOCUMENTED;

// What one run must end with on a host.
struct Expected {
  int exit_status;
  std::string output;  // the whole redirected standard output
  // Empty: the directory is exactly as it was. Otherwise the raw image is a
  // file holding the disk's first raw_image_bytes, and nothing else changed.
  std::optional<std::size_t> raw_image_bytes;
  // The line on standard error, without its line end ("{dir}" for the run's
  // directory); empty for none.
  std::string error_line;
};

// What a row sets up before the run, and keeps alive until its checks end.
struct Scene {
  const TempDir& dir;
  ToolOptions& options;
  std::vector<std::string>& typed;
  std::vector<std::shared_ptr<void>> held;
};

using Arrange = std::function<void(Scene&)>;

struct OutcomeCase {
  const char* what;
  Arrange arrange;
  std::vector<std::string> typed;
  // What the row needs of the tool's own process (a limit, a device, its
  // descriptors); such a row is skipped when a launcher runs the tool.
  const char* host_only;
  // The outcome on this host: the one place per row that a host decides,
  // for the POSIX tool and, where it differs, for vortalix.exe.
  Expected posix;
  OnWindows<Expected> windows = {};
  const char* raw_image = "GAME.720";
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.what; }

// ---------------------------------------------------------------------------
// The pieces rows are made of.

Arrange all(std::vector<Arrange> steps) {
  return [steps = std::move(steps)](Scene& scene) {
    for (const Arrange& step : steps) step(scene);
  };
}

const Arrange NOTHING = [](Scene&) {};

Arrange file(std::string name, std::string bytes, mode_t mode = 0644) {
  return [name = std::move(name), bytes = std::move(bytes), mode](Scene& scene) {
    write_file(scene.dir / name, bytes);
    if (::chmod((scene.dir / name).c_str(), mode) != 0) throw std::runtime_error("chmod failed");
  };
}

// The DSK image every row converts unless it says otherwise.
Arrange image(std::string name = "GAME.DSK", mode_t mode = 0644) {
  return file(std::move(name), patterned_dsk_image(), mode);
}

Arrange older_raw_image(mode_t mode = 0644, std::string bytes = "an older raw image") {
  return file("GAME.720", std::move(bytes), mode);
}

Arrange directory(std::string name) {
  return [name = std::move(name)](Scene& scene) { fs::create_directories(scene.dir / name); };
}

Arrange link(std::string name, std::string target) {
  return [name = std::move(name), target = std::move(target)](Scene& scene) {
    scene.held.push_back(std::make_shared<Symlink>(target, scene.dir / name));
  };
}

Arrange fifo(std::string name) {
  return [name = std::move(name)](Scene& scene) {
    if (::mkfifo((scene.dir / name).c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
  };
}

// The tool's process as the child sets it up just before the exec.
Arrange in_the_child(std::function<void()> setup) {
  return [setup = std::move(setup)](Scene& scene) { scene.options.before_exec = setup; };
}

Arrange limited_to(rlim_t bytes, OnFullFile sigxfsz = OnFullFile::ignore_sigxfsz) {
  return in_the_child(file_size_limit(bytes, sigxfsz));
}

void standard_output_to(const char* device) {
  const int fd = ::open(device, O_WRONLY);
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(125);
  ::close(fd);
}

void standard_output_to_a_pipe_nobody_reads() {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(125);
  ::close(ends[0]);
  if (::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(125);
  ::close(ends[1]);
}

// A terminal that hangs up while the tool writes the raw image to it. Its
// output is stopped first, so that the tool's first write waits; once the
// tool is seen waiting in that write, the test closes the master side, and
// the write fails with EIO, the write fault of a device.
class HangingUpTerminal {
 public:
  HangingUpTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    slave_path_ = ::ptsname(master_);
    const int slave = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || ::tcflow(slave, TCOOFF) != 0) throw std::runtime_error("tcflow failed");
    ::close(slave);
  }
  ~HangingUpTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  HangingUpTerminal(const HangingUpTerminal&) = delete;
  HangingUpTerminal& operator=(const HangingUpTerminal&) = delete;
  const std::string& slave_path() const { return slave_path_; }

  // Beside the run: waits until the tool sits in a write to the terminal,
  // then hangs up; returns at once should the tool end before that.
  void hang_up_in_the_write(pid_t tool) {
    const std::string proc = "/proc/" + std::to_string(tool);
    while (fs::exists(proc + "/fd")) {
      if (writing_to_slave(proc)) {
        ::close(master_);
        master_ = -1;
        return;
      }
      ::usleep(1000);
    }
  }

 private:
  // The descriptor the tool is blocked writing to, when it is the terminal.
  std::optional<int> writing_to_slave(const std::string& proc) const {
    std::istringstream call(read_file(proc + "/syscall"));
    long number = -1;
    std::string first_argument;
    if (!(call >> number >> first_argument) || number != SYS_write) return std::nullopt;
    const int fd = static_cast<int>(std::stol(first_argument, nullptr, 16));
    if (link_target(proc + "/fd/" + std::to_string(fd)) != slave_path_) return std::nullopt;
    return fd;
  }

  int master_ = -1;
  std::string slave_path_;
};

Arrange hanging_up_terminal(std::string name) {
  return [name = std::move(name)](Scene& scene) {
    auto terminal = std::make_shared<HangingUpTerminal>();
    scene.held.push_back(std::make_shared<Symlink>(terminal->slave_path(), scene.dir / name));
    scene.options.while_running = [terminal](pid_t tool) { terminal->hang_up_in_the_write(tool); };
    scene.held.push_back(terminal);
  };
}

// The banner, the progress drawn so far, and the handler's message.
std::string stopped_after(std::string_view last_item, std::string_view line_end,
                          const std::string& message) {
  return BANNER_BYTES + progress_through(last_item) + std::string(line_end) + message + "\r\n";
}

constexpr const char* FILE_SIZE_LIMIT = "a file size limit on the tool's process";
constexpr const char* HOST_DEVICE = "a device of the host behind a link";
constexpr const char* OWN_STDOUT = "its standard output as the test leaves it";

// A raw image that the tool may not write, and the hint that follows.
const std::string MARKED_READ_ONLY =
    "vortalix: GAME.720: path/file access error (error 75: the file is marked read-only)";
const std::string ELSEWHERE =
    "\nvortalix: vortalix-convert-all -o DIR writes the raw image into the folder DIR instead";
const std::string ELSEWHERE_EXE =
    "\nvortalix: vortalix-convert-all.exe -o DIR writes the raw image into the folder DIR instead";

// vortalix.exe runs every row without host_only (measured under Wine) and
// ends each as the POSIX tool does, so its column is empty throughout: the
// names, directories and read-only raw images are the file system's, the
// links are the Unix links Wine opens as what they name. The rows with
// host_only (FIFOs, devices, file-size limits, the tool's own standard
// output) run for the POSIX tool alone.
//
// The raw image stops at a file-size limit: the block being written then
// comes out short, what fitted stays. By the end of piece n (n from 2) the
// raw image has 24,999 + (n - 1) * 25,000 bytes appended; a block goes out
// once the byte after it comes, the last one at the close.
const OutcomeCase OUTCOME_CASES[] = {
    // Names that reach no file.
    {"missing input",
     NOTHING,
     {"game.dsk"},
     nullptr,
     {53,
      failure_output(NOT_FOUND),
      {},
      "vortalix: game.dsk: file not found (error 53: no such file or directory)"}},
    {"missing input beside others",
     image("OTHER.DSK"),
     {"game.dsk"},
     nullptr,
     {53,
      failure_output(NOT_FOUND),
      {},
      "vortalix: game.dsk: file not found (error 53: no such file or directory)"}},
    {"input in a missing directory",
     image(),
     {"NODIR/GAME.DSK"},
     nullptr,
     {76,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: NODIR/GAME.DSK: path not found (error 76: no such file or directory)"}},
    {"input two missing directories down",
     image(),
     {"NODIR/SUB/GAME.DSK"},
     nullptr,
     {76,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: NODIR/SUB/GAME.DSK: path not found (error 76: no such file or directory)"}},
    {"input by an absolute name in a missing directory",
     [](Scene& scene) { scene.typed = {scene.dir / "NODIR/GAME.DSK"}; },
     {},
     nullptr,
     {76,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: {dir}/NODIR/GAME.DSK: path not found (error 76: no such file or directory)"}},
    {"a file used as a directory",
     image(),
     {"GAME.DSK/INNER.DSK"},
     nullptr,
     {76,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.DSK/INNER.DSK: path not found (error 76: not a directory)"},
     // Windows says only that the path is not there.
     Expected{76,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: GAME.DSK/INNER.DSK: path not found (error 76: no such file or "
              "directory)"}},
    {"input is a dangling link",
     link("LINK.DSK", "NOWHERE.DSK"),
     {"LINK.DSK"},
     nullptr,
     {53,
      failure_output(NOT_FOUND),
      {},
      "vortalix: LINK.DSK: file not found (error 53: no such file or directory)"}},
    // The link is there, so it is not created, and what it names is not.
    {"output is a dangling link",
     all({image(), link("GAME.720", "NOWHERE.720")}),
     {"GAME.DSK"},
     nullptr,
     {53,
      failure_output(NOT_FOUND),
      {},
      "vortalix: GAME.720: file not found (error 53: no such file or directory)"}},
    {"output is a link into a missing directory",
     all({image(), link("GAME.720", "NODIR/GAME.720")}),
     {"GAME.DSK"},
     nullptr,
     {53,
      failure_output(NOT_FOUND),
      {},
      "vortalix: GAME.720: file not found (error 53: no such file or directory)"}},
    {"a tab",
     image(),
     {"\t"},
     nullptr,
     {64, failure_output(BAD_NAME), {}, "vortalix: ^I: bad file name (error 64)"}},
    {"a tab, then the name",
     image(),
     {"\tgame.dsk"},
     nullptr,
     {64, failure_output(BAD_NAME), {}, "vortalix: ^Igame.dsk: bad file name (error 64)"}},

    // Directories where files are expected.
    {"input is a directory",
     directory("GAME.DSK"),
     {"GAME.DSK"},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.DSK: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: GAME.DSK: path/file access error (error 75: is a folder)"}},
    {"input is a directory, typed in lower case",
     directory("images"),
     {"images"},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: images: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: images: path/file access error (error 75: is a folder)"}},
    {"input is the working directory",
     NOTHING,
     {"."},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: .: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: .: path/file access error (error 75: is a folder)"}},
    {"input is the parent directory",
     NOTHING,
     {".."},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: ..: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: ..: path/file access error (error 75: is a folder)"}},
    {"input is the root directory",
     NOTHING,
     {"/"},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: /: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: /: path/file access error (error 75: is a folder)"}},
    {"output is a directory",
     all({image(), directory("GAME.720/KEEP")}),
     {"game.dsk"},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.720: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: GAME.720: path/file access error (error 75: is a folder)"}},
    {"output is a directory spelt in another case",
     all({image(), directory("game.720")}),
     {"GAME.DSK"},
     nullptr,
     {75,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: game.720: path/file access error (error 75: is a directory)"},
     // Windows says folder.
     Expected{75,
              failure_output(UNDOCUMENTED),
              {},
              "vortalix: game.720: path/file access error (error 75: is a folder)"}},

    // The output's name is the input's: refused before the output is
    // opened, so even a raw image marked read-only gives 55, not 75.
    {"the raw image as input",
     older_raw_image(),
     {"game.720"},
     nullptr,
     {55,
      failure_output(BAD_NAME),
      {},
      "vortalix: game.720: file already open (error 55: the DSK image is named as a raw image, so "
      "the raw image would be the image itself)"}},
    {"a read-only raw image as input",
     image("X.720", 0444),
     {"X.720"},
     nullptr,
     {55,
      failure_output(BAD_NAME),
      {},
      "vortalix: X.720: file already open (error 55: the DSK image is named as a raw image, so the "
      "raw image would be the image itself)"}},

    // A raw image marked read-only: refused even for root, left as it was.
    {"read-only raw image 0444",
     all({image(), older_raw_image(0444)}),
     {"GAME.DSK"},
     nullptr,
     {75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE},
     Expected{75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE_EXE}},
    {"read-only raw image 0400",
     all({image(), older_raw_image(0400)}),
     {"GAME.DSK"},
     nullptr,
     {75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE},
     Expected{75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE_EXE}},
    {"read-only raw image 0555",
     all({image(), older_raw_image(0555)}),
     {"GAME.DSK"},
     nullptr,
     {75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE},
     Expected{75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE_EXE}},
    {"read-only raw image 0000",
     all({image(), older_raw_image(0000)}),
     {"GAME.DSK"},
     nullptr,
     {75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE},
     Expected{75, failure_output(UNDOCUMENTED), {}, MARKED_READ_ONLY + ELSEWHERE_EXE}},

    // A FIFO is no character device: as the DSK image it cannot be
    // positioned (63, after the raw image was created, which stays empty);
    // as the raw image with no reader it cannot be opened (68).
    {"a FIFO as the DSK image",
     fifo("GAME.DSK"),
     {"GAME.DSK"},
     "a FIFO of the host",
     {63, failure_output(UNDOCUMENTED), 0,
      "vortalix: GAME.DSK: bad record number (error 63: a pipe, which cannot be read in records)"}},
    // Nothing read, nothing cut: an older raw image keeps its bytes.
    {"a FIFO as the DSK image, an older raw image there",
     all({fifo("GAME.DSK"), older_raw_image()}),
     {"GAME.DSK"},
     "a FIFO of the host",
     {63,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.DSK: bad record number (error 63: a pipe, which cannot be read in records)"}},
    {"a FIFO as the raw image",
     all({image(), fifo("GAME.720")}),
     {"GAME.DSK"},
     "a FIFO of the host",
     {68,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.720: device unavailable (error 68: no such device or address)"}},

    // Devices: read without positioning, written a byte at a time, never
    // cut. /dev/full takes no byte at all; /dev/null, the control, takes them
    // all and reads as an empty image.
    {"/dev/full as the raw image",
     all({image(), link("GAME.720", "/dev/full")}),
     {"game.dsk"},
     HOST_DEVICE,
     {61,
      failure_output(DISK_FULL),
      {},
      "vortalix: GAME.720: disk full (error 61: no space left on device); it was sent 0 bytes (a "
      "device is sent no 0x1A bytes)"}},
    {"/dev/null as the raw image",
     all({image(), link("GAME.720", "/dev/null")}),
     {"GAME.DSK"},
     HOST_DEVICE,
     {0, CONVERSION_BYTES, {}, ""}},
    {"/dev/null as the DSK image",
     link("GAME.DSK", "/dev/null"),
     {"GAME.DSK"},
     HOST_DEVICE,
     {0, CONVERSION_BYTES, DISK_SIZE, ""}},
    // The read of record 1 fails (EIO): 57, and nothing is written after it.
    {"a DSK image whose read fails",
     link("X.DSK", "/proc/self/mem"),
     {"X.DSK"},
     "the tool's own /proc/self/mem",
     {57, failure_output(UNDOCUMENTED), 0,
      "vortalix: X.DSK: device I/O error (error 57: input/output error)"},
     {},
     "X.720"},
    {"a DSK image whose read fails, an older raw image there",
     all({link("X.DSK", "/proc/self/mem"), file("X.720", "an older raw image")}),
     {"X.DSK"},
     "the tool's own /proc/self/mem",
     {57,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: X.DSK: device I/O error (error 57: input/output error)"},
     {},
     "X.720"},
    // A write fault of the device gives its own number, not a full disk.
    {"a terminal raw image that hangs up",
     all({image(), hanging_up_terminal("GAME.720")}),
     {"GAME.DSK"},
     "a terminal hung up while the tool's process writes to it",
     {25,
      failure_output(UNDOCUMENTED),
      {},
      "vortalix: GAME.720: device fault (error 25: input/output error); it was sent 0 bytes (a "
      "device is sent no 0x1A bytes)"}},

    // A disk that fills up.
    {"no room at all: before the first percentage",
     all({image(), limited_to(0)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, failure_output(DISK_FULL), 0,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 0 bytes"}},
    {"in piece 3, after 6 %",
     all({image(), limited_to(24999 + 25000)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 6 %", "", DISK_FULL), 24999 + 25000,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 49,999 bytes"}},
    {"in piece 5, on a block boundary",
     all({image(), limited_to(196 * 512)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 13 %", "", DISK_FULL), 196 * 512,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 100,352 "
      "bytes"}},
    {"in piece 5, inside a block",
     all({image(), limited_to(196 * 512 + 100)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 13 %", "", DISK_FULL), 196 * 512 + 100,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 100,452 "
      "bytes"}},
    // " 57 %" fills the line to column 79, so the message starts the next.
    {"in piece 18, mid-block, after 57 %",
     all({image(), limited_to(429999)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 57 %", "\r\n", DISK_FULL), 429999,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 429,999 "
      "bytes"}},
    {"in piece 18, on a block boundary",
     all({image(), limited_to(831 * 512)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 57 %", "\r\n", DISK_FULL), 831 * 512,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 425,472 "
      "bytes"}},
    {"in piece 18, an older longer raw image",
     all({image(), older_raw_image(0644, std::string(900000, '\x77')), limited_to(429999)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 57 %", "\r\n", DISK_FULL), 429999,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 429,999 "
      "bytes"}},
    {"in piece 19, after 61 % on the second line",
     all({image(), limited_to(450000)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 61 %", "", DISK_FULL), 450000,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 450,000 "
      "bytes"}},
    {"in piece 30, after 98 %",
     all({image(), limited_to(725000)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 98 %", "\r\n", DISK_FULL), 725000,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 725,000 "
      "bytes"}},
    {"the last block, at the close",
     all({image(), limited_to(737279)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, BANNER_BYTES + PROGRESS_BYTES + DISK_FULL + "\r\n", 737279,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 737,279 "
      "bytes"}},
    {"the last block on its boundary, at the close",
     all({image(), limited_to(737280 - 512)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, BANNER_BYTES + PROGRESS_BYTES + DISK_FULL + "\r\n", 737280 - 512,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 736,768 "
      "bytes"}},
    {"SIGXFSZ not ignored by the parent",
     all({image(), limited_to(429999, OnFullFile::default_sigxfsz)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, stopped_after(" 57 %", "\r\n", DISK_FULL), 429999,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 429,999 "
      "bytes"}},
    {"SIGXFSZ not ignored, at the close",
     all({image(), limited_to(737279, OnFullFile::default_sigxfsz)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {61, BANNER_BYTES + PROGRESS_BYTES + DISK_FULL + "\r\n", 737279,
      "vortalix: GAME.720: disk full (error 61: file too large); it holds the first 737,279 "
      "bytes"}},
    {"room for exactly the raw image",
     all({image(), older_raw_image(), limited_to(DISK_SIZE)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {0, CONVERSION_BYTES, DISK_SIZE, ""}},
    {"room for exactly the raw image, SIGXFSZ not ignored",
     all({image(), limited_to(DISK_SIZE, OnFullFile::default_sigxfsz)}),
     {"GAME.DSK"},
     FILE_SIZE_LIMIT,
     {0, CONVERSION_BYTES, DISK_SIZE, ""}},

    // Console text that cannot be written is lost without a word; the run
    // goes on and its exit status tells the outcome.
    {"standard output a full device, converting",
     all({image(), in_the_child([] { standard_output_to("/dev/full"); })}),
     {"GAME.DSK"},
     OWN_STDOUT,
     {0, "", DISK_SIZE, ""}},
    {"standard output a full device, missing input",
     all({image(), in_the_child([] { standard_output_to("/dev/full"); })}),
     {"OTHER.DSK"},
     OWN_STDOUT,
     {53, "", {}, "vortalix: OTHER.DSK: file not found (error 53: no such file or directory)"}},
    {"standard output a pipe nobody reads, converting",
     all({image(), in_the_child(standard_output_to_a_pipe_nobody_reads)}),
     {"GAME.DSK"},
     OWN_STDOUT,
     {0, "", DISK_SIZE, ""}},
    {"standard output a pipe nobody reads, missing input",
     all({image(), in_the_child(standard_output_to_a_pipe_nobody_reads)}),
     {"OTHER.DSK"},
     OWN_STDOUT,
     {53, "", {}, "vortalix: OTHER.DSK: file not found (error 53: no such file or directory)"}},
    // With standard output closed the first file the tool opens would take
    // descriptor 1, and the console text would go into the DSK image, which
    // is opened for reading and writing.
    {"standard output closed, converting",
     all({image(), in_the_child([] { ::close(STDOUT_FILENO); })}),
     {"GAME.DSK"},
     OWN_STDOUT,
     {0, "", DISK_SIZE, ""}},
    {"standard output closed, missing input",
     all({image(), in_the_child([] { ::close(STDOUT_FILENO); })}),
     {"OTHER.DSK"},
     OWN_STDOUT,
     {53, "", {}, "vortalix: OTHER.DSK: file not found (error 53: no such file or directory)"}},
};

// The bytes of a regular file (not through a link); empty for anything else.
std::string regular_file_bytes(const std::string& path) {
  std::error_code ignored;
  return fs::is_regular_file(fs::symlink_status(path, ignored)) ? read_file(path) : "";
}

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcome, OfTheRunOnThisHost) {
  const OutcomeCase& c = GetParam();
  if (c.host_only != nullptr) SKIP_UNDER_A_LAUNCHER(c.host_only);
  if (const auto why = cannot_hold_here(c.windows)) GTEST_SKIP() << *why;
  const Expected& expected = expected_here(c.posix, c.windows);
  TempDir dir;
  ToolOptions options;
  options.working_directory = dir.path();
  std::vector<std::string> typed = c.typed;
  Scene scene{dir, options, typed, {}};
  c.arrange(scene);
  const std::string disk = disk_of(regular_file_bytes(dir / "GAME.DSK"));
  Snapshot before = snapshot(dir.path());
  // The devices links reach, but pseudo-terminals, which go with their master.
  std::vector<std::string> devices;
  for (const auto& [name, kind] : before)
    if (const std::string target = link_target(dir / name);
        fs::is_character_file(target) && !target.starts_with("/dev/pts/"))
      devices.push_back(target);

  const ToolResult result = run_tool(typed, options);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, expected.exit_status);
  EXPECT_EQ(result.output, expected.output);
  std::string error_line = expected.error_line;
  if (const std::size_t at = error_line.find("{dir}"); at != std::string::npos)
    error_line.replace(at, 5, dir.path());
  EXPECT_EQ(result.errors, error_line_here(error_line));
  Snapshot after = snapshot(dir.path());
  if (expected.raw_image_bytes) {
    const std::string raw_image = dir / c.raw_image;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(raw_image))) << "no raw image file";
    EXPECT_TRUE(same_bytes(read_file(raw_image), disk.substr(0, *expected.raw_image_bytes)));
    before.erase(c.raw_image);
    after.erase(c.raw_image);
  }
  EXPECT_TRUE(same_tree(after, before));
  // A device reached through a link is written through, never replaced.
  for (const std::string& device : devices) EXPECT_TRUE(fs::is_character_file(device)) << device;
}

INSTANTIATE_TEST_SUITE_P(Runs, Outcome, ::testing::ValuesIn(OUTCOME_CASES), ByWhat());

// ---------------------------------------------------------------------------
// A file system that is really full (ENOSPC): a small tmpfs that holds the
// DSK image (181 pages) and room for 94 pages of the raw image, which stops
// 10,025 bytes into piece 16, after 50 %. The kernel's accounting may move
// that by a page either way; piece 16 is six pages long.

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::string path) : path_(std::move(path)) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1100k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(FullDisk, ARealFileSystemWithoutRoomStopsWith61) {
  SKIP_UNDER_A_LAUNCHER("a file system that the test mounts");
  TempDir dir;
  SmallFileSystem disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string image = patterned_dsk_image();
  write_file(dir / "disk/GAME.DSK", image);

  const ToolResult result = run_tool({"GAME.DSK"}, {dir / "disk", {}, {}, {}});

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 61);
  EXPECT_EQ(result.output, stopped_after(" 50 %", "\r\n", DISK_FULL));
  const std::string raw_image = read_file(dir / "disk/GAME.720");
  EXPECT_EQ(raw_image.size() % 512, 0u);
  EXPECT_TRUE(same_bytes(raw_image, disk_of(image).substr(0, raw_image.size())));
  EXPECT_TRUE(same_bytes(read_file(dir / "disk/GAME.DSK"), image));
}

// ---------------------------------------------------------------------------
// After a short write the raw image is closed at once: before the tone
// starts and before the message, so that the end of the run has nothing of
// it left to write or close (a close failing then would add a fallback
// report). strace shows the order of the tool's system calls: the close
// follows the short write (and a retry of the block's rest) directly.

struct TracedCall {
  std::string name;
  std::string line;
};

std::vector<TracedCall> calls_of(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // "PID  name(arguments) = result": strace pads the process id.
    const std::size_t name_start = line.find_first_not_of(' ', line.find(' '));
    const std::size_t name_end = line.find('(', name_start);
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    calls.push_back({line.substr(name_start, name_end - name_start), line});
  }
  return calls;
}

// The tool with these arguments under strace, which writes the calls named
// (strace's -e trace=) of every thread of the tool to trace.
std::vector<std::string> traced_tool(const std::string& trace, const std::string& calls,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {program_path("strace"), "-f", "-qq", "-o", trace, "-e",
                                      "trace=" + calls};
  const std::vector<std::string> tool = tool_command();
  command.insert(command.end(), tool.begin(), tool.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// The result of a traced call, as strace writes it after "= ".
std::string result_of(const TracedCall& call) {
  std::string result = call.line.substr(call.line.rfind("= ") + 2);
  return result.substr(0, result.find(' '));
}

TEST(FullDisk, TheRawImageIsClosedBeforeTheToneAndTheMessage) {
  SKIP_UNDER_A_LAUNCHER("a file size limit and a trace of the tool's process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  const std::vector<std::string> command =
      traced_tool(dir / "trace", "openat,write,close,clone,clone3,ioctl", {"GAME.DSK"});
  ToolOptions options;
  options.working_directory = dir.path();
  const auto limit = file_size_limit(429999);
  options.before_exec = [limit] {
    limit();
    without_leak_checks();
  };

  const ToolResult result = run_command(command, options);

  ASSERT_EQ(result.exit_status, 61) << result.errors;
  EXPECT_EQ(result.output, stopped_after(" 57 %", "\r\n", DISK_FULL));
  const std::vector<TracedCall> calls = calls_of(read_file(dir / "trace"));
  std::string raw_fd;
  std::size_t failed_write = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string& line = calls[i].line;
    if (calls[i].name == "openat" && line.find("\"GAME.720\"") != std::string::npos) {
      raw_fd = result_of(calls[i]);
    }
    if (!raw_fd.empty() && calls[i].name == "write" &&
        line.find("(" + raw_fd + ",") != std::string::npos &&
        line.find("= 512") == std::string::npos) {
      failed_write = i;
      break;
    }
  }
  ASSERT_FALSE(raw_fd.empty()) << "GAME.720 was not opened";
  ASSERT_LT(failed_write, calls.size()) << "no short write to the raw image";
  // What is left of the block may be tried once more; then nothing comes
  // before the close, no tone and no text.
  std::size_t next = failed_write + 1;
  while (next < calls.size() && calls[next].name == "write" &&
         calls[next].line.find("(" + raw_fd + ",") != std::string::npos)
    ++next;
  ASSERT_LT(next, calls.size());
  EXPECT_NE(calls[next].line.find("close(" + raw_fd + ")"), std::string::npos)
      << "after the short write: " << calls[next].line;
}

// ---------------------------------------------------------------------------
// A raw image that is a symbolic link is opened through the link without
// O_CREAT: a target removed between the look at the link and the open is
// missing (53), never created. strace holds the open of GAME.720 back while
// the test removes the target.

TEST(LinkRace, ATargetRemovedDuringTheOutputOpenIsNotCreated) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  TempDir dir;
  write_file(dir / "GAME.DSK", patterned_dsk_image());
  write_file(dir / "tgt", "the link's target");
  ASSERT_EQ(::symlink("tgt", (dir / "GAME.720").c_str()), 0);
  const std::string trace = dir / "trace";
  std::vector<std::string> command = {program_path("strace"),
                                      "-f",
                                      "-qq",
                                      "-o",
                                      trace,
                                      "-P",
                                      "GAME.720",
                                      "-e",
                                      "trace=openat",
                                      "-e",
                                      "inject=openat:delay_enter=3000000:when=1"};
  const std::vector<std::string> tool = tool_command();
  command.insert(command.end(), tool.begin(), tool.end());
  command.push_back("GAME.DSK");
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = without_leak_checks;
  bool removed = false;
  // strace writes the call's start before it holds the call back.
  options.while_running = [&](pid_t) {
    for (int tries = 0; tries < 2000 && !removed; ++tries) {
      if (read_file(trace).find("\"GAME.720\"") != std::string::npos)
        removed = ::unlink((dir / "tgt").c_str()) == 0;
      else
        ::usleep(10000);
    }
  };

  const ToolResult result = run_command(command, options);

  ASSERT_TRUE(removed) << "the open of GAME.720 was never seen";
  EXPECT_EQ(result.exit_status, 53) << result.errors;
  EXPECT_EQ(result.output, failure_output(NOT_FOUND));
  // strace's own word on the path it follows comes first, after the name it
  // was run by.
  std::string errors = result.errors;
  if (errors.starts_with(program_path("strace") + ": ")) errors.erase(0, errors.find('\n') + 1);
  EXPECT_EQ(errors, "vortalix: GAME.720: file not found (error 53: no such file or directory)\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tgt"))) << "the link's target was created";
  EXPECT_TRUE(fs::is_symlink(dir / "GAME.720"));
}

// ---------------------------------------------------------------------------
// The raw image is written out to its disk before "Hecho": a flush that
// fails, injected into fdatasync, is a failed write; a file system without
// one counts as written out.

TEST(Flush, AFailedFlushIsAFailedWriteAndNoHecho) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  struct FlushCase {
    const char* error;
    int exit_status;
    std::string output;
    std::string errors;
  } const cases[] = {
      {"EIO", 25, BANNER_BYTES + PROGRESS_BYTES + UNDOCUMENTED + "\r\n",
       "vortalix: GAME.720: device fault (error 25: input/output error); it may not hold all it "
       "was given: the flush to the disk failed\n"},
      {"ENOSPC", 61, BANNER_BYTES + PROGRESS_BYTES + DISK_FULL + "\r\n",
       "vortalix: GAME.720: disk full (error 61: no space left on device); it may not hold all it "
       "was given: the flush to the disk failed\n"},
      {"EDQUOT", 61, BANNER_BYTES + PROGRESS_BYTES + DISK_FULL + "\r\n",
       "vortalix: GAME.720: disk full (error 61: disk quota exceeded); it may not hold all it was "
       "given: the flush to the disk failed\n"},
      {"EINVAL", 0, CONVERSION_BYTES, ""},
      {"ENOSYS", 0, CONVERSION_BYTES, ""},
  };
  for (const FlushCase& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    std::vector<std::string> command = {program_path("strace"),
                                        "-f",
                                        "-qq",
                                        "-o",
                                        dir / "trace",
                                        "-e",
                                        "trace=fdatasync",
                                        "-e",
                                        std::string("inject=fdatasync:error=") + c.error};
    const std::vector<std::string> tool = tool_command();
    command.insert(command.end(), tool.begin(), tool.end());
    command.push_back("GAME.DSK");
    ToolOptions options;
    options.working_directory = dir.path();
    options.before_exec = without_leak_checks;

    const ToolResult result = run_command(command, options);

    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_NE(read_file(dir / "trace").find("fdatasync("), std::string::npos);
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.720"), disk_of(image)));
  }
}

// A read-only file system gives 70, with the host's words for it; a raw
// image marked read-only gives 75 (the "read-only raw image" outcomes).
TEST(ReadOnlyFileSystem, GivesPermissionDeniedWithTheHostsWords) {
  SKIP_UNDER_A_LAUNCHER("a file system that the test mounts");
  TempDir dir;
  SmallFileSystem disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  write_file(dir / "disk/GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(::mount("tmpfs", (dir / "disk").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);

  const ToolResult result = run_tool({"GAME.DSK"}, {dir / "disk", {}, {}, {}});

  EXPECT_EQ(result.exit_status, 70);
  EXPECT_EQ(result.output, failure_output(UNDOCUMENTED));
  EXPECT_EQ(
      result.errors,
      "vortalix: GAME.720: permission denied (error 70: read-only file system)" + ELSEWHERE + "\n");
  EXPECT_FALSE(fs::exists(dir / "disk/GAME.720"));
}

// ---------------------------------------------------------------------------
// Every descriptor the tool opens on the run's files is closed again before
// it exits: an open that the host refuses after the fact (root meets the
// read-only mark only once the file is open; a directory opens for reading)
// at once, the images that the run keeps at its end. strace shows each open
// and close; an open of the DSK image or the raw image that no close of its
// descriptor follows is a descriptor left behind.

struct DescriptorCase {
  const char* what;
  bool as_root;  // the case is only itself for root
  std::function<void(const TempDir&)> arrange;
  int exit_status;
  std::string output;
  int dsk_image_opens;  // the opens of GAME.DSK that the host granted
};

bool names_a_run_file(const std::string& line) {
  for (const char* name : {"GAME.DSK\"", "GAME.720\""})
    if (line.find("/" + std::string(name)) != std::string::npos ||
        line.find("(AT_FDCWD, \"" + std::string(name)) != std::string::npos)
      return true;
  return false;
}

TEST(Descriptors, EveryOpenOfTheRunsFilesIsClosedRefusedOrNot) {
  SKIP_UNDER_A_LAUNCHER("a trace of the tool's process");
  if (!strace_installed())
    SKIP_FOR_A_MISSING_TOOL("strace is not installed: apt-get install strace");
  const DescriptorCase cases[] = {
      // The existence check's open, then read and write and write only are
      // opened and refused by the mark; read only is kept.
      {"an image marked read-only, for root", true,
       [](const TempDir& dir) {
         write_file(dir / "GAME.DSK", patterned_dsk_image());
         ASSERT_EQ(::chmod((dir / "GAME.DSK").c_str(), 0444), 0);
       },
       0, CONVERSION_BYTES, 4},
      // The existence check opens it for reading, then refuses it.
      {"a directory named as the image", false,
       [](const TempDir& dir) { fs::create_directory(dir / "GAME.DSK"); }, 75,
       failure_output(UNDOCUMENTED), 1},
      {"an image open to writing", false,
       [](const TempDir& dir) { write_file(dir / "GAME.DSK", patterned_dsk_image()); }, 0,
       CONVERSION_BYTES, 2},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_root && ::geteuid() != 0) {
      std::cout << "not run without root: " << c.what << "\n";
      continue;
    }
    TempDir dir;
    TempDir trace_dir;
    c.arrange(dir);
    ToolOptions options;
    options.working_directory = dir.path();
    options.before_exec = without_leak_checks;

    const ToolResult result =
        run_command(traced_tool(trace_dir / "trace", "openat,close", {"GAME.DSK"}), options);

    ASSERT_EQ(result.exit_status, c.exit_status) << result.errors;
    EXPECT_EQ(result.output, c.output);
    std::map<std::string, std::string> open;  // descriptor: its open
    int dsk_image_opens = 0;
    for (const TracedCall& call : calls_of(read_file(trace_dir / "trace"))) {
      const std::string fd = result_of(call);
      if (call.name == "openat" && names_a_run_file(call.line) && !fd.starts_with("-")) {
        EXPECT_FALSE(open.contains(fd)) << "opened twice: " << call.line;
        open[fd] = call.line;
        if (call.line.find("GAME.DSK\"") != std::string::npos) ++dsk_image_opens;
      } else if (call.name == "close") {
        const std::size_t from = call.line.find('(') + 1;
        open.erase(call.line.substr(from, call.line.find(')', from) - from));
      }
    }
    EXPECT_EQ(dsk_image_opens, c.dsk_image_opens);
    for (const auto& [fd, line] : open) ADD_FAILURE() << "never closed: " << line;
  }
}

}  // namespace
}  // namespace vortalix::e2e
