// Permissions as an unprivileged user: the real EACCES of the host, not the
// read-only mark that even root meets.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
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

  const ToolResult result = run_tool({c.typed}, options);
  set_mode(dir.path(), 0700);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.output, c.exit_status == 0 ? CONVERSION_BYTES : failure_output(c.message));
  EXPECT_EQ(result.errors, "");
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

}  // namespace
}  // namespace vortalix::e2e
