// The Windows file system in a directory of its own, under Wine in CI:
// the faults and properties the run relies on, met for real.
#include "platform/windows/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/api.h"
#include "platform/windows/session.h"
#include "platform/windows/text.h"

namespace vortalix {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory and a file system object of its own. The helpers put and
// content go round that object through the standard library, so that what it does is checked from
// outside.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's
    // directory.
    directory_ =
        fs::temp_directory_path() / ("vortalix-test-" + std::to_string(::GetCurrentProcessId()));
    // Clears what an earlier run with the same process number may have left behind.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override {
    // Windows refuses to delete a read-only file, and one test makes one, so the attributes are
    // reset before the removal.
    for (const auto& entry : fs::recursive_directory_iterator(directory_))
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // With an error code remove_all does not throw, so a leftover file does not fail a test that
    // has passed.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  // The test directory is the start and the arguments are the components below it. An empty list
  // names the directory itself.
  HostPath path(std::vector<std::string> components) const {
    return {utf8_of_utf16(directory_.wstring()), std::move(components), {}};
  }
  // Binary mode keeps the bytes as given. The stream is a temporary, so the file is written out
  // and closed before the test goes on to open it.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory_ / name, std::ios::binary) << bytes;
  }
  std::string content(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path directory_;
  // Declared before files_, which is constructed from it: members are initialised in the order of
  // their declaration. A request made here during a test is seen by files_.
  StopRequest stop_;
  WindowsFileSystem files_{stop_};
};

// A backslash is added only where the start does not already end in one: "Z:\" stays as it is,
// "C:\work" gets one. With no components the start comes back unchanged.
TEST(WindowsHostPath, StartAndComponentsJoinedByBackslash) {
  struct Case {
    HostPath path;
    std::string joined;
  } const cases[] = {
      {{"C:\\work", {"GAME.DSK"}, {}}, "C:\\work\\GAME.DSK"},
      {{"Z:\\", {"JUEGOS", "GAME.720"}, {}}, "Z:\\JUEGOS\\GAME.720"},
      {{"C:\\work\\", {"NUL"}, {}}, "C:\\work\\NUL"},
      {{"C:\\work", {}, {}}, "C:\\work"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_host_path(c.path), c.joined);
}

TEST(WindowsHostPath, NamesPastMaxPathAreTakenAsTheyAre) {
  // 300 characters in one component take the name past MAX_PATH, which is 260.
  const std::string deep(300, 'D');
  struct Case {
    HostPath path;
    // A short name is passed on as it is. A long one gets the prefix that lifts the limit, and for
    // a network share the two leading backslashes give way to the UNC form of that prefix.
    std::wstring name;
  } const cases[] = {
      {{"C:\\work", {"GAME.DSK"}, {}}, L"C:\\work\\GAME.DSK"},
      {{"C:\\" + deep, {"GAME.DSK"}, {}}, L"\\\\?\\C:\\" + std::wstring(300, L'D') + L"\\GAME.DSK"},
      {{"\\\\server\\share\\" + deep, {"GAME.DSK"}, {}},
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'D') + L"\\GAME.DSK"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_system_name(c.path), c.name);
  // The last byte begins a two-byte UTF-8 character that never ends, so the name has no UTF-16
  // form.
  EXPECT_EQ(file_system_name({"C:\\work", {"JUEGO\xC3"}, {}}), std::nullopt);
}

TEST_F(WindowsFiles, AFileDeeperThanMaxPathOpens) {
  // The test makes the directories by direct Win32 calls, which need the prefix for a long name.
  // The start handed to files_ goes without it, so that files_ has to add it itself.
  std::wstring deep = L"\\\\?\\" + directory_.wstring();
  std::string start = utf8_of_utf16(directory_.wstring());
  // Six parts of 60 characters, each with its backslash, add 366 to the length, past MAX_PATH
  // wherever the temporary directory lies.
  for (int i = 0; i < 6; ++i) {
    const std::wstring part(60, static_cast<wchar_t>(L'A' + i));
    deep += L"\\" + part;
    start += "\\" + utf8_of_utf16(part);
    ASSERT_NE(::CreateDirectoryW(deep.c_str(), nullptr), 0);
  }
  ASSERT_GT(start.size(), std::size_t{MAX_PATH});
  ASSERT_EQ(files_.create({start, {"GAME.720"}, {}}), Fault::none);
  // Opened in lower case: the long form of a name must still be matched without regard to case.
  const Opened opened = files_.open({start, {"game.720"}, {}}, Access::read_write);
  ASSERT_EQ(opened.fault, Fault::none);
  EXPECT_EQ(files_.close(opened.handle), Fault::none);
  // Removed here: the fixture's cleanup takes names as they are too.
  ::DeleteFileW((deep + L"\\GAME.720").c_str());
  // From the deepest upwards, since RemoveDirectoryW takes only an empty directory. The erase cuts
  // the last part off, which leaves the parent for the next turn.
  for (int i = 0; i < 6; ++i) {
    ::RemoveDirectoryW(deep.c_str());
    deep.erase(deep.rfind(L'\\'));
  }
}

TEST_F(WindowsFiles, MissingFileAndMissingDirectory) {
  // Win32 has separate codes for a missing file and a missing directory on the way to it, and the
  // two must stay distinct faults.
  EXPECT_EQ(files_.open(path({"MISSING.DSK"}), Access::read).fault, Fault::not_found);
  EXPECT_EQ(files_.open(path({"NODIR", "GAME.DSK"}), Access::read).fault, Fault::path_not_found);
}

TEST_F(WindowsFiles, ADirectoryIsNoFileToOpen) {
  fs::create_directory(directory_ / "SUB");
  EXPECT_EQ(files_.open(path({"SUB"}), Access::read).fault, Fault::access_denied);
}

TEST_F(WindowsFiles, ANameCutInsideAUtf8CharacterIsABadName) {
  // The name is refused for opening and for creating alike, not changed into another name that
  // could exist.
  EXPECT_EQ(files_.open(path({"JUEGO\xC3"}), Access::read).fault, Fault::bad_name);
  EXPECT_EQ(files_.create(path({"JUEGO\xC3"})), Fault::bad_name);
}

TEST_F(WindowsFiles, NamesAreMatchedWithoutRegardToCase) {
  put("Game.dsk", "x");
  const Opened opened = files_.open(path({"GAME.DSK"}), Access::read);
  ASSERT_EQ(opened.fault, Fault::none);
  EXPECT_EQ(files_.close(opened.handle), Fault::none);
}

TEST_F(WindowsFiles, CreateTakesTheTypedSpellingAndKeepsAnExistingFile) {
  ASSERT_EQ(files_.create(path({"Game.720"})), Fault::none);
  EXPECT_TRUE(fs::exists(directory_ / "Game.720"));
  // The existence check above would pass in any case of letters, so the stored spelling is read
  // from the directory, where this is the only entry so far.
  EXPECT_EQ(fs::directory_iterator(directory_)->path().filename().string(), "Game.720");
  put("OLD.720", "kept");
  // Creating a name that exists succeeds and leaves its bytes alone: it does not empty the file.
  ASSERT_EQ(files_.create(path({"OLD.720"})), Fault::none);
  EXPECT_EQ(content("OLD.720"), "kept");
}

TEST_F(WindowsFiles, TheReadOnlyAttributeDeniesWriteAccess) {
  put("RO.720", "kept");
  ::SetFileAttributesW((directory_ / "RO.720").c_str(), FILE_ATTRIBUTE_READONLY);
  // Any access that includes writing is denied at the open, not at the first write; reading alone
  // is still granted.
  EXPECT_EQ(files_.open(path({"RO.720"}), Access::write).fault, Fault::access_denied);
  EXPECT_EQ(files_.open(path({"RO.720"}), Access::read_write).fault, Fault::access_denied);
  const Opened reading = files_.open(path({"RO.720"}), Access::read);
  ASSERT_EQ(reading.fault, Fault::none);
  EXPECT_EQ(files_.close(reading.handle), Fault::none);
  EXPECT_EQ(content("RO.720"), "kept");
}

TEST_F(WindowsFiles, AWriteOfZeroBytesCutsAtThePosition) {
  put("CUT.720", "0123456789");
  const Opened opened = files_.open(path({"CUT.720"}), Access::read_write);
  ASSERT_EQ(opened.fault, Fault::none);
  // The cut at position 4 leaves "0123", and the two bytes written next land right there:
  // "0123xy". Had the write of nothing not cut the file, the result would be "0123xy6789".
  ASSERT_EQ(files_.seek(opened.handle, 4), Fault::none);
  const Transferred cut = files_.write(opened.handle, {});
  EXPECT_EQ(cut.fault, Fault::none);
  EXPECT_EQ(cut.count, 0u);
  const std::byte more[] = {std::byte{'x'}, std::byte{'y'}};
  EXPECT_EQ(files_.write(opened.handle, more).count, 2u);
  ASSERT_EQ(files_.close(opened.handle), Fault::none);
  EXPECT_EQ(content("CUT.720"), "0123xy");
}

TEST_F(WindowsFiles, ReadStopsShortAtTheEnd) {
  put("SHORT.DSK", "abc");
  const Opened opened = files_.open(path({"SHORT.DSK"}), Access::read);
  ASSERT_EQ(opened.fault, Fault::none);
  // Larger than the file's three bytes: a short count is no fault, and the end is told by a count
  // of zero on the next read.
  std::byte into[8];
  const Transferred got = files_.read(opened.handle, into);
  EXPECT_EQ(got.fault, Fault::none);
  EXPECT_EQ(got.count, 3u);
  EXPECT_EQ(files_.read(opened.handle, into).count, 0u);
  EXPECT_EQ(files_.close(opened.handle), Fault::none);
}

TEST_F(WindowsFiles, IdentityIsTheSameFileHoweverOpened) {
  put("A.DSK", "a");
  put("B.DSK", "b");
  const Opened a = files_.open(path({"A.DSK"}), Access::read);
  // The same file by another spelling and through a second handle, so equality cannot come from
  // comparing names or handles.
  const Opened a_again = files_.open(path({"a.dsk"}), Access::read);
  const Opened b = files_.open(path({"B.DSK"}), Access::read);
  ASSERT_EQ(a.fault, Fault::none);
  ASSERT_EQ(a_again.fault, Fault::none);
  ASSERT_EQ(b.fault, Fault::none);
  // The identity must have been read without a fault before a comparison of it means anything.
  ASSERT_EQ(files_.identity(a.handle).fault, Fault::none);
  EXPECT_EQ(files_.identity(a.handle).identity, files_.identity(a_again.handle).identity);
  EXPECT_NE(files_.identity(a.handle).identity, files_.identity(b.handle).identity);
  for (Handle h : {a.handle, a_again.handle, b.handle}) EXPECT_EQ(files_.close(h), Fault::none);
}

// A handle whose file information cannot be read (here, one closed) has
// no identity, and says why: it is never taken for another file.
TEST_F(WindowsFiles, AnIdentityThatCannotBeReadIsAFault) {
  put("A.DSK", "a");
  const Opened a = files_.open(path({"A.DSK"}), Access::read);
  ASSERT_EQ(a.fault, Fault::none);
  ASSERT_EQ(files_.close(a.handle), Fault::none);
  EXPECT_NE(files_.identity(a.handle).fault, Fault::none);
}

// The raw image's lock, on a byte far beyond the end: another handle, in
// this process too, cannot take it while it is held, and still reads and
// writes the data; the holder's close lets it go. A device is not locked.
TEST_F(WindowsFiles, TheLockHoldsAgainstEveryOtherHandleUntilItsOwnCloses) {
  put("GAME.720", "an older raw image");
  const Opened holder = files_.open_output(path({"GAME.720"}));
  ASSERT_EQ(holder.fault, Fault::none);
  ASSERT_EQ(files_.lock_exclusively(holder.handle), Fault::none);

  const Opened reader = files_.open(path({"GAME.720"}), Access::read);
  ASSERT_EQ(reader.fault, Fault::none);
  // Locks on Windows bind reads and writes as well, so this read through a second handle works
  // only because the locked byte lies outside the data.
  std::byte first[2];
  EXPECT_EQ(files_.read(reader.handle, first).count, 2u);
  EXPECT_EQ(files_.close(reader.handle), Fault::none);
  const Opened other = files_.open_output(path({"GAME.720"}));
  ASSERT_EQ(other.fault, Fault::none);
  // The fault is the same as for a file that cannot be shared, so the condition is checked too: it
  // tells a lock from a refused open.
  const Outcome refused = files_.lock_exclusively(other.handle);
  EXPECT_EQ(refused.fault, Fault::sharing_violation);
  EXPECT_EQ(refused.condition, HostCondition::locked_by_another_program);
  const std::byte x[] = {std::byte{'X'}};
  // Goes to position 0 while the lock is still held, and replaces the first "a" of the text.
  EXPECT_EQ(files_.write(other.handle, x).count, 1u);

  // The handle refused above now gets the lock without being opened again.
  EXPECT_EQ(files_.close(holder.handle), Fault::none);
  EXPECT_EQ(files_.lock_exclusively(other.handle), Fault::none);
  EXPECT_EQ(files_.close(other.handle), Fault::none);
  // Only the first byte has changed, so open_output did not cut the older content.
  EXPECT_EQ(content("GAME.720"), "Xn older raw image");

  // For a device the call succeeds without a lock, so a run that writes to NUL can go on.
  const Opened nul = files_.open(path({"NUL"}), Access::write);
  ASSERT_EQ(nul.fault, Fault::none);
  EXPECT_EQ(files_.lock_exclusively(nul.handle), Fault::none);
  EXPECT_EQ(files_.close(nul.handle), Fault::none);
}

TEST_F(WindowsFiles, NulIsACharacterDeviceAndNoKeyboard) {
  // NUL is the device even when a directory stands before it, so no file of that name is made in
  // the test directory.
  const Opened nul = files_.open(path({"NUL"}), Access::read_write);
  ASSERT_EQ(nul.fault, Fault::none);
  EXPECT_TRUE(files_.is_character_device(nul.handle));
  EXPECT_FALSE(files_.is_keyboard(nul.handle));
  // Raw mode has no meaning for NUL, and asking for it must still succeed.
  EXPECT_EQ(files_.set_raw_mode(nul.handle), Fault::none);
  EXPECT_EQ(files_.close(nul.handle), Fault::none);
}

// CON opens as the keyboard or as the screen, never both: asked for both,
// the access is denied, so that the DSK image's open goes on to less.
TEST_F(WindowsFiles, TheConsoleIsNeverReadAndWrittenAtOnce) {
  // The device is known in any case and with an extension after it, so "CON.DSK" is refused in the
  // same way as "CON".
  for (const char* name : {"CON", "con", "CON.DSK"})
    EXPECT_EQ(files_.open(path({name}), Access::read_write).fault, Fault::access_denied) << name;
}

// A stop asked (a close, log-off or shutdown event) ends the reading and the
// opening; writes and closes go on, so that the end of the run writes out
// the raw image's block and closes its files, as on POSIX after a signal.
TEST_F(WindowsFiles, AStopAskedEndsReadsAndOpensNotWritesAndCloses) {
  put("GAME.DSK", "x");
  put("GAME.720", "old");
  // Both files are opened before the stop is asked, since an open after it fails.
  const Opened image = files_.open(path({"GAME.DSK"}), Access::read);
  ASSERT_EQ(image.fault, Fault::none);
  const Opened raw = files_.open(path({"GAME.720"}), Access::write);
  ASSERT_EQ(raw.fault, Fault::none);
  stop_.request(HANG_UP_SIGNAL);
  std::byte into[1];
  EXPECT_EQ(files_.read(image.handle, into).fault, Fault::stop_requested);
  // A seek ends with the same fault as a read, even though it moves no data.
  EXPECT_EQ(files_.seek(image.handle, 0), Fault::stop_requested);
  EXPECT_EQ(files_.open(path({"GAME.DSK"}), Access::read).fault, Fault::stop_requested);
  const std::byte block[] = {std::byte{'n'}, std::byte{'e'}, std::byte{'w'}, std::byte{'!'}};
  const Transferred written = files_.write(raw.handle, block);
  EXPECT_EQ(written.fault, Fault::none);
  EXPECT_EQ(written.count, sizeof block);
  EXPECT_EQ(files_.close(raw.handle), Fault::none);
  EXPECT_EQ(files_.close(image.handle), Fault::none);
  // The handle is no longer valid after the first close, so a second one reports a fault.
  EXPECT_EQ(files_.close(image.handle), Fault::other);
  // The four bytes written after the stop replace the three of "old".
  EXPECT_EQ(content("GAME.720"), "new!");
}

TEST_F(WindowsFiles, TheCurrentDriveAndItsDirectory) {
  const char drive = files_.current_drive();
  ASSERT_GE(drive, 'A');
  ASSERT_LE(drive, 'Z');
  const std::string directory = files_.current_directory(drive);
  // The directory is told in UTF-8, so the wide path is converted before the two are compared.
  EXPECT_EQ(directory, utf8_of_utf16(fs::current_path().wstring()));
  EXPECT_TRUE(files_.naming().drives);
  EXPECT_EQ(files_.naming().separator, '\\');
}

TEST_F(WindowsFiles, ADriveThatDoesNotExistHasNoCurrentDirectory) {
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
    // Looks for the first letter whose root directory cannot be queried; one such drive is enough,
    // and the test ends there.
    if (::GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES) continue;
    EXPECT_EQ(files_.current_directory(drive), "") << drive;
    return;
  }
  // Reached only when each of the 26 roots answered, which leaves nothing to test.
  GTEST_SKIP() << "every drive letter is in use here";
}

// The file system finds an entry by its name in any case and by its short
// name, and tells its own spelling; a device or a wildcard is no entry.
TEST_F(WindowsFiles, EntriesAreFoundAsTheFileSystemMatchesThem) {
  put("Monkey Island.dsk", "x");
  put("GAME.DSK", "x");
  fs::create_directory(directory_ / "Sub Dir");
  put("Sub Dir/Inner.txt", "x");
  const HostPath here = path({});
  EXPECT_EQ(files_.find_entry(here, "game.dsk"), "GAME.DSK");
  EXPECT_EQ(files_.find_entry(here, "Monkey Island.dsk"), "Monkey Island.dsk");
  EXPECT_EQ(files_.find_entry(here, "Missing.dsk"), std::nullopt);
  // A pattern that would match a file here must not be expanded into that file's name.
  EXPECT_EQ(files_.find_entry(here, "*.dsk"), std::nullopt);
  EXPECT_EQ(files_.find_entry(here, "NUL"), std::nullopt);
  EXPECT_EQ(files_.find_entry(path({"Sub Dir"}), "inner.TXT"), "Inner.txt");

  std::optional<std::vector<std::string>> listed = files_.list_directory(here);
  ASSERT_TRUE(listed);
  // The order of a listing is not relied on. The expected names also show that "." and ".." are
  // left out and that "Inner.txt", one level down, is not listed.
  std::sort(listed->begin(), listed->end());
  EXPECT_EQ(*listed, (std::vector<std::string>{"GAME.DSK", "Monkey Island.dsk", "Sub Dir"}));
  EXPECT_EQ(files_.list_directory(path({"Missing"})), std::nullopt);

  // Wine makes its short names by a hash: a DOS name, which finds the file.
  const std::optional<std::string> short_name = files_.short_name(here, "Monkey Island.dsk");
  ASSERT_TRUE(short_name);
  // Getting the long name back means that there is no short one, and the checks below would have
  // nothing to test.
  if (*short_name == "Monkey Island.dsk") GTEST_SKIP() << "this file system keeps no short names";
  EXPECT_EQ(short_name->find(' '), std::string::npos) << *short_name;
  // Twelve is eight for the base, one for the dot and three for the extension.
  EXPECT_LE(short_name->size(), 12u) << *short_name;
  // The way back: the short name leads to the entry's own long spelling.
  EXPECT_EQ(files_.find_entry(here, *short_name), "Monkey Island.dsk");
  // A name that already fits DOS is its own short name.
  EXPECT_EQ(files_.short_name(here, "GAME.DSK"), "GAME.DSK");
}

}  // namespace
}  // namespace vortalix
