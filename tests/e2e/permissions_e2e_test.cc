// Permissions as an unprivileged user: the real EACCES of the host, not the
// read-only mark that even root meets.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::ByWhat;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;
using vortalix::testing::NOT_FOUND;
using vortalix::testing::UNDOCUMENTED;

void set_mode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}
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

// The tool copied where every user may run it: the build tree may lie under
// a directory that only its owner can enter (root's home, mode 700).
class ReachableTool {
 public:
  ReachableTool() : path_(dir_ / "vortalix") {
    std::filesystem::copy_file(tool_binary(), path_);
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

std::function<void()> as_user(Account account) {
  return [account] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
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
  std::string raw_image;        // the output's name when it is written
  std::string error_line = "";  // on standard error, without its line end
};

// A raw image that the user may not write, and the hint to write it
// elsewhere.
const std::string DENIED_ELSEWHERE =
    "vortalix: GAME.720: path/file access error (error 75: permission denied)\nvortalix: "
    "vortalix-convert-all -o DIR writes the raw image into the folder DIR instead";

const PermissionCase PERMISSION_CASES[] = {
    // Refused at the existence check, whose read-only open is denied.
    {"an input only root may read",
     0755,
     0600,
     {},
     "GAME.DSK",
     75,
     UNDOCUMENTED,
     "",
     "vortalix: GAME.DSK: path/file access error (error 75: permission denied)"},
    {"an input nobody may read",
     0777,
     0000,
     {},
     "GAME.DSK",
     75,
     UNDOCUMENTED,
     "",
     "vortalix: GAME.DSK: path/file access error (error 75: permission denied)"},
    {"a directory only root may enter",
     0700,
     0644,
     {},
     "GAME.DSK",
     75,
     UNDOCUMENTED,
     "",
     "vortalix: GAME.DSK: path/file access error (error 75: permission denied)"},
    // The record open falls back to read only; the output open is denied.
    {"a directory closed to new files",
     0755,
     0644,
     {},
     "GAME.DSK",
     75,
     UNDOCUMENTED,
     "",
     DENIED_ELSEWHERE},
    {"an older raw image root owns", 0755, 0644, 0644, "GAME.DSK", 75, UNDOCUMENTED, "",
     DENIED_ELSEWHERE},
    {"an older raw image root owns, the directory open", 0777, 0644, 0644, "GAME.DSK", 75,
     UNDOCUMENTED, "", DENIED_ELSEWHERE},
    // Read and write, then write only are denied; read only opens.
    {"a readable input root owns", 0777, 0644, {}, "GAME.DSK", 0, "", "GAME.720"},
    {"an input marked read-only", 0777, 0444, {}, "game.dsk", 0, "", "game.720"},
    // A directory that may be entered and written but not listed: only the
    // exact spelling is found.
    {"an unlisted directory, exact spelling", 0733, 0644, {}, "GAME.DSK", 0, "", "GAME.720"},
    {"an unlisted directory, another spelling",
     0733,
     0644,
     {},
     "game.dsk",
     53,
     NOT_FOUND,
     "",
     "vortalix: game.dsk: file not found (error 53: no such file or directory)"},
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.what; }

class Permission : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(Permission, AsAnUnprivilegedUser) {
  const PermissionCase& c = GetParam();
  SKIP_UNDER_A_LAUNCHER("the tool's process as another user");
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
  ToolOptions options;
  options.working_directory = dir.path();
  options.before_exec = as_user(*account);
  const ReachableTool tool;

  const ToolResult result = run_command({tool.path(), c.typed}, options);
  set_mode(dir.path(), 0700);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.output, c.exit_status == 0 ? CONVERSION_BYTES : failure_output(c.message));
  EXPECT_EQ(result.errors, error_line_here(c.error_line));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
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
    EXPECT_TRUE(same_bytes(read_file(dir / c.raw_image), disk_of(image)));
    ASSERT_EQ(::stat((dir / c.raw_image).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, account->uid);
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(names_in(dir.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(Nobody, Permission, ::testing::ValuesIn(PERMISSION_CASES), ByWhat());

// fs.protected_regular set for the length of a test, and put back as it
// was however the test ends. It is the whole machine's setting: CTest runs
// the test on its own (RUN_SERIAL).
class ProtectedRegular {
 public:
  static constexpr const char* SETTING = "/proc/sys/fs/protected_regular";
  ProtectedRegular() : before_(read_file(SETTING)) {}
  ~ProtectedRegular() {
    if (!before_.empty()) static_cast<void>(set(before_));
  }
  ProtectedRegular(const ProtectedRegular&) = delete;
  ProtectedRegular& operator=(const ProtectedRegular&) = delete;
  // False when the setting cannot be written here.
  [[nodiscard]] bool set(const std::string& value) const {
    if (before_.empty()) return false;
    const int fd = ::open(SETTING, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    ::close(fd);
    return written && read_file(SETTING).starts_with(value.substr(0, 1));
  }

 private:
  std::string before_;
};

// A raw image that another user planted, writable by all, in a directory
// that everyone may write to and that keeps each one's files their own (the
// sticky bit, as /tmp): with fs.protected_regular the kernel refuses a
// shell's ">" to it, and the tool reaches it the same way, so that it is
// refused (75) and left as it is. Without the guard the tool writes into it,
// as ">" would.
TEST(SharedDirectory, ARawImageAnotherUserPlantedIsRefusedWhereTheKernelGuardsIt) {
  SKIP_UNDER_A_LAUNCHER("the tool's own process, as root, opening the raw image");
  const std::optional<Account> account = unprivileged_account();
  if (!account) SKIP_FOR_A_MISSING_TOOL("needs root and the user nobody");
  const ProtectedRegular setting;
  const std::string image = patterned_dsk_image();
  for (const bool guarded : {true, false}) {
    SCOPED_TRACE(guarded ? "fs.protected_regular=1" : "fs.protected_regular=0");
    if (!setting.set(guarded ? "1" : "0"))
      SKIP_FOR_A_MISSING_TOOL("cannot write /proc/sys/fs/protected_regular here");
    TempDir dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    set_mode(shared, 01777);
    write_file(shared + "/GAME.DSK", image);
    write_file(shared + "/GAME.720", "planted by another user");
    set_mode(shared + "/GAME.720", 0666);
    ASSERT_EQ(::chown((shared + "/GAME.720").c_str(), account->uid, account->gid), 0);

    const ToolResult result = run_tool_in(shared, {"GAME.DSK"});

    EXPECT_EQ(result.signal, 0);
    if (guarded) {
      EXPECT_EQ(result.exit_status, 75);
      EXPECT_EQ(result.output, failure_output(UNDOCUMENTED));
      EXPECT_EQ(result.errors, DENIED_ELSEWHERE + "\n");
      EXPECT_EQ(read_file(shared + "/GAME.720"), "planted by another user");
    } else {
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.output, CONVERSION_BYTES);
      EXPECT_EQ(result.errors, "");
      EXPECT_TRUE(same_bytes(read_file(shared + "/GAME.720"), disk_of(image)));
    }
    EXPECT_TRUE(same_bytes(read_file(shared + "/GAME.DSK"), image));
    EXPECT_EQ(names_in(shared), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
  }
}

}  // namespace
}  // namespace vortalix::e2e
