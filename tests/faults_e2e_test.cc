// The built binary meeting real faults of the host: a disk that fills up
// (a file-size limit), files it may not read or write, directories where
// files are expected, links to devices, sparse images, the break key pressed
// again and again, and many runs at once. Every case checks the exact
// redirected output, the exit status, that the DSK image is left as it was,
// and what the raw image holds afterwards.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/tool_runner.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::BANNER_BYTES;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::DISK_FULL;
using vortalix::testing::NOT_FOUND;
using vortalix::testing::UNDOCUMENTED;
using vortalix::testing::ByWhat;
using vortalix::testing::PROGRESS_BYTES;


// The percentages shown after pieces 2 to 29.
constexpr std::array<int, 28> PERCENTAGES{6,  10, 13, 16, 20, 23, 27, 30, 33, 37,
                                          40, 44, 47, 50, 54, 57, 61, 64, 67, 71,
                                          74, 77, 81, 84, 88, 91, 94, 98};
constexpr int FINAL_PIECE = 30;

// Redirected output as the tool lays it out: 80 columns counted since the
// last line end, and an item that does not fit into the rest of the line
// starts on a new one.
class RedirectedStream {
 public:
  void item(const std::string& text) {
    if (static_cast<int>(text.size()) > WIDTH - column_ + 1 && column_ != 1) line_end();
    bytes_ += text;
    column_ += static_cast<int>(text.size());
  }
  void line_end() {
    bytes_ += "\r\n";
    column_ = 1;
  }
  void line(const std::string& text) {
    item(text);
    line_end();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  static constexpr int WIDTH = 80;
  std::string bytes_;
  int column_ = 1;
};

// What follows the banner when the run fails after the progress of
// last_piece_shown has been drawn (1: nothing drawn yet; 30: the final 100 %
// with its line end), with message then ending the output.
std::string progress_then(int last_piece_shown, const std::string& message) {
  RedirectedStream stream;
  for (int piece = 2; piece <= std::min(last_piece_shown, 29); ++piece) {
    stream.item(" " + std::to_string(PERCENTAGES[piece - 2]) + " ");
    stream.item("%");
  }
  if (last_piece_shown == FINAL_PIECE) {
    stream.item(" 100 ");
    stream.item("%");
    stream.line_end();
  }
  stream.line(message);
  return BANNER_BYTES + stream.bytes();
}


// A symbolic link that goes before the directory holding it: the temporary
// directory's clean-up would otherwise follow it to its target.
class Symlink {
 public:
  Symlink(const std::string& target, std::string path) : path_(std::move(path)) {
    std::filesystem::create_symlink(target, path_);
  }
  ~Symlink() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  Symlink(const Symlink&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string link_target(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

void set_mode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ToolOptions in_directory(const std::string& directory,
                         std::function<void()> before_exec = {}) {
  ToolOptions options;
  options.working_directory = directory;
  options.before_exec = std::move(before_exec);
  return options;
}

// The outcome that every run here is held to besides its own checks.
void expect_ended(const ToolResult& result, int exit_status, const std::string& output) {
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, exit_status);
  EXPECT_EQ(result.output, output);
  EXPECT_EQ(result.errors, "");
}

TEST(RedirectedStreamModel, AFullRunGivesTheProgressBytes) {
  RedirectedStream stream;
  for (int percentage : PERCENTAGES) {
    stream.item(" " + std::to_string(percentage) + " ");
    stream.item("%");
  }
  stream.item(" 100 ");
  stream.item("%");
  stream.line_end();
  EXPECT_EQ(stream.bytes(), PROGRESS_BYTES);
}

// ---------------------------------------------------------------------------
// A disk that fills up: the file-size limit stops the raw image at a given
// length; a write past it comes out short or fails with EFBIG.

std::function<void()> file_size_limit(rlim_t limit, bool ignore_sigxfsz) {
  return [limit, ignore_sigxfsz] {
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(125);
    ::signal(SIGXFSZ, ignore_sigxfsz ? SIG_IGN : SIG_DFL);
  };
}

struct FullDiskCase {
  const char* what;
  rlim_t limit;                    // bytes the raw image may reach
  int last_piece_shown;            // 1: none shown, 30: the final 100 %
  std::size_t existing_raw_image;  // bytes of an older raw image; 0: none
  bool ignore_sigxfsz;             // in the parent, before the tool starts
};

// The block being written when the limit is reached comes out short; what
// fitted stays, so the raw image is the disk cut at the limit. 424,999
// bytes are appended by the end of piece 17, 449,999 by the end of piece 18.
const FullDiskCase FULL_DISK_CASES[] = {
    {"no room at all: before the first percentage", 0, 1, 0, true},
    {"in piece 3, after 6 %", 24999 + 25000, 2, 0, true},
    {"in piece 18, mid-block, after 57 %", 24999 + 16 * 25000 + 5000, 17, 0, true},
    {"in piece 18, on a block boundary", 840 * 512, 17, 0, true},
    {"in piece 18, an older longer raw image", 24999 + 16 * 25000 + 5000, 17, 900000, true},
    {"in piece 19, after 61 % on the second line", 450000, 18, 0, true},
    {"in piece 30, after 98 %", 725000, 29, 0, true},
    {"the last block, at the close", 737279, FINAL_PIECE, 0, true},
    {"the last block on its boundary, at the close", 737280 - 512, FINAL_PIECE, 0, true},
    {"SIGXFSZ not ignored by the parent", 24999 + 16 * 25000 + 5000, 17, 0, false},
    {"SIGXFSZ not ignored, at the close", 737279, FINAL_PIECE, 0, false},
};

// The last piece whose progress is shown before the block of index block
// fails. That block is written once the byte after it is appended (the
// first block when byte 513 comes), or at the close for the last block, by
// which time the final 100 % is shown.
int last_piece_shown_before(std::size_t block) {
  const std::size_t appended = 512 * (block + 1);
  if (appended >= 737280) return FINAL_PIECE;
  if (appended < 24999) return 1;
  const int piece = std::min(FINAL_PIECE, 2 + static_cast<int>((appended - 24999) / 25000));
  return piece - 1;
}

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, StopsWith61AndKeepsWhatFitted) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  if (c.existing_raw_image != 0)
    write_file(dir / "GAME.720", std::string(c.existing_raw_image, '\x77'));

  ToolResult result = run_tool(
      {"GAME.DSK"}, in_directory(dir.path(), file_size_limit(c.limit, c.ignore_sigxfsz)));

  expect_ended(result, 61, progress_then(c.last_piece_shown, DISK_FULL));
  EXPECT_EQ(c.last_piece_shown, last_piece_shown_before(c.limit / 512));
  EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
  const std::string raw_image = read_file(dir / "GAME.720");
  EXPECT_EQ(raw_image.size(), c.limit);
  EXPECT_TRUE(raw_image == disk_of(image).substr(0, c.limit)) << "not the disk's prefix";
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDisk, ::testing::ValuesIn(FULL_DISK_CASES), ByWhat());

TEST(FullDisk, ALimitOfExactlyTheRawImageConverts) {
  for (bool ignore_sigxfsz : {true, false}) {
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    ToolResult result =
        run_tool({"GAME.DSK"}, in_directory(dir.path(), file_size_limit(737280, ignore_sigxfsz)));
    expect_ended(result, 0, CONVERSION_BYTES);
    EXPECT_TRUE(read_file(dir / "GAME.720") == disk_of(image));
    EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
  }
}

// A file system that is really full (ENOSPC): a small tmpfs that holds the
// DSK image and room for part of the raw image. How much room is left is the
// kernel's accounting; whatever it is, the raw image must hold whole blocks
// of the disk's prefix, and the percentages shown are those of the pieces
// appended before the block that did not fit.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1100k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(FullDisk, ARealFileSystemWithoutRoomStopsWith61) {
  TempDir dir;
  SmallFileSystem disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string image = patterned_dsk_image();
  write_file(dir / "disk/GAME.DSK", image);

  ToolResult result = run_tool({"GAME.DSK"}, in_directory(dir / "disk"));

  const std::string raw_image = read_file(dir / "disk/GAME.720");
  ASSERT_GT(raw_image.size(), 0u);
  ASSERT_LT(raw_image.size(), 737280u);
  EXPECT_EQ(raw_image.size() % 512, 0u);
  const int last_shown = last_piece_shown_before(raw_image.size() / 512);
  expect_ended(result, 61, progress_then(last_shown, DISK_FULL));
  EXPECT_TRUE(raw_image == disk_of(image).substr(0, raw_image.size())) << "not the disk's prefix";
  EXPECT_EQ(read_file(dir / "disk/GAME.DSK"), image);
}

// /dev/full takes no byte at all; /dev/null, the control, takes them all.
struct DeviceOutputCase {
  const char* device;
  int exit_status;
  std::string output;
};

TEST(DeviceOutput, ThroughASymbolicLink) {
  const DeviceOutputCase cases[] = {
      {"/dev/full", 61, progress_then(1, DISK_FULL)},
      {"/dev/null", 0, CONVERSION_BYTES},
  };
  for (const DeviceOutputCase& c : cases) {
    SCOPED_TRACE(c.device);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    Symlink link(c.device, dir / "GAME.720");
    ToolResult result = run_tool({"game.dsk"}, in_directory(dir.path()));
    expect_ended(result, c.exit_status, c.output);
    EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
    EXPECT_EQ(link_target(link.path()), c.device);
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
  }
}

// ---------------------------------------------------------------------------
// Names that reach something else than a file, or nothing at all.

struct NameFaultCase {
  const char* what;
  std::string typed;
  std::vector<std::string> directories;  // made first
  std::vector<std::pair<std::string, std::string>> links;  // path, target
  bool make_input;                       // GAME.DSK holds an image
  int exit_status;
  std::string message;
  std::vector<std::string> entries_after;  // of the working directory
};

const NameFaultCase NAME_FAULT_CASES[] = {
    {"input is a directory", "GAME.DSK", {"GAME.DSK"}, {}, false, 75, UNDOCUMENTED,
     {"GAME.DSK"}},
    {"input is the working directory", ".", {}, {}, false, 75, UNDOCUMENTED, {}},
    {"input is the parent directory", "..", {}, {}, false, 75, UNDOCUMENTED, {}},
    {"input is the root directory", "/", {}, {}, false, 75, UNDOCUMENTED, {}},
    {"output is a directory", "GAME.DSK", {"GAME.720", "GAME.720/KEEP"}, {}, true, 75,
     UNDOCUMENTED, {"GAME.720", "GAME.DSK"}},
    {"output is a directory spelt in another case", "GAME.DSK", {"game.720"}, {}, true, 75,
     UNDOCUMENTED, {"GAME.DSK", "game.720"}},
    {"input in a missing directory", "NODIR/GAME.DSK", {}, {}, true, 76, UNDOCUMENTED,
     {"GAME.DSK"}},
    {"input two missing directories down", "NODIR/SUB/GAME.DSK", {}, {}, true, 76,
     UNDOCUMENTED, {"GAME.DSK"}},
    {"a file used as a directory", "GAME.DSK/INNER.DSK", {}, {}, true, 76, UNDOCUMENTED,
     {"GAME.DSK"}},
    {"input is a dangling link", "LINK.DSK", {}, {{"LINK.DSK", "NOWHERE.DSK"}}, false, 53,
     NOT_FOUND, {"LINK.DSK"}},
    // The link is there, so it is not created, and what it names is not.
    {"output is a dangling link", "GAME.DSK", {}, {{"GAME.720", "NOWHERE.720"}}, true, 53,
     NOT_FOUND, {"GAME.720", "GAME.DSK"}},
    {"output is a link into a missing directory", "GAME.DSK", {},
     {{"GAME.720", "NODIR/GAME.720"}}, true, 53, NOT_FOUND, {"GAME.720", "GAME.DSK"}},
};

void PrintTo(const NameFaultCase& c, std::ostream* os) { *os << c.what; }

class NameFault : public ::testing::TestWithParam<NameFaultCase> {};

TEST_P(NameFault, EndsWithItsNumberAndTouchesNothing) {
  const NameFaultCase& c = GetParam();
  TempDir dir;
  for (const std::string& directory : c.directories)
    std::filesystem::create_directories(dir / directory);
  std::vector<std::unique_ptr<Symlink>> links;
  for (const auto& [path, target] : c.links)
    links.push_back(std::make_unique<Symlink>(target, dir / path));
  const std::string image = patterned_dsk_image();
  if (c.make_input) write_file(dir / "GAME.DSK", image);

  ToolResult result = run_tool({c.typed}, in_directory(dir.path()));

  expect_ended(result, c.exit_status, BANNER_BYTES + c.message + "\r\n");
  if (c.make_input) {
    EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
  }
  EXPECT_EQ(entries_of(dir.path()), c.entries_after);
  for (const auto& [path, target] : c.links) EXPECT_EQ(link_target(dir / path), target);
  if (std::filesystem::is_directory(dir / "GAME.720/KEEP")) {
    EXPECT_TRUE(std::filesystem::is_empty(dir / "GAME.720/KEEP"));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, NameFault, ::testing::ValuesIn(NAME_FAULT_CASES), ByWhat());

// A FIFO is no character device: as the DSK image it cannot be positioned
// (63, after the raw image was created, which stays empty); as the raw image
// with no reader it cannot be opened (68).
TEST(NameFault, FifosWhereFilesAreExpected) {
  struct FifoCase {
    const char* fifo;
    int exit_status;
  };
  for (const FifoCase& c : {FifoCase{"GAME.DSK", 63}, FifoCase{"GAME.720", 68}}) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / c.fifo).c_str(), 0644), 0);
    const bool image_is_a_file = std::string(c.fifo) != "GAME.DSK";
    const std::string image = patterned_dsk_image();
    if (image_is_a_file) write_file(dir / "GAME.DSK", image);
    ToolResult result = run_tool({"GAME.DSK"}, in_directory(dir.path()));
    expect_ended(result, c.exit_status, BANNER_BYTES + UNDOCUMENTED + "\r\n");
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
    if (image_is_a_file) {
      EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
    } else {
      EXPECT_EQ(read_file(dir / "GAME.720"), "");
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / c.fifo).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

// Standard output that takes no text at all: the text is lost without a
// word, and the run ends as it would have.
TEST(StandardOutput, OnAFullDeviceLosesOnlyText) {
  struct OutputCase {
    const char* typed;
    int exit_status;
    bool converts;
  };
  const OutputCase cases[] = {{"GAME.DSK", 0, true}, {"MISSING.DSK", 53, false}};
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    ToolResult result = run_tool({c.typed}, in_directory(dir.path(), [] {
                                   const int full = ::open("/dev/full", O_WRONLY);
                                   if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) ::_exit(125);
                                   ::close(full);
                                 }));
    expect_ended(result, c.exit_status, "");
    EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
    if (c.converts) {
      EXPECT_TRUE(read_file(dir / "GAME.720") == disk_of(image));
    } else {
      EXPECT_FALSE(file_exists(dir / "MISSING.720"));
    }
  }
}

TEST(NameFault, AnAbsoluteNameInAMissingDirectory) {
  TempDir dir;
  TempDir elsewhere;
  ToolResult result = run_tool({dir / "NODIR/GAME.DSK"}, in_directory(elsewhere.path()));
  expect_ended(result, 76, BANNER_BYTES + UNDOCUMENTED + "\r\n");
  EXPECT_TRUE(entries_of(dir.path()).empty());
  EXPECT_TRUE(entries_of(elsewhere.path()).empty());
}

// ---------------------------------------------------------------------------
// A raw image marked read-only: refused even for root, and left as it was.

TEST(ReadOnlyRawImage, IsRefusedWith75AndKeepsItsContent) {
  for (mode_t mode : {0444, 0400, 0555, 0000}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string image = patterned_dsk_image();
    write_file(dir / "GAME.DSK", image);
    write_file(dir / "GAME.720", "an older raw image");
    set_mode(dir / "GAME.720", mode);
    ToolResult result = run_tool({"GAME.DSK"}, in_directory(dir.path()));
    expect_ended(result, 75, BANNER_BYTES + UNDOCUMENTED + "\r\n");
    EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
    set_mode(dir / "GAME.720", 0644);
    EXPECT_EQ(read_file(dir / "GAME.720"), "an older raw image");
  }
}

// ---------------------------------------------------------------------------
// Permissions as an unprivileged user: the real EACCES of the host, not the
// read-only mark that even root meets.

struct Account {
  uid_t uid;
  gid_t gid;
};

std::optional<Account> unprivileged_account() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) return std::nullopt;
  return Account{entry->pw_uid, entry->pw_gid};
}

std::function<void()> as_user(Account account) {
  return [account] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 ||
        ::setuid(account.uid) != 0)
      ::_exit(125);
  };
}

struct PermissionCase {
  const char* what;
  mode_t directory_mode;
  mode_t input_mode;
  std::optional<mode_t> older_raw_image_mode;  // root owns it; it holds older bytes
  std::string typed;
  int exit_status;  // 0: converted into the raw image named below
  std::string message;
  std::string raw_image;  // the output's name when it is written
};

const PermissionCase PERMISSION_CASES[] = {
    // Refused at the existence check, whose read-only open is denied.
    {"an input only root may read", 0755, 0600, {}, "GAME.DSK", 75, UNDOCUMENTED, ""},
    {"an input nobody may read", 0777, 0000, {}, "GAME.DSK", 75, UNDOCUMENTED, ""},
    {"a directory only root may enter", 0700, 0644, {}, "GAME.DSK", 75, UNDOCUMENTED, ""},
    // The record open falls back to read only; the output open is denied.
    {"a directory closed to new files", 0755, 0644, {}, "GAME.DSK", 75, UNDOCUMENTED, ""},
    {"an older raw image root owns", 0755, 0644, 0644, "GAME.DSK", 75, UNDOCUMENTED, ""},
    {"an older raw image root owns, the directory open", 0777, 0644, 0644, "GAME.DSK", 75,
     UNDOCUMENTED, ""},
    // Read and write, then write only are denied; read only opens.
    {"a readable input root owns", 0777, 0644, {}, "GAME.DSK", 0, "", "GAME.720"},
    {"an input marked read-only", 0777, 0444, {}, "game.dsk", 0, "", "game.720"},
    // A directory that may be entered and written but not listed: only the
    // exact spelling is found.
    {"an unlisted directory, exact spelling", 0733, 0644, {}, "GAME.DSK", 0, "", "GAME.720"},
    {"an unlisted directory, another spelling", 0733, 0644, {}, "game.dsk", 53, NOT_FOUND, ""},
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.what; }

class Permission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(Permission, AsAnUnprivilegedUser) {
  const PermissionCase& c = GetParam();
  const std::optional<Account> account = unprivileged_account();
  if (!account) GTEST_SKIP() << "needs root and the user nobody";
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  set_mode(dir / "GAME.DSK", c.input_mode);
  const std::string older = "an older raw image";
  if (c.older_raw_image_mode) {
    write_file(dir / "GAME.720", older);
    set_mode(dir / "GAME.720", *c.older_raw_image_mode);
  }
  set_mode(dir.path(), c.directory_mode);

  ToolResult result = run_tool({c.typed}, in_directory(dir.path(), as_user(*account)));
  set_mode(dir.path(), 0700);

  const std::string expected_output =
      c.exit_status == 0 ? CONVERSION_BYTES : BANNER_BYTES + c.message + "\r\n";
  expect_ended(result, c.exit_status, expected_output);
  EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "GAME.DSK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, c.input_mode);

  std::vector<std::string> entries{"GAME.DSK"};
  if (c.older_raw_image_mode) {
    entries.push_back("GAME.720");
    EXPECT_EQ(read_file(dir / "GAME.720"), older);
  }
  if (!c.raw_image.empty()) {
    entries.push_back(c.raw_image);
    EXPECT_TRUE(read_file(dir / c.raw_image) == disk_of(image));
    ASSERT_EQ(::stat((dir / c.raw_image).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, account->uid);
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries_of(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(Nobody, Permission, ::testing::ValuesIn(PERMISSION_CASES), ByWhat());

// ---------------------------------------------------------------------------
// Sparse DSK images: the holes read as zero bytes.

struct SparseCase {
  const char* what;
  off_t size;
  std::vector<std::pair<off_t, char>> bytes;  // written into the holes
};

const SparseCase SPARSE_CASES[] = {
    {"10 MB of holes", 10 * 1024 * 1024, {}},
    {"exactly a DSK image of holes", 737281, {}},
    {"10 MB, bytes at the edges of the disk",
     10 * 1024 * 1024,
     {{0, '\x56'}, {1, '\x01'}, {24999, '\x02'}, {25000, '\x03'}, {725000, '\x04'},
      {737280, '\x05'}, {737281, '\x06'}, {5000000, '\x07'}}},
};

void PrintTo(const SparseCase& c, std::ostream* os) { *os << c.what; }

class SparseImage : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseImage, ConvertsItsHolesIntoZeroBytes) {
  const SparseCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "GAME.DSK";
  std::string content(static_cast<std::size_t>(c.size), '\0');
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, c.size), 0);
    for (const auto& [offset, byte] : c.bytes) {
      ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
      content[static_cast<std::size_t>(offset)] = byte;
    }
    ::close(fd);
  }

  ToolResult result = run_tool({"GAME.DSK"}, in_directory(dir.path()));

  expect_ended(result, 0, CONVERSION_BYTES);
  const std::string raw_image = read_file(dir / "GAME.720");
  EXPECT_EQ(raw_image.size(), 737280u);
  EXPECT_TRUE(raw_image == disk_of(content));
  EXPECT_TRUE(read_file(path) == content) << "the DSK image changed";
}

INSTANTIATE_TEST_SUITE_P(Holes, SparseImage, ::testing::ValuesIn(SPARSE_CASES), ByWhat());

// ---------------------------------------------------------------------------
// The break key. The raw image is a terminal (a pseudo-terminal's slave,
// reached through a link), which the tool writes a byte at a time and which
// takes bytes only as fast as the test reads them from the master. A reader
// in a process of its own reads the master and, while less than half of the
// disk has come through, sends SIGINT bursts: each burst provably lands
// while the conversion is under way, which a run on a file, over in a few
// milliseconds, could not promise.

std::string without_end_of_file_bytes(std::string bytes) {
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\x1A'), bytes.end());
  return bytes;
}

// In the reader process: everything but the three descriptors is closed, so
// that the run's output pipes end with the tool.
[[noreturn]] void read_and_interrupt(int master, int report, int received, pid_t tool,
                                     std::size_t interrupt_below) {
  // Out of the way first, so that no dup2 below lands on one still needed.
  const int kept[3] = {::fcntl(master, F_DUPFD, 100), ::fcntl(report, F_DUPFD, 100),
                       ::fcntl(received, F_DUPFD, 100)};
  for (int i = 0; i < 3; ++i)
    if (kept[i] < 0 || ::dup2(kept[i], 3 + i) != 3 + i) ::_exit(1);
  ::close_range(6, ~0U, 0);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  std::uint64_t sent = 0;
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(3, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once every slave descriptor is closed
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(5, buffer + done, static_cast<std::size_t>(got - done));
      if (put <= 0) ::_exit(1);
      done += put;
    }
    total += static_cast<std::size_t>(got);
    if (total < interrupt_below)
      for (int i = 0; i < 16; ++i)
        if (::kill(tool, SIGINT) == 0) ++sent;
  }
  if (::write(4, &sent, sizeof sent) != sizeof sent) ::_exit(1);
  ::_exit(0);
}

TEST(BreakKey, SIGINTSentAgainAndAgainDuringTheConversionChangesNothing) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  const std::string expected = without_end_of_file_bytes(disk_of(image));

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_path = ::ptsname(master);
  // Held until the run is over, so that the master reports the end only then.
  const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  Symlink link(slave_path, dir / "GAME.720");
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const std::string received_path = dir / "received";
  const int received = ::open(received_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(received, 0);

  ToolResult result = run_tool(
      {"GAME.DSK"}, in_directory(dir.path(), [&] {
        ::signal(SIGINT, SIG_DFL);
        const pid_t tool = ::getpid();
        if (::fork() == 0)
          read_and_interrupt(master, report[1], received, tool, expected.size() / 2);
      }));
  ::close(slave);
  ::close(received);
  ::close(report[1]);
  std::uint64_t sent = 0;
  const ssize_t got = ::read(report[0], &sent, sizeof sent);
  ::close(report[0]);
  ::close(master);

  expect_ended(result, 0, CONVERSION_BYTES);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof sent));
  EXPECT_GT(sent, 0u);
  const std::string through_terminal = read_file(received_path);
  EXPECT_EQ(through_terminal.size(), expected.size());
  EXPECT_TRUE(through_terminal == expected);
  EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
  EXPECT_EQ(link_target(link.path()), slave_path);
}

bool ignores_sigint(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char status[4096];
  const ssize_t got = ::read(fd, status, sizeof status - 1);
  ::close(fd);
  if (got <= 0) return false;
  status[got] = '\0';
  const char* ignored = std::strstr(status, "SigIgn:");
  return ignored != nullptr && (std::strtoull(ignored + 7, nullptr, 16) & (1ULL << (SIGINT - 1)));
}

// In the sender process: from the moment the tool ignores SIGINT, which it
// does first thing in the run, SIGINT after SIGINT until the tool is gone.
[[noreturn]] void interrupt_until_gone(pid_t tool) {
  ::close_range(3, ~0U, 0);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  while (::getppid() == tool && !ignores_sigint(tool)) {
  }
  while (::getppid() == tool) ::kill(tool, SIGINT);
  ::_exit(0);
}

// The run puts SIGINT's handling back at its end, and the process then still
// unwinds and exits: a SIGINT in that stretch must not turn a finished run
// into a killed one.
TEST(BreakKey, SIGINTAsTheRunEndsLeavesTheExitStatusAlone) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  ToolResult result = run_tool({"GAME.DSK"}, in_directory(dir.path(), [] {
                                 ::signal(SIGINT, SIG_DFL);
                                 const pid_t tool = ::getpid();
                                 if (::fork() == 0) interrupt_until_gone(tool);
                               }));
  expect_ended(result, 0, CONVERSION_BYTES);
  EXPECT_TRUE(read_file(dir / "GAME.720") == disk_of(image));
  EXPECT_EQ(read_file(dir / "GAME.DSK"), image);
}

// ---------------------------------------------------------------------------
// Many runs at once: nothing is shared between them, and each one's raw
// image is exactly its own disk.

constexpr int RUNS_AT_ONCE = 32;

std::string distinct_image(int n) {
  std::string image = patterned_dsk_image();
  for (char& c : image) c = static_cast<char>(c + n);
  return image;
}

struct Job {
  std::string directory;
  std::string typed;
  std::string image;      // GAME.DSK's content as written
  std::string raw_image;  // the output's name
  ToolResult result;
};

void run_all_at_once(std::vector<Job>& jobs) {
  std::vector<std::thread> threads;
  for (Job& job : jobs)
    threads.emplace_back([&job] { job.result = run_tool_in(job.directory, {job.typed}); });
  for (std::thread& thread : threads) thread.join();
}

std::string two_digits(int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; }

TEST(AtOnce, ThirtyTwoRunsInSeparateDirectories) {
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<Job> jobs;
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    dirs.push_back(std::make_unique<TempDir>());
    Job job{dirs.back()->path(), "GAME.DSK", distinct_image(n), "GAME.720", {}};
    write_file(*dirs.back() / "GAME.DSK", job.image);
    jobs.push_back(std::move(job));
  }
  run_all_at_once(jobs);
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.directory);
    expect_ended(job.result, 0, CONVERSION_BYTES);
    EXPECT_TRUE(read_file(job.directory + "/" + job.raw_image) == disk_of(job.image));
    EXPECT_TRUE(read_file(job.directory + "/GAME.DSK") == job.image);
    EXPECT_EQ(entries_of(job.directory), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
  }
}

TEST(AtOnce, ThirtyTwoRunsInOneDirectory) {
  TempDir dir;
  std::vector<Job> jobs;
  std::vector<std::string> entries;
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    // Half of them typed in lower case: found ignoring case, written as typed.
    const bool lower = n % 2 == 1;
    const std::string stem = "GAME" + two_digits(n);
    const std::string typed_stem = lower ? "game" + two_digits(n) : stem;
    Job job{dir.path(), typed_stem + (lower ? ".dsk" : ".DSK"), distinct_image(n),
            typed_stem + ".720", {}};
    write_file(dir / (stem + ".DSK"), job.image);
    entries.push_back(stem + ".DSK");
    entries.push_back(job.raw_image);
    jobs.push_back(std::move(job));
  }
  run_all_at_once(jobs);
  for (int n = 0; n < RUNS_AT_ONCE; ++n) {
    const Job& job = jobs[static_cast<std::size_t>(n)];
    SCOPED_TRACE(job.typed);
    expect_ended(job.result, 0, CONVERSION_BYTES);
    EXPECT_TRUE(read_file(dir / job.raw_image) == disk_of(job.image));
    EXPECT_TRUE(read_file(dir / ("GAME" + two_digits(n) + ".DSK")) == job.image);
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries_of(dir.path()), entries);
}

}  // namespace
}  // namespace vortalix::e2e
