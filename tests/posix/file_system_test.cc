// The POSIX file system's own promises, on this machine's real files and
// devices.
#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vortalix {
namespace {

// Devices are opened without blocking, so that a FIFO without a writer does
// not hang the open; the records are then read as a blocking read would.
TEST(PosixFileSystem, ACharacterDeviceReadsBlockingOnceOpen) {
  PosixFileSystem files;
  const Opened opened = files.open(HostPath{"/dev", {"zero"}, {}}, Access::read);
  ASSERT_EQ(opened.fault, Fault::none);
  EXPECT_TRUE(files.is_character_device(opened.handle));
  EXPECT_EQ(::fcntl(opened.handle, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(files.close(opened.handle), Fault::none);
}

// fuzz_whole_run, input 75 00 18 ff 00 "OLD.DSK": the raw image OLD.720 is
// there, but the output open is told "not found" (another program removed
// it and put it back, say); the tool creates it, and the open after the
// creation is told "not found" too, which ends the run with 53. A file that
// is there when it is to be created must keep its bytes: the host's create
// is exclusive and leaves it as it is. (The lookup above the host gives it
// the spelling on disk: see the in-process runs.)
class PosixFiles : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << bytes;
  }
  HostPath here(std::vector<std::string> components = {}) const {
    return {directory_, std::move(components), {}};
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory_),
                                                  std::filesystem::directory_iterator()));
  }
  vortalix::testing::TempDir temporary_;
  const std::string& directory_ = temporary_.path();
  PosixFileSystem files_;
};

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PosixFiles, CreatingAFileThatIsThereByNowLeavesItsBytes) {
  put("OLD.720", "an older raw image");
  EXPECT_EQ(files_.create(here({"OLD.720"})), Fault::none);
  EXPECT_EQ(content_of(directory_ + "/OLD.720"), "an older raw image");
  EXPECT_EQ(entries(), 1u);
}

// The host finds only exact spellings, a link to nothing included, and
// lists every entry but "." and "..".
TEST_F(PosixFiles, EntriesAreFoundByTheirExactSpellingAndListed) {
  put("Game.dsk", "");
  std::filesystem::create_directory(directory_ + "/Sub Dir");
  put("Sub Dir/Inner File.txt", "");
  std::filesystem::create_symlink("nowhere", directory_ + "/link");
  EXPECT_EQ(files_.find_entry(here(), "Game.dsk"), "Game.dsk");
  EXPECT_EQ(files_.find_entry(here(), "GAME.DSK"), std::nullopt);
  EXPECT_EQ(files_.find_entry(here(), "link"), "link");
  EXPECT_EQ(files_.find_entry(here({"Sub Dir"}), "Inner File.txt"), "Inner File.txt");
  EXPECT_EQ(files_.find_entry(here({"Missing"}), "Inner File.txt"), std::nullopt);
  EXPECT_EQ(files_.find_entry(here({"Game.dsk"}), "x"), std::nullopt);

  std::optional<std::vector<std::string>> listed = files_.list_directory(here());
  ASSERT_TRUE(listed);
  std::sort(listed->begin(), listed->end());
  EXPECT_EQ(*listed, (std::vector<std::string>{"Game.dsk", "Sub Dir", "link"}));
  EXPECT_EQ(files_.list_directory(here({"Sub Dir"})), (std::vector<std::string>{"Inner File.txt"}));
  EXPECT_EQ(files_.list_directory(here({"Missing"})), std::nullopt);
  EXPECT_EQ(files_.list_directory(here({"Game.dsk"})), std::nullopt);
  EXPECT_EQ(files_.short_name(here(), "Sub Dir"), std::nullopt);
}

// The raw image's open finds an existing file and cuts nothing; a missing
// one and a link to nothing are not found, and nothing is created.
TEST_F(PosixFiles, TheOutputOpenNeverCreates) {
  put("OLD.720", "an older raw image");
  std::filesystem::create_symlink("NOWHERE.720", directory_ + "/LINK.720");
  const Opened old = files_.open_output(here({"OLD.720"}));
  ASSERT_EQ(old.fault, Fault::none);
  EXPECT_EQ(files_.close(old.handle), Fault::none);
  EXPECT_EQ(content_of(directory_ + "/OLD.720"), "an older raw image");
  EXPECT_EQ(files_.open_output(here({"NEW.720"})).fault, Fault::not_found);
  EXPECT_EQ(files_.open_output(here({"LINK.720"})).fault, Fault::not_found);
  EXPECT_EQ(files_.open_output(here({"NODIR", "X.720"})).fault, Fault::path_not_found);
  EXPECT_EQ(files_.open_output(here({"OLD.720", "X.720"})).fault, Fault::path_not_found);
  EXPECT_EQ(entries(), 2u);
}

// Relative to the working directory, the start's own spelling is never
// used: a name opens from wherever the process is, by levels up from it.
TEST_F(PosixFiles, ANameRelativeToTheWorkingDirectoryOpensFromIt) {
  std::filesystem::create_directory(directory_ + "/sub");
  put("GAME.DSK", "image");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory_ + "/sub");
  const Opened up = files_.open(HostPath{"/nowhere/at/all", {"GAME.DSK"}, 1}, Access::read);
  const Opened here_itself = files_.open(HostPath{"/nowhere", {}, 0}, Access::read);
  std::filesystem::current_path(before);
  ASSERT_EQ(up.fault, Fault::none);
  EXPECT_EQ(files_.close(up.handle), Fault::none);
  // The working directory itself is a directory's name.
  EXPECT_EQ(here_itself.fault, Fault::access_denied);
}

// The raw image's lock holds against every other handle, this process's
// own included, until its own handle is closed: opening and closing the file
// again (as the bytes check does) does not drop it. A device is not locked.
TEST_F(PosixFiles, TheLockHoldsAgainstEveryOtherHandleUntilItsOwnCloses) {
  put("GAME.720", "an older raw image");
  const Opened holder = files_.open_output(here({"GAME.720"}));
  ASSERT_EQ(holder.fault, Fault::none);
  ASSERT_EQ(files_.lock_exclusively(holder.handle), Fault::none);

  const Opened reader = files_.open(here({"GAME.720"}), Access::read);
  ASSERT_EQ(reader.fault, Fault::none);
  EXPECT_EQ(files_.close(reader.handle), Fault::none);
  const Opened other = files_.open_output(here({"GAME.720"}));
  ASSERT_EQ(other.fault, Fault::none);
  const Outcome refused = files_.lock_exclusively(other.handle);
  EXPECT_EQ(refused.fault, Fault::sharing_violation);
  EXPECT_EQ(refused.condition, HostCondition::locked_by_another_program);
  // The lock lies beyond the data: the other handle still writes.
  EXPECT_EQ(files_.write(other.handle, std::as_bytes(std::span("x", 1))).count, 1u);

  EXPECT_EQ(files_.close(holder.handle), Fault::none);
  EXPECT_EQ(files_.lock_exclusively(other.handle), Fault::none);
  EXPECT_EQ(files_.close(other.handle), Fault::none);

  const Opened device = files_.open(HostPath{"/dev", {"null"}, {}}, Access::write);
  ASSERT_EQ(device.fault, Fault::none);
  EXPECT_EQ(files_.lock_exclusively(device.handle), Fault::none);
  EXPECT_EQ(files_.close(device.handle), Fault::none);
}

// An identity is that of the file, whatever the name; a handle closed has
// none, and says why.
TEST_F(PosixFiles, AnIdentityIsTheFilesOrAFailure) {
  put("GAME.DSK", "an image");
  ASSERT_EQ(::link((directory_ + "/GAME.DSK").c_str(), (directory_ + "/LINK.DSK").c_str()), 0);
  put("OTHER.DSK", "an image");
  const Opened image = files_.open(here({"GAME.DSK"}), Access::read);
  const Opened link = files_.open(here({"LINK.DSK"}), Access::read);
  const Opened other = files_.open(here({"OTHER.DSK"}), Access::read);
  ASSERT_EQ(image.fault, Fault::none);
  ASSERT_EQ(link.fault, Fault::none);
  ASSERT_EQ(other.fault, Fault::none);
  EXPECT_EQ(files_.identity(image.handle).fault, Fault::none);
  EXPECT_EQ(files_.identity(image.handle).identity, files_.identity(link.handle).identity);
  EXPECT_NE(files_.identity(image.handle).identity, files_.identity(other.handle).identity);
  for (const Opened& opened : {image, link, other})
    EXPECT_EQ(files_.close(opened.handle), Fault::none);
  const IdentityRead closed = files_.identity(image.handle);
  EXPECT_NE(closed.fault, Fault::none);
}

// Levels up, then down again into a directory beside the working
// directory: each step is taken, and the name opens where the steps lead,
// never where the first one did.
TEST_F(PosixFiles, ANameTwoLevelsUpOpensWhereAllTheStepsLead) {
  std::filesystem::create_directories(directory_ + "/top/mid/low");
  std::filesystem::create_directories(directory_ + "/top/other");
  put("top/other/GAME.DSK", "beside");
  put("top/mid/GAME.DSK", "one level up");
  put("top/GAME.DSK", "two levels up");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory_ + "/top/mid/low");
  const Opened opened =
      files_.open(HostPath{"/nowhere/at/all", {"other", "GAME.DSK"}, 2}, Access::read);
  std::filesystem::current_path(before);
  ASSERT_EQ(opened.fault, Fault::none);
  std::array<std::byte, 16> bytes{};
  const Transferred read = files_.read(opened.handle, bytes);
  EXPECT_EQ(read.fault, Fault::none);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), read.count), "beside");
  EXPECT_EQ(files_.close(opened.handle), Fault::none);
}

// A device that has nothing to give for now (a non-blocking pipe whose
// writer is still there) ends the read with what it had, and no fault.
TEST(PosixFileSystem, ADeviceWithNothingMoreToGiveEndsTheRead) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  ASSERT_EQ(::write(ends[1], "bytes", 5), 5);
  PosixFileSystem files;
  std::array<std::byte, 16> into{};
  const Transferred some = files.read(ends[0], into);
  EXPECT_EQ(some.fault, Fault::none);
  EXPECT_EQ(some.count, 5u);
  const Transferred none = files.read(ends[0], into);
  EXPECT_EQ(none.fault, Fault::none);
  EXPECT_EQ(none.count, 0u);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace vortalix
