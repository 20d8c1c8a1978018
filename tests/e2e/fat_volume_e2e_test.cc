// Runs on a volume that answers lookups of 8.3 names with short names of
// its own, as a FAT volume does: e2e/fat_like_fs.c, mounted through FUSE.
// Its MONKEY~1.DSK is "Monkey Island 2 (1991).dsk" where the tool's alias
// MONKEY~1.DSK is "Monkey Island (1990).dsk".
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/programs.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::BAD_NAME;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;

const std::string IMAGE_1990 = "Monkey Island (1990).dsk";
const std::string IMAGE_1991 = "Monkey Island 2 (1991).dsk";

// Two disks that differ in every byte.
std::string disk_1990() { return patterned_dsk_image(); }
std::string disk_1991() {
  std::string image = patterned_dsk_image();
  for (char& c : image) c = static_cast<char>(~c);
  return image;
}

// The file system mounted for the length of a test: backing() holds the
// files, path() shows them as the volume does.
class FatLikeVolume : public ::testing::Test {
 protected:
  FatLikeVolume() = default;
  explicit FatLikeVolume(bool stable_inodes) : stable_inodes_(stable_inodes) {}

  void SetUp() override {
#ifndef VORTALIX_FAT_LIKE_FS
#ifdef VORTALIX_NO_FAT_LIKE_FS
    GTEST_SKIP() << VORTALIX_NO_FAT_LIKE_FS;
#else
    SKIP_FOR_A_MISSING_TOOL(
        "libfuse3 was not found when the tests were configured: apt-get install libfuse3-dev "
        "fuse3 pkg-config, then configure again");
#endif
#else
    VORTALIX_REQUIRE_PROGRAM("fusermount3");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
      SKIP_FOR_A_MISSING_TOOL("/dev/fuse cannot be opened here: no FUSE mounts");
    fs::create_directory(backing());
    fs::create_directory(path());
    std::vector<std::string> mount_command = {VORTALIX_FAT_LIKE_FS, backing(), path()};
    if (!stable_inodes_) mount_command.insert(mount_command.begin() + 1, "--no-stable-inodes");
    const ToolResult mount = run_command(mount_command, {});
    if (mount.exit_status != 0)
      SKIP_FOR_A_MISSING_TOOL("the FAT-like volume could not be mounted: " + mount.errors);
    mounted_ = true;
#endif
  }

  void TearDown() override {
    if (!mounted_) return;
    // A lazy unmount where a run left the volume busy.
    if (run_command({program_path("fusermount3"), "-u", path()}, {}).exit_status != 0) {
      ADD_FAILURE() << "fusermount3 -u " << path() << " failed";
      run_command({program_path("fusermount3"), "-u", "-z", path()}, {});
    }
  }

  std::string backing() const { return dir_ / "backing"; }
  std::string path() const { return dir_ / "volume"; }
  std::string on_volume(const std::string& name) const { return path() + "/" + name; }

 private:
  TempDir dir_;
  bool stable_inodes_ = true;
  bool mounted_ = false;
};

// The same volume without stable inode numbers: two names of one file show
// two identities.
class VolumeWithoutStableInodes : public FatLikeVolume {
 protected:
  VolumeWithoutStableInodes() : FatLikeVolume(false) {}
};

// The volume's own short names reach the files they stand for, with their
// inode numbers, and its listing holds the long names only: what the runs
// below take as given.
TEST_F(FatLikeVolume, AnswersItsOwnShortNamesAndListsTheLongNames) {
  write_file(on_volume(IMAGE_1990), disk_1990());
  write_file(on_volume(IMAGE_1991), disk_1991());
  write_file(on_volume("GAME.DSK"), "a DOS name");

  struct Case {
    const char* typed;
    std::string long_name;
    std::string bytes;
  };
  for (const Case& c : {Case{"MONKEY~1.DSK", IMAGE_1991, disk_1991()},
                        Case{"monkey~2.dsk", IMAGE_1990, disk_1990()}}) {
    SCOPED_TRACE(c.typed);
    struct stat short_name {};
    struct stat long_name {};
    ASSERT_EQ(::stat(on_volume(c.typed).c_str(), &short_name), 0);
    ASSERT_EQ(::stat(on_volume(c.long_name).c_str(), &long_name), 0);
    EXPECT_EQ(short_name.st_ino, long_name.st_ino);
    EXPECT_TRUE(same_bytes(read_file(on_volume(c.typed)), c.bytes));
  }
  for (const char* none : {"MONKEY~3.DSK", "GAME~1.DSK"}) {
    EXPECT_FALSE(file_exists(on_volume(none))) << none;
  }
  EXPECT_EQ(names_in(path()), (std::vector<std::string>{"GAME.DSK", IMAGE_1990, IMAGE_1991}));
}

TEST_F(FatLikeVolume, TheFileNamedIsConvertedIntoARawImageNamedAfterIt) {
  struct Case {
    const char* label;
    std::string typed;
    bool reads_1991;
    std::string created;
    OnWindows<std::string> created_by_windows = {};
  };
  // Wine knows nothing of the volume's short names: it opens one by its
  // Unix name as typed and gives that name back as the file's name.
  const NotUnderWine typed_back{
      "Wine takes a short name that the volume answers for the file's own name (vortalix.exe "
      "reads the right disk into MONKEY~1.720), where Windows gives a FAT volume's long name"};
  const std::vector<Case> cases = {
      // The tool's alias of the 1990 image is the volume's short name of
      // the 1991 one, and the other way round.
      {"long name, aliased MONKEY~1", IMAGE_1990, false, "Monkey Island (1990).720"},
      {"long name, aliased MONKEY~2", IMAGE_1991, true, "Monkey Island 2 (1991).720"},
      {"the volume's own short name", "MONKEY~1.DSK", true, "Monkey Island 2 (1991).720",
       typed_back},
      {"the volume's own short name in lower case", "monkey~2.dsk", false,
       "Monkey Island (1990).720", typed_back},
  };
  for (const Case& c : cases) {
    if (skip_row_that_cannot_hold(c.label, cannot_hold_here(c.created_by_windows))) continue;
    SCOPED_TRACE(c.label);
    for (const auto& entry : fs::directory_iterator(backing())) fs::remove(entry.path());
    write_file(backing() + "/" + IMAGE_1990, disk_1990());
    write_file(backing() + "/" + IMAGE_1991, disk_1991());
    std::vector<std::string> expected = {IMAGE_1990, IMAGE_1991, c.created};
    std::sort(expected.begin(), expected.end());

    const ToolResult result = run_tool_in(path(), {c.typed});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(names_in(path()), expected);
    EXPECT_TRUE(same_bytes(read_file(on_volume(c.created)),
                           disk_of(c.reads_1991 ? disk_1991() : disk_1990())));
  }
}

// An image that sorts earlier, added between two runs, renumbers the
// tool's aliases and the volume's short names alike: each raw image still
// holds its own disk.
TEST_F(FatLikeVolume, AnImageAddedThatSortsEarlierLeavesEveryRawImageItsOwnDisk) {
  write_file(on_volume(IMAGE_1991), disk_1991());
  const ToolResult first = run_tool_in(path(), {IMAGE_1991});
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_EQ(first.errors, "");

  write_file(on_volume(IMAGE_1990), disk_1990());
  const ToolResult second = run_tool_in(path(), {IMAGE_1990});
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.errors, "");

  EXPECT_EQ(names_in(path()), (std::vector<std::string>{"Monkey Island (1990).720", IMAGE_1990,
                                                        "Monkey Island 2 (1991).720", IMAGE_1991}));
  EXPECT_TRUE(same_bytes(read_file(on_volume("Monkey Island 2 (1991).720")), disk_of(disk_1991())));
  EXPECT_TRUE(same_bytes(read_file(on_volume("Monkey Island (1990).720")), disk_of(disk_1990())));
}

// A hard link to the DSK image as its raw image, on a volume that does not
// tell the two names apart by identity (the volume has no link operation:
// the link is made in its backing folder). The bytes tell: refused, and the
// image stays whole.
TEST_F(VolumeWithoutStableInodes, AHardLinkToTheImageAsTheRawImageIsRefused) {
  write_file(backing() + "/game.dsk", disk_1990());
  ASSERT_EQ(::link((backing() + "/game.dsk").c_str(), (backing() + "/game.720").c_str()), 0);
  struct stat image {};
  struct stat raw_image {};
  ASSERT_EQ(::stat(on_volume("game.dsk").c_str(), &image), 0);
  ASSERT_EQ(::stat(on_volume("game.720").c_str(), &raw_image), 0);
  ASSERT_NE(image.st_ino, raw_image.st_ino) << "the volume passes the inode numbers through";

  const ToolResult result = run_tool_in(path(), {"game.dsk"});

  EXPECT_EQ(result.exit_status, 55);
  EXPECT_EQ(result.output, failure_output(BAD_NAME));
  EXPECT_EQ(result.errors,
            error_line_here("vortalix: game.720: file already open (error 55: a file of the DSK "
                            "image's size that begins with its first record: the raw image would "
                            "be the image itself or a copy of it)"));
  EXPECT_TRUE(same_bytes(read_file(backing() + "/game.dsk"), disk_1990()));
  EXPECT_EQ(names_in(backing()), (std::vector<std::string>{"game.720", "game.dsk"}));
}

}  // namespace
}  // namespace vortalix::e2e
