// File names and reserved device names on the real file system: lookup
// without regard to case, the spelling of created files, names the rules
// refuse, device words, and outputs that are the input under another name.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

namespace fs = std::filesystem;

using vortalix::testing::BAD_NAME;
using vortalix::testing::ByWhat;
using vortalix::testing::CONVERSION_BYTES;
using vortalix::testing::failure_output;
using vortalix::testing::NOT_FOUND;
using vortalix::testing::UNDOCUMENTED;

// A second image, different from the patterned one in every disk byte.
std::string other_dsk_image() {
  std::string image = patterned_dsk_image();
  for (char& c : image) c = static_cast<char>(~c);
  return image;
}

struct LookupCase {
  const char* label;
  std::string on_disk;  // the DSK image's spelling on disk
  std::string typed;
  std::string created;  // the raw image's spelling on disk afterwards
  OnWindows<std::string> created_by_windows = {};
};

TEST(Names, LookupIgnoresCaseAndCreatedFilesTakeTheTypedSpelling) {
  const std::vector<LookupCase> cases = {
      {"upper case typed", "game.dsk", "GAME.DSK", "GAME.720"},
      {"mixed case typed", "game.dsk", "Game.DSK", "Game.720"},
      {"lower case typed", "GAME.DSK", "game.dsk", "game.720"},
      {"directory in another case", "images/game.dsk", "IMAGES/GAME.DSK", "images/GAME.720"},
      {"shaped long name", "ABCDEFGH.IJ", "ABCDEFGHIJ", "ABCDEFGH.720"},
      // Only a to z fold: the bytes of "ü" are matched as they are.
      {"byte beyond ASCII",
       "j\xC3\xBC"
       "ego.dsk",
       "J\xC3\xBC"
       "EGO.DSK",
       "J\xC3\xBC"
       "EGO.720",
       NotUnderWine{"Wine gives a name beyond ASCII a short form of its own (J_EG~INQ.DSK), "
                    "where Windows keeps a name that fits the OEM code page as its short form"}},
  };
  const std::string image = patterned_dsk_image();
  for (const LookupCase& c : cases) {
    if (skip_row_that_cannot_hold(c.label, cannot_hold_here(c.created_by_windows))) continue;
    SCOPED_TRACE(c.label);
    const std::string created = expected_here(c.created, c.created_by_windows);
    TempDir dir;
    fs::create_directories(fs::path(dir / c.on_disk).parent_path());
    write_file(dir / c.on_disk, image);
    std::vector<std::string> expected = names_in(dir.path());
    expected.push_back(created);
    std::sort(expected.begin(), expected.end());

    ToolResult result = run_tool_in(dir.path(), {c.typed});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    EXPECT_EQ(names_in(dir.path()), expected);
    EXPECT_TRUE(same_bytes(read_file(dir / created), disk_of(image)));
  }
}

TEST(Names, AnExistingRawImageIsWrittenUnderItsOwnSpelling) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "game.dsk", image);
  write_file(dir / "Game.720", "an older raw image");
  ToolResult result = run_tool_in(dir.path(), {"game.dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Game.720", "game.dsk"}));
  EXPECT_TRUE(same_bytes(read_file(dir / "Game.720"), disk_of(image)));
}

TEST(Names, TheExactSpellingIsTakenFirstThenTheFirstInByteOrder) {
  struct Case {
    std::string typed;
    bool upper_case_image;  // which of the two is read
    std::string created;
  };
  const std::string upper = patterned_dsk_image();
  const std::string lower = other_dsk_image();
  for (const Case& c : {Case{"GAME.DSK", true, "GAME.720"}, Case{"game.dsk", false, "game.720"},
                        // Neither is spelt like this: "GAME.DSK" sorts first.
                        Case{"Game.Dsk", true, "Game.720"}}) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    write_file(dir / "GAME.DSK", upper);
    write_file(dir / "game.dsk", lower);
    ToolResult result = run_tool_in(dir.path(), {c.typed});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(
        same_bytes(read_file(dir / c.created), disk_of(c.upper_case_image ? upper : lower)));
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), upper));
    EXPECT_TRUE(same_bytes(read_file(dir / "game.dsk"), lower));
  }
}

TEST(Names, AnOutputAmongCaseVariantsIsTheExactOneOrElseTheFirstInByteOrder) {
  struct Case {
    std::string typed;
    std::string written;
    std::string untouched;
  };
  const std::string image = patterned_dsk_image();
  for (const Case& c :
       {Case{"game.dsk", "game.720", "GAME.720"}, Case{"Game.dsk", "GAME.720", "game.720"}}) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    write_file(dir / "game.dsk", image);
    write_file(dir / "GAME.720", "an older raw image");
    write_file(dir / "game.720", "an older raw image");
    ToolResult result = run_tool_in(dir.path(), {c.typed});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(same_bytes(read_file(dir / c.written), disk_of(image)));
    EXPECT_EQ(read_file(dir / c.untouched), "an older raw image");
    EXPECT_EQ(names_in(dir.path()).size(), 3u);
  }
}

// How a run ends: refused with its message, or, with no message, converted
// into a raw image beside the input, the one entry it adds.
struct Ending {
  int status;
  std::string message;
};
const Ending CONVERTED = {0, ""};

struct RefusalCase {
  std::vector<std::string> arguments;
  int status;
  std::string message;
  OnWindows<Ending> windows = {};
};

// The entry a run added, which must be the raw image of the input typed:
// an alias names it (on Windows the file system's short name, which Wine
// makes by a hash), so only its extension is told here; the long names'
// table tells the names.
void expect_one_raw_image_added(Snapshot after, const Snapshot& before, const std::string& dir,
                                const std::string& input) {
  std::vector<std::string> added;
  for (const auto& [name, content] : after)
    if (before.count(name) == 0) added.push_back(name);
  ASSERT_EQ(added.size(), 1u) << "one raw image added";
  EXPECT_TRUE(added[0].ends_with(".720")) << added[0];
  EXPECT_TRUE(same_bytes(read_file(dir + "/" + added[0]), disk_of(read_file(dir + "/" + input))));
  after.erase(added[0]);
  EXPECT_TRUE(same_tree(after, before));
}

// Each file the names speak of exists, so the name alone is refused; nothing
// is created or changed.
void expect_refused(const std::vector<RefusalCase>& cases,
                    const std::function<void(const TempDir&)>& setup) {
  for (const RefusalCase& c : cases) {
    std::string label;
    for (const std::string& argument : c.arguments) label += "[" + argument + "]";
    if (skip_row_that_cannot_hold(label, cannot_hold_here(c.windows))) continue;
    SCOPED_TRACE(label);
    const Ending expected = expected_here(Ending{c.status, c.message}, c.windows);
    TempDir dir;
    setup(dir);
    const Snapshot before = snapshot(dir.path());
    ToolResult result = run_tool_in(dir.path(), c.arguments);
    EXPECT_EQ(result.exit_status, expected.status);
    if (expected.message.empty()) {
      EXPECT_EQ(result.output, CONVERSION_BYTES);
      expect_one_raw_image_added(snapshot(dir.path()), before, dir.path(), c.arguments.at(0));
    } else {
      EXPECT_EQ(result.output, failure_output(expected.message));
      EXPECT_TRUE(same_tree(snapshot(dir.path()), before));
    }
  }
}

// An existing file that the rules would refuse reaches them by its alias
// (VERYLONGNAME.DSK as VERYLO~1.DSK; on Windows the short name the file
// system keeps) and converts; names that are never aliased (*, ?, a tab, a
// drive) are refused as they always were, and so is every name that names
// nothing.
TEST(Names, NamesTheRulesRefuseFailAtTheExistenceCheck) {
  const std::string image = patterned_dsk_image();
  expect_refused(
      {
          {{"GAME.DSK OTHER.X"}, 64, BAD_NAME},
          {{"GAME.DSK", "OTHER.X"}, 64, BAD_NAME},
          {{"VERYLONGNAME.DSK"}, CONVERTED.status, CONVERTED.message},
          {{"A.B.C"}, CONVERTED.status, CONVERTED.message},
          {{".DSK"}, CONVERTED.status, CONVERTED.message},
          {{"GAME*.DSK"}, 64, BAD_NAME},
          {{"GAME?.DSK"}, 64, BAD_NAME},
          {{"GA+ME.DSK"}, CONVERTED.status, CONVERTED.message},
          // The same names where no such file is: refused by the rules.
          {{"OTHERLONGNAME.DSK"}, 64, BAD_NAME},
          {{"X.Y.Z"}, 64, BAD_NAME},
          {{".OTHER"}, 64, BAD_NAME},
          {{"OTH+ER.DSK"}, 64, BAD_NAME},
          {{"\t"}, 64, BAD_NAME},
          {{"/../GAME.DSK"}, 64, BAD_NAME},
          {{"\\..\\GAME.DSK"}, 64, BAD_NAME},
          // Climbing from the working directory above the root.
          {{[] {
             std::string climb;
             for (int i = 0; i < 40; ++i) climb += "../";
             return climb + "GAME.DSK";
           }()},
           64,
           BAD_NAME},
          // POSIX has no drives; on Windows C: is a drive, where GAME.DSK
          // is not.
          {{"C:GAME.DSK"}, 68, UNDOCUMENTED, Ending{53, NOT_FOUND}},
          {{"c:game.dsk"}, 68, UNDOCUMENTED, Ending{53, NOT_FOUND}},
          {{"C:\\GAME.DSK"}, 68, UNDOCUMENTED, Ending{53, NOT_FOUND}},
          {{"C:/GAME.DSK"}, 68, UNDOCUMENTED, Ending{53, NOT_FOUND}},
      },
      [&](const TempDir& dir) {
        for (const char* name : {"GAME.DSK", "VERYLONGNAME.DSK", "A.B.C", ".DSK", "GAME*.DSK",
                                 "GAME?.DSK", "GA+ME.DSK", "\t", "C:GAME.DSK", "c:game.dsk"})
          write_file(dir / name, image);
      });
}

TEST(Names, AnInputThatNormalisesToTheOutputsNameIsRefusedUnchanged) {
  const std::string image = patterned_dsk_image();
  expect_refused({{{"ABCDEFGH720"}, 55, BAD_NAME},
                  {{"ABCDEFGH7200"}, 55, BAD_NAME},
                  {{"abcdefgh720"}, 55, BAD_NAME},
                  {{"GAME.720"}, 55, BAD_NAME}},
                 [&](const TempDir& dir) {
                   write_file(dir / "ABCDEFGH.720", image);
                   write_file(dir / "GAME.720", image);
                 });
}

TEST(Names, DeviceWords) {
  expect_refused({{{"KYBD:"}, 54, "Error de archivo"},
                  {{"kybd:"}, 54, "Error de archivo"},
                  {{"SCRN:"}, 54, "Error de archivo"},
                  {{"CONS:"}, 54, "Error de archivo"},
                  {{"LPT1:"}, 54, "Error de archivo"},
                  {{"LPT2:"}, 54, "Error de archivo"},
                  {{"lpt3:"}, 54, "Error de archivo"},
                  {{"PIPE:"}, 68, UNDOCUMENTED}},
                 [](const TempDir&) {});
}

bool port_opens(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A port that opens passes the existence check and the record open; the
// output open then finds it open as the DSK image. A port that does not open
// is missing.
TEST(Names, SerialPortsFollowTheirDeviceNodes) {
  SKIP_UNDER_A_LAUNCHER("the host's serial port nodes");
  struct Port {
    std::string word;
    std::string device;  // the host's node behind the word
  };
  for (const Port& port : {Port{"COM1:", "/dev/ttyS0"}, Port{"COM2:", "/dev/ttyS1"}}) {
    // Plain names, not a structured binding: the lambda below captures them.
    const std::string& word = port.word;
    const std::string& device = port.device;
    const bool present = port_opens(device);
    SCOPED_TRACE(word + (present ? " present" : " missing"));
    termios before{};
    const bool terminal_settings = present && [&] {
      int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      const bool got = ::tcgetattr(fd, &before) == 0;
      ::close(fd);
      return got;
    }();

    expect_refused({{{word}, present ? 55 : 68, present ? BAD_NAME : UNDOCUMENTED}},
                   [](const TempDir&) {});

    if (terminal_settings) {
      // Switched to raw mode while open, and put back at the close.
      termios after{};
      int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      ASSERT_EQ(::tcgetattr(fd, &after), 0);
      ::close(fd);
      EXPECT_EQ(after.c_lflag, before.c_lflag);
      EXPECT_EQ(after.c_iflag, before.c_iflag);
      EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
  }
}

// The same file under another name is refused by identity before anything
// is written or cut.
TEST(Names, AnOutputThatIsTheInputByIdentityIsRefused) {
  const std::string image = patterned_dsk_image();
  const std::vector<std::pair<const char*, std::function<void(const TempDir&)>>> cases = {
      {"hard link",
       [&](const TempDir& dir) {
         write_file(dir / "GAME.DSK", image);
         fs::create_hard_link(dir / "GAME.DSK", dir / "GAME.720");
       }},
      {"symbolic link",
       [&](const TempDir& dir) {
         write_file(dir / "GAME.DSK", image);
         fs::create_symlink("GAME.DSK", dir / "GAME.720");
       }},
      {"symbolic link in another case",
       [&](const TempDir& dir) {
         write_file(dir / "GAME.DSK", image);
         fs::create_symlink(dir / "GAME.DSK", dir / "game.720");
       }},
      {"input a link to the raw image's name",
       [&](const TempDir& dir) {
         write_file(dir / "GAME.720", image);
         fs::create_symlink("GAME.720", dir / "GAME.DSK");
       }},
  };
  for (const auto& [label, setup] : cases) {
    SCOPED_TRACE(label);
    TempDir dir;
    setup(dir);
    const Snapshot before = snapshot(dir.path());
    ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, 55);
    EXPECT_EQ(result.output, failure_output(BAD_NAME));
    EXPECT_TRUE(same_tree(snapshot(dir.path()), before));
  }
}

TEST(Names, AnOutputLinkToAnotherFileIsFollowed) {
  TempDir dir;
  const std::string image = patterned_dsk_image();
  write_file(dir / "GAME.DSK", image);
  fs::create_directory(dir / "store");
  write_file(dir / "store/target.img", std::string(900000, 'x'));
  fs::create_symlink("store/target.img", dir / "GAME.720");
  ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(fs::is_symlink(dir / "GAME.720"));
  EXPECT_TRUE(same_bytes(read_file(dir / "store/target.img"), disk_of(image)));
  EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), image));
}

// A link to nothing is an existing entry that cannot be opened: the output
// open reports the file missing and writes nothing through the link.
TEST(Names, AnOutputLinkToNothingIsLeftAlone) {
  expect_refused({{{"GAME.DSK"}, 53, "Fichero no encontrado"}}, [](const TempDir& dir) {
    write_file(dir / "GAME.DSK", patterned_dsk_image());
    fs::create_symlink("missing.img", dir / "GAME.720");
  });
}

// Thirteen components of eight characters and a file name of twelve: 129
// characters typed, the most a name may bring.
std::string directories_of_129(bool one_longer) {
  std::string path;
  for (int i = 0; i < 13; ++i) {
    path += (one_longer && i == 12) ? "DIRNAM.XY" : "DIRNAME" + std::string(1, char('A' + i));
    path += '/';
  }
  return path;
}

TEST(Names, TypedNamesHoldAtMost129Characters) {
  const std::string image = patterned_dsk_image();
  for (bool too_long : {false, true}) {
    SCOPED_TRACE(too_long ? "130 characters" : "129 characters");
    TempDir dir;
    const std::string directories = directories_of_129(too_long);
    const std::string typed = directories + "GAMEABCD.DSK";
    ASSERT_EQ(typed.size(), too_long ? 130u : 129u);
    fs::create_directories(dir / directories);
    write_file(dir / typed, image);
    const Snapshot before = snapshot(dir.path());

    ToolResult result = run_tool_in(dir.path(), {typed});

    if (too_long) {
      EXPECT_EQ(result.exit_status, 64);
      EXPECT_EQ(result.output, failure_output(BAD_NAME));
      EXPECT_TRUE(same_tree(snapshot(dir.path()), before));
    } else {
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.output, CONVERSION_BYTES);
      EXPECT_TRUE(same_bytes(read_file(dir / (directories + "GAMEABCD.720")), disk_of(image)));
    }
  }
}

// Only what is typed counts towards the limit, never the working directory.
// Windows keeps a current directory within MAX_PATH (260), so there it is
// 13 levels deep, not 20: still past 200 characters.
TEST(Names, AWorkingDirectoryLongerThanTheLimitWorks) {
  const int levels = expected_here(20, OnWindows<int>(13));
  TempDir dir;
  std::string deep = dir.path();
  for (int i = 0; i < levels; ++i) deep += "/subdirectory" + std::to_string(i);
  ASSERT_GT(deep.size(), 200u);
  fs::create_directories(deep);
  const std::string image = patterned_dsk_image();
  write_file(deep + "/GAME.DSK", image);
  ToolResult result = run_tool_in(deep, {"GAME.DSK"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, CONVERSION_BYTES);
  EXPECT_TRUE(same_bytes(read_file(deep + "/GAME.720"), disk_of(image)));
}

// Long names on the real file system: the run reads the image through the
// alias of each component that is not a DOS name, and names the raw image
// after the image's own entry.
// As Ending, by views of the texts: a table of them is static, and GCC 12
// takes the copies of its strings for reads of uninitialised memory.
struct LongEnding {
  int status;
  std::string_view message;
};

struct LongNameCase {
  const char* what;
  // On standard error, without its line end: "{dir}" stands for the run's
  // directory, "{any}" for what the rules read of it (the temporary
  // directory's own alias, which its neighbours decide).
  std::string error_line;
  std::vector<std::string> files;  // below the run's directory
  // The arguments; "{dir}" stands for the run's directory.
  std::vector<std::string> typed;
  LongEnding ending;
  std::string raw_image = "";  // written, for a run that converts
  std::string read = "";       // the image it converts
  OnWindows<std::string> raw_image_on_windows = {};
};

void PrintTo(const LongNameCase& c, std::ostream* os) { *os << c.what; }

const LongNameCase LONG_NAME_CASES[] = {
    {"a long directory",
     "",
     {"Downloads/game.dsk"},
     {"Downloads/game.dsk"},
     LongEnding{0, ""},
     "Downloads/game.720",
     "Downloads/game.dsk"},
    {"a long file name",
     "",
     {"Monkey Island (1990).dsk"},
     {"Monkey Island (1990).dsk"},
     LongEnding{0, ""},
     "Monkey Island (1990).720",
     "Monkey Island (1990).dsk"},
    {"a long file name typed in another case",
     "",
     {"Monkey Island (1990).dsk"},
     {"MONKEY ISLAND (1990).DSK"},
     LongEnding{0, ""},
     "Monkey Island (1990).720",
     "Monkey Island (1990).dsk"},
    {"a long file name typed without quotes",
     "",
     {"Monkey Island (1990).dsk"},
     {"Monkey", "Island", "(1990).dsk"},
     LongEnding{0, ""},
     "Monkey Island (1990).720",
     "Monkey Island (1990).dsk"},
    {"the first of two long names that share a base",
     // Made one byte shorter than the other, to tell the two apart: done,
     // with a warning.
     "vortalix: Monkey Business.dsk is 737,280 bytes long, the size of a raw image, not of a DSK "
     "image: the result lacks its first byte",
     {"Monkey Island.dsk", "Monkey Business.dsk"},
     {"Monkey Business.dsk"},
     LongEnding{1, ""},
     "Monkey Business.720",
     "Monkey Business.dsk"},
    {"the second of two long names that share a base",
     "",
     {"Monkey Island.dsk", "Monkey Business.dsk"},
     {"Monkey Island.dsk"},
     LongEnding{0, ""},
     "Monkey Island.720",
     "Monkey Island.dsk"},
    {"a typed alias",
     "",
     {"Downloads/Monkey Island.dsk"},
     {"DOWNLO~1/MONKEY~1.DSK"},
     LongEnding{0, ""},
     "Downloads/Monkey Island.720",
     "Downloads/Monkey Island.dsk",
     NotUnderWine{"Wine's short names are hashes, not the ~1 of the tool's rule"}},
    {"an absolute name through several long directories",
     "",
     {"My Games/Old Disks/Monkey Island.dsk"},
     {"{dir}/My Games/Old Disks/Monkey Island.dsk"},
     LongEnding{0, ""},
     "My Games/Old Disks/Monkey Island.720",
     "My Games/Old Disks/Monkey Island.dsk",
     NotUnderWine{"a POSIX path reaches vortalix.exe as a name on the current drive"}},
    {"a hidden name",
     "",
     {".hidden.dsk"},
     {".hidden.dsk"},
     LongEnding{0, ""},
     ".hidden.720",
     ".hidden.dsk"},
    {"a name whose only dot starts it",
     "",
     {".dsk"},
     {".dsk"},
     LongEnding{0, ""},
     ".dsk.720",
     ".dsk"},
    {"dots inside",
     "",
     {"my.game.dsk"},
     {"my.game.dsk"},
     LongEnding{0, ""},
     "my.game.720",
     "my.game.dsk"},
    {"refused characters",
     "",
     {"game[1].dsk"},
     {"game[1].dsk"},
     LongEnding{0, ""},
     "game[1].720",
     "game[1].dsk"},
    {"a character beyond ASCII",
     "",
     {"Ping\xC3\xBCino.dsk"},
     {"Ping\xC3\xBCino.dsk"},
     LongEnding{0, ""},
     "Ping\xC3\xBCino.720",
     "Ping\xC3\xBCino.dsk"},
    {"a DOS name beside long names",
     "",
     {"GAME.DSK", "Monkey Island.dsk", "Downloads/x"},
     {"game.dsk"},
     LongEnding{0, ""},
     "game.720",
     "GAME.DSK"},
    {"a missing file in a long directory",
     "vortalix: Downloads/missing.dsk: file not found (error 53: no such file or directory)",
     {"Downloads/game.dsk"},
     {"Downloads/missing.dsk"},
     LongEnding{53, NOT_FOUND}},
    {"a missing long directory",
     "vortalix: Downloads/game.dsk: path not found (error 76: no such file or directory)",
     {"game.dsk"},
     {"Downloads/game.dsk"},
     LongEnding{76, UNDOCUMENTED}},
    {"an input whose alias is the raw image's name",
     "vortalix: Monkey Island.720: file already open (error 55: the DSK image is named as a raw "
     "image, so the raw image would be the image itself)",
     {"Monkey Island.720"},
     {"Monkey Island.720"},
     {55, BAD_NAME}},
    // MONKEY~1.720 would find "Monkey Island.720" only as its alias.
    {"the raw image is another file's alias",
     "vortalix: Monkey Island.720: path/file access error (error 75: the raw image's name is this "
     "file's alias, and a file reached by its alias is never overwritten)",
     {"MONKEY~1.DSK", "Monkey Island.720"},
     {"MONKEY~1.DSK"},
     {75, UNDOCUMENTED},
     "",
     "",
     NotUnderWine{"Wine's short names of the two files are two hashes"}},
};

::testing::AssertionResult tells_on_standard_error(const std::string& errors, std::string expected,
                                                   const std::string& dir) {
  for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;)
    expected.replace(at, 5, dir);
  expected = error_line_here(expected);
  const std::size_t any = expected.find("{any}");
  if (any == std::string::npos) {
    if (errors == expected) return ::testing::AssertionSuccess();
  } else if (errors.starts_with(expected.substr(0, any)) &&
             errors.ends_with(expected.substr(any + 5))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "standard error " << ::testing::PrintToString(errors)
                                       << ", not " << ::testing::PrintToString(expected);
}

class LongNames : public ::testing::TestWithParam<LongNameCase> {};

TEST_P(LongNames, ConvertByTheAliasOrFailAsBefore) {
  const LongNameCase& c = GetParam();
  if (const auto why = cannot_hold_here(c.raw_image_on_windows)) GTEST_SKIP() << *why;
  TempDir dir;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    fs::create_directories(fs::path(dir / c.files[i]).parent_path());
    write_file(dir / c.files[i], patterned_dsk_image(737281 - i));
  }
  std::vector<std::string> typed = c.typed;
  for (std::string& argument : typed)
    if (argument.starts_with("{dir}")) argument.replace(0, 5, dir.path());
  Snapshot before = snapshot(dir.path());

  const ToolResult result = run_tool_in(dir.path(), typed);

  EXPECT_EQ(result.exit_status, c.ending.status);
  Snapshot after = snapshot(dir.path());
  if (c.ending.message.empty()) {
    EXPECT_EQ(result.output, CONVERSION_BYTES);
    std::string raw_image = expected_here(c.raw_image, c.raw_image_on_windows);
    ASSERT_EQ(after.count(raw_image), 1u) << raw_image << " was not written";
    EXPECT_TRUE(same_bytes(read_file(dir / raw_image), disk_of(read_file(dir / c.read))));
    after.erase(raw_image);
  } else {
    EXPECT_EQ(result.output, failure_output(std::string(c.ending.message)));
  }
  EXPECT_TRUE(same_tree(after, before));
  EXPECT_TRUE(tells_on_standard_error(result.errors, c.error_line, dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Runs, LongNames, ::testing::ValuesIn(LONG_NAME_CASES), ByWhat());

// Aliases are numbered afresh at every run: "Monkey Island (1990).dsk",
// added later, takes the MONKEY~1 that the 1991 image had. Each raw image
// is named after its own image, so neither run touches the other's.
TEST(LongNames, AnImageAddedThatSortsEarlierLeavesTheOthersRawImageAlone) {
  TempDir dir;
  const std::string disk_1991 = patterned_dsk_image();
  std::string disk_1990(737281, '\x90');
  disk_1990[0] = '\x56';
  write_file(dir / "Monkey Island 2 (1991).dsk", disk_1991);
  ASSERT_EQ(run_tool_in(dir.path(), {"Monkey Island 2 (1991).dsk"}).exit_status, 0);
  write_file(dir / "Monkey Island (1990).dsk", disk_1990);
  const ToolResult result = run_tool_in(dir.path(), {"Monkey Island (1990).dsk"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(snapshot(dir.path()).size(), 4u);
  EXPECT_TRUE(same_bytes(read_file(dir / "Monkey Island 2 (1991).720"), disk_of(disk_1991)));
  EXPECT_TRUE(same_bytes(read_file(dir / "Monkey Island (1990).720"), disk_of(disk_1990)));
}

// A chain of directories deeper than PATH_MAX below a temporary directory,
// made, entered and removed one level at a time: no path to its bottom can
// be handed to the kernel whole.
class DeepTree {
 public:
  DeepTree(const std::string& top, int levels, std::size_t name_length)
      : top_(top), level_name_(name_length, 'd') {
    int fd = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      if (::mkdirat(fd, level_name_.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
      const int next = ::openat(fd, level_name_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) throw std::runtime_error("openat");
    bottom_ = fd;
    levels_ = levels;
  }
  ~DeepTree() {
    ::close(bottom_);
    const int top = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    remove_below(top, level_name_);
    ::close(top);
  }
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  // For the child before the tool starts: into the bottom, a level at a
  // time.
  std::function<void()> enter() const {
    return [top = top_, name = level_name_, levels = levels_] {
      if (::chdir(top.c_str()) != 0) ::_exit(126);
      for (int i = 0; i < levels; ++i)
        if (::chdir(name.c_str()) != 0) ::_exit(126);
    };
  }
  void write(const std::string& name, const std::string& bytes) const {
    const int fd = ::openat(bottom_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write at the bottom");
    ::close(fd);
  }
  std::string read(const std::string& name) const {
    std::string bytes;
    const int fd = ::openat(bottom_, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    const int fd = ::openat(bottom_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = ::fdopendir(fd);
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.emplace_back(entry->d_name);
    if (dir) ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static void remove_below(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      DIR* dir = ::fdopendir(fd);
      std::vector<std::pair<std::string, bool>> entries;
      while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..")
          entries.emplace_back(entry_name, entry->d_type == DT_DIR);
      }
      for (const auto& [entry_name, directory] : entries) {
        if (directory) remove_below(fd, entry_name);
        ::unlinkat(fd, entry_name.c_str(), 0);
      }
      if (dir) ::closedir(dir);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  }

  std::string top_;
  std::string level_name_;
  int bottom_ = -1;
  int levels_ = 0;
};

// Names are opened relative to the working directory, never through its
// own path: a working directory longer than PATH_MAX changes nothing.
TEST(Names, AWorkingDirectoryDeeperThanPathMaxWorks) {
  SKIP_UNDER_WINE("Windows keeps a current directory within MAX_PATH");
  SKIP_UNDER_A_LAUNCHER("the working directory that the tool's own process starts in");
  TempDir dir;
  const DeepTree deep(dir.path(), 20, 250);
  const std::string image = patterned_dsk_image();
  deep.write("GAME.DSK", image);
  deep.write("Monkey Island.dsk", image);
  ToolOptions options;
  options.before_exec = deep.enter();
  for (const char* typed : {"game.dsk", "Monkey Island.dsk"}) {
    const ToolResult result = run_tool({typed}, options);
    EXPECT_EQ(result.exit_status, 0) << typed;
    EXPECT_EQ(result.output, CONVERSION_BYTES) << typed;
  }
  EXPECT_EQ(deep.names(), (std::vector<std::string>{"GAME.DSK", "Monkey Island.720",
                                                    "Monkey Island.dsk", "game.720"}));
  EXPECT_TRUE(same_bytes(deep.read("game.720"), disk_of(image)));
  EXPECT_TRUE(same_bytes(deep.read("Monkey Island.720"), disk_of(image)));
  static_assert(20 * 251 > PATH_MAX);
}

}  // namespace
}  // namespace vortalix::e2e
