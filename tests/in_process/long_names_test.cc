// Long names against the fake host: the tail walked to its DOS form, the
// aliases the lookups resolve, the raw image named after its image's own
// entry, and the directories read to find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "convert/entry_lookup.h"
#include "in_process/fake_host.h"
#include "run/run.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

struct LongNameCase {
  const char* what;
  std::vector<std::string> files;  // each holds the patterned image
  std::string typed;
  int exit_status;
  std::string raw_image = "";  // written, for a run that converts
  std::string read = "";       // the image it converts, as spelt on the disk
};

void PrintTo(const LongNameCase& c, std::ostream* os) { *os << c.what; }

const LongNameCase LONG_NAME_CASES[] = {
    {"a long directory",
     {"/work/Downloads/game.dsk"},
     "Downloads/game.dsk",
     0,
     "/work/Downloads/game.720",
     "/work/Downloads/game.dsk"},
    {"a long file name",
     {"/work/Monkey Island (1990).dsk"},
     "Monkey Island (1990).dsk",
     0,
     "/work/Monkey Island (1990).720",
     "/work/Monkey Island (1990).dsk"},
    {"a long file name typed in another case",
     {"/work/Monkey Island (1990).dsk"},
     "MONKEY ISLAND (1990).DSK",
     0,
     "/work/Monkey Island (1990).720",
     "/work/Monkey Island (1990).dsk"},
    {"a long name that holds a blank after its extension",
     {"/work/game.dsk other"},
     "game.dsk other",
     0,
     "/work/game.720",
     "/work/game.dsk other"},
    {"two long names that share a base",
     {"/work/Monkey Island.dsk", "/work/Monkey Business.dsk"},
     "Monkey Island.dsk",
     0,
     "/work/Monkey Island.720",
     "/work/Monkey Island.dsk"},
    {"a typed alias",
     {"/work/Downloads/Monkey Island.dsk"},
     "DOWNLO~1/MONKEY~1.DSK",
     0,
     "/work/Downloads/Monkey Island.720",
     "/work/Downloads/Monkey Island.dsk"},
    {"a typed alias in lower case",
     {"/work/Downloads/Monkey Island.dsk"},
     "downlo~1/monkey~1.dsk",
     0,
     "/work/Downloads/Monkey Island.720",
     "/work/Downloads/Monkey Island.dsk"},
    {"an absolute name through several long directories",
     {"/data/My Games/Old Disks/Monkey Island.dsk"},
     "/data/My Games/Old Disks/Monkey Island.dsk",
     0,
     "/data/My Games/Old Disks/Monkey Island.720",
     "/data/My Games/Old Disks/Monkey Island.dsk"},
    {"\"..\" by the name",
     {"/work/Monkey Island.dsk", "/work/sub/x"},
     "sub/../Monkey Island.dsk",
     0,
     "/work/Monkey Island.720",
     "/work/Monkey Island.dsk"},
    {"\"..\" above the working directory",
     {"/work/Monkey Island.dsk"},
     "../work/Monkey Island.dsk",
     0,
     "/work/Monkey Island.720",
     "/work/Monkey Island.dsk"},
    {"a name the rules would change",
     {"/work/disk.image"},
     "disk.image",
     0,
     "/work/disk.720",
     "/work/disk.image"},
    {"a dotted name",
     {"/work/my.game.dsk"},
     "my.game.dsk",
     0,
     "/work/my.game.720",
     "/work/my.game.dsk"},
    {"a hidden name",
     {"/work/.hidden.dsk"},
     ".hidden.dsk",
     0,
     "/work/.hidden.720",
     "/work/.hidden.dsk"},
    {"a name whose only dot starts it", {"/work/.dsk"}, ".dsk", 0, "/work/.dsk.720", "/work/.dsk"},
    {"a long name without a dot",
     {"/work/Monkey Island"},
     "Monkey Island",
     0,
     "/work/Monkey Island.720",
     "/work/Monkey Island"},
    {"a DOS name beside long names",
     {"/work/GAME.DSK", "/work/Monkey Island.dsk", "/work/Downloads/x"},
     "game.dsk",
     0,
     "/work/game.720",
     "/work/GAME.DSK"},
    // What names nothing is taken as typed, and fails as before.
    {"a missing file in a long directory",
     {"/work/Downloads/game.dsk"},
     "Downloads/missing.dsk",
     53},
    {"a missing long name", {"/work/GAME.DSK"}, "Monkey Island.dsk", 64},
    {"a missing long directory", {"/work/GAME.DSK"}, "Downloads/GAME.DSK", 76},
    // An input whose alias is the raw image's name is the output's name.
    {"an input whose alias is the raw image's name",
     {"/work/Monkey Island.720"},
     "Monkey Island.720",
     55},
    {"an input that is the raw image's name in another case",
     {"/work/MONKEY ISLAND.720", "/work/Monkey Island.720"},
     "MONKEY ISLAND.720",
     55},
    {"a raw image name longer than the host takes",
     {"/work/" + std::string(252, 'x') + ".dsk"},
     std::string(252, 'x') + ".dsk",
     64},
    // Never aliased: the rules refuse these as they always did.
    {"a wildcard", {"/work/GAME*.DSK"}, "GAME*.DSK", 64},
    {"a tab", {"/work/\t"}, "\t", 64},
    {"a drive", {"/work/C:GAME.DSK"}, "C:GAME.DSK", 68},
    {"a device word", {"/work/PIPE:x y z"}, "PIPE:x y z", 68},
};

class LongName : public ::testing::TestWithParam<LongNameCase> {};

TEST_P(LongName, ConvertsByTheAliasOrFailsAsBefore) {
  const LongNameCase& c = GetParam();
  FakeHost host;
  for (std::size_t i = 0; i < c.files.size(); ++i)
    host.files.add_file(c.files[i], patterned_dsk_image(737281 - i));
  const std::vector<std::string> before = host.files.paths();

  EXPECT_EQ(host.run(c.typed), c.exit_status);

  std::vector<std::string> expected = before;
  if (c.exit_status == 0) {
    EXPECT_EQ(host.console.output, CONVERSION_BYTES);
    ASSERT_TRUE(host.files.exists(c.raw_image));
    EXPECT_EQ(host.files.file(c.raw_image).data, disk_of(host.files.file(c.read).data));
    expected.push_back(c.raw_image);
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(host.files.paths(), expected);
  for (std::size_t i = 0; i < c.files.size(); ++i)
    EXPECT_EQ(host.files.file(c.files[i]).data, patterned_dsk_image(737281 - i)) << c.files[i];
}

INSTANTIATE_TEST_SUITE_P(Runs, LongName, ::testing::ValuesIn(LONG_NAME_CASES), ByWhat());

// A typed MONKEY~1.DSK, a file of that name, writes MONKEY~1.720, which
// finds the existing "Monkey Island.720" only as its alias: the output open
// refuses it, and neither file changes.
TEST(LongNames, TheRawImageIsNeverReachedThroughAnotherEntrysAlias) {
  FakeHost host;
  host.files.add_file("/work/MONKEY~1.DSK", patterned_dsk_image());
  host.files.add_file("/work/Monkey Island.720", bytes_of("an older raw image"));
  EXPECT_EQ(host.run("MONKEY~1.DSK"), 75);
  EXPECT_EQ(host.console.output, failure_output(UNDOCUMENTED));
  EXPECT_EQ(host.files.file("/work/Monkey Island.720").data, bytes_of("an older raw image"));
  EXPECT_EQ(host.files.paths(),
            (std::vector<std::string>{"/work/MONKEY~1.DSK", "/work/Monkey Island.720"}));
  EXPECT_EQ(host.files.calls(Operation::create), 0);
}

// Two long names that differ only in case are one name: the raw image made
// from the one is found as the other's, and replaced in place.
TEST(LongNames, ARawImageMadeFromAnEntryIsFoundInAnotherCase) {
  FakeHost host;
  host.files.add_file("/work/MONKEY ISLAND.dsk", patterned_dsk_image());
  host.files.add_file("/work/Monkey Island.720", bytes_of("the raw image of Monkey Island.dsk"));
  EXPECT_EQ(host.run("MONKEY ISLAND.dsk"), 0);
  EXPECT_EQ(host.files.paths(),
            (std::vector<std::string>{"/work/MONKEY ISLAND.dsk", "/work/Monkey Island.720"}));
  EXPECT_EQ(host.files.file("/work/Monkey Island.720").data, disk_of(patterned_dsk_image()));
}

// Aliases are numbered afresh at every run: an image added that sorts
// earlier takes the other's alias, but each raw image is named after its
// own image, so neither run touches the other's.
TEST(LongNames, AnImageAddedThatSortsEarlierLeavesTheOthersRawImageAloneInMemory) {
  FakeHost host;
  const std::vector<std::byte> disk_1991 = patterned_dsk_image();
  std::vector<std::byte> disk_1990 = patterned_dsk_image();
  disk_1990[1] = std::byte{0xFF};  // another disk
  host.files.add_file("/work/Monkey Island 2 (1991).dsk", disk_1991);
  ASSERT_EQ(host.run("Monkey Island 2 (1991).dsk"), 0);

  FakeHost later;
  later.files.add_file("/work/Monkey Island 2 (1991).dsk", disk_1991);
  later.files.add_file("/work/Monkey Island 2 (1991).720",
                       host.files.file("/work/Monkey Island 2 (1991).720").data);
  later.files.add_file("/work/Monkey Island (1990).dsk", disk_1990);
  ASSERT_EQ(later.run("Monkey Island (1990).dsk"), 0);
  EXPECT_EQ(later.files.file("/work/Monkey Island 2 (1991).720").data, disk_of(disk_1991));
  EXPECT_EQ(later.files.file("/work/Monkey Island (1990).720").data, disk_of(disk_1990));
}

// A FAT volume answers 8.3 names with short names of its own, here numbered
// the other way round from the tool's aliases, and lists only the entries'
// own names. A long name reaches the entry the walk found, never the one
// the volume gives for its alias; the volume's own short name, typed,
// reaches the entry the volume gives, and the raw image takes that entry's
// name.
TEST(LongNames, AVolumesOwnShortNamesNeverStandInForTheToolsAliases) {
  const std::vector<std::byte> disk_1990 = patterned_dsk_image();
  std::vector<std::byte> disk_1991 = patterned_dsk_image();
  disk_1991[1] = std::byte{0xFF};  // another disk
  struct Case {
    const char* typed;
    const char* raw_image;
    const std::vector<std::byte>& disk;
  } const cases[] = {
      {"Monkey Island (1990).dsk", "/work/Monkey Island (1990).720", disk_1990},
      {"Monkey Island 2 (1991).dsk", "/work/Monkey Island 2 (1991).720", disk_1991},
      {"MONKEY~1.DSK", "/work/Monkey Island 2 (1991).720", disk_1991},
      {"monkey~2.dsk", "/work/Monkey Island (1990).720", disk_1990},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeHost host;
    host.files.answers_short_names_like_fat = true;
    host.files.short_names = {{"/work/Monkey Island 2 (1991).dsk", "MONKEY~1.DSK"},
                              {"/work/Monkey Island (1990).dsk", "MONKEY~2.DSK"}};
    host.files.add_file("/work/Monkey Island (1990).dsk", disk_1990);
    host.files.add_file("/work/Monkey Island 2 (1991).dsk", disk_1991);
    EXPECT_EQ(host.run(c.typed), 0);
    ASSERT_TRUE(host.files.exists(c.raw_image));
    EXPECT_EQ(host.files.file(c.raw_image).data, disk_of(c.disk));
    EXPECT_EQ(host.files.paths().size(), 3u);
  }
}

// Each directory that needs it is read once in the run: the walk, the
// existence check, the record open and the output open share it.
TEST(LongNames, EachDirectoryIsReadOnce) {
  FakeHost host;
  host.files.add_file("/work/Downloads/Monkey Island.dsk", patterned_dsk_image());
  for (int i = 0; i < 50; ++i)
    host.files.add_file("/work/Downloads/Other file " + std::to_string(i));
  EXPECT_EQ(host.run("Downloads/Monkey Island.dsk"), 0);
  EXPECT_TRUE(host.files.exists("/work/Downloads/Monkey Island.720"));
  EXPECT_EQ(host.files.listings_read,
            (std::map<std::string, int>{{"/work", 1}, {"/work/Downloads", 1}}));
}

// A name that exists as typed reads no directory, also among long names.
TEST(LongNames, ADosNameSpeltAsOnTheDiskReadsNoDirectory) {
  FakeHost host;
  host.files.add_file("/work/GAMES/GAME.DSK", patterned_dsk_image());
  host.files.add_file("/work/GAMES/GAME.720", bytes_of("older"));
  host.files.add_file("/work/GAMES/Monkey Island.dsk");
  host.files.add_file("/work/Long Names/x");
  EXPECT_EQ(host.run("/work/GAMES/GAME.DSK"), 0);
  EXPECT_EQ(host.files.listings_read, (std::map<std::string, int>{}));
}

// In a directory that cannot be listed no alias can be told: the long name
// is kept, and the rules refuse it.
TEST(LongNames, NoAliasInADirectoryThatCannotBeListed) {
  FakeHost host;
  host.files.add_file("/work/Monkey Island.dsk", patterned_dsk_image());
  host.files.unlisted.insert("/work");
  EXPECT_EQ(host.run("Monkey Island.dsk"), 64);
  EXPECT_EQ(host.console.output, failure_output(BAD_NAME));
}

// A file system that keeps short names of its own (Windows): a long name
// takes the short name it keeps, which the file system itself resolves.
// Where it keeps none, or one that is no DOS name in UTF-8 bytes, the
// tool's own alias, which the tool's lookups resolve. Either way the raw
// image is named after the image's long name.
TEST(LongNames, AFileSystemsOwnShortNamesComeFirst) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> short_names;
    std::string typed;
  } const cases[] = {
      {"short names kept", {{"/work/Monkey Island.dsk", "MONK~TIW.DSK"}}, "Monkey Island.dsk"},
      {"none kept", {}, "Monkey Island.dsk"},
      {"one that is no DOS name in UTF-8 bytes",
       {{"/work/Monkey Island.dsk", "MONKEY\xC3\x9C~1.DSK"}},
       "Monkey Island.dsk"},
      {"a typed short name", {{"/work/Monkey Island.dsk", "MONK~TIW.DSK"}}, "monk~tiw.dsk"},
      {"a typed alias of the tool's own", {}, "MONKEY~1.DSK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.matches_like_windows = true;
    host.files.short_names = c.short_names;
    host.files.add_file("/work/Monkey Island.dsk", patterned_dsk_image());
    EXPECT_EQ(host.run(c.typed), 0);
    ASSERT_TRUE(host.files.exists("/work/Monkey Island.720"));
    EXPECT_EQ(host.files.file("/work/Monkey Island.720").data, disk_of(patterned_dsk_image()));
  }
}

// The raw image is never another file's short name, on a file system that
// resolves them itself: OLDGAME.720, made from a DOS name, is the short name
// of another file.
TEST(LongNames, TheRawImageIsNeverAFileSystemsShortNameOfAnotherFile) {
  FakeHost host;
  host.files.matches_like_windows = true;
  host.files.add_file("/work/OLDGAME.DSK", patterned_dsk_image());
  host.files.add_file("/work/Old Game Disk.720", bytes_of("another raw image"));
  host.files.short_names = {{"/work/Old Game Disk.720", "OLDGAME.720"}};
  EXPECT_EQ(host.run("OLDGAME.DSK"), 75);
  EXPECT_EQ(host.files.file("/work/Old Game Disk.720").data, bytes_of("another raw image"));
  EXPECT_EQ(host.files.paths().size(), 2u);
}

// A host may spell its working directory with a separator at the end: the
// walk starts from the same directory as the name rules, and the aliases
// it finds there stand for their entries in the opens.
TEST(LongNames, AWorkingDirectorySpeltWithASeparatorAtTheEnd) {
  const LongNameCase cases[] = {
      {"a long directory and file name",
       {"/work/Downloads/Monkey Island.dsk"},
       "Downloads/Monkey Island.dsk",
       0,
       "/work/Downloads/Monkey Island.720",
       "/work/Downloads/Monkey Island.dsk"},
      {"a long file name",
       {"/work/Monkey Island.dsk"},
       "Monkey Island.dsk",
       0,
       "/work/Monkey Island.720",
       "/work/Monkey Island.dsk"},
      {"typed aliases",
       {"/work/Downloads/Monkey Island.dsk"},
       "DOWNLO~1/MONKEY~1.DSK",
       0,
       "/work/Downloads/Monkey Island.720",
       "/work/Downloads/Monkey Island.dsk"},
  };
  for (const LongNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.working_directory = "/work/";
    for (const std::string& file : c.files) host.files.add_file(file, patterned_dsk_image());
    EXPECT_EQ(host.run(c.typed), c.exit_status);
    EXPECT_EQ(host.console.errors, "");
    ASSERT_TRUE(host.files.exists(c.raw_image));
    EXPECT_EQ(host.files.file(c.raw_image).data, disk_of(host.files.file(c.read).data));
  }
}

// A DOS name has no alias, also where the file system keeps a short name
// for it (as Windows does, the name itself); a long name has the file
// system's.
TEST(LongNames, ADosNameHasNoAliasWhateverShortNameTheFileSystemKeeps) {
  FakeHost host;
  host.files.matches_like_windows = true;
  host.files.short_names = {{"/work/GAME.DSK", "GAME.DSK"},
                            {"/work/Monkey Island.dsk", "MONK~TIW.DSK"}};
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.add_file("/work/Monkey Island.dsk", patterned_dsk_image());
  Platform platform{{}, host.console, host.files, host.tone, host.session, host.memory};
  vortalix::Run run(platform, [](vortalix::Run&) { std::abort(); });
  const HostPath work{"/work", {}, 0};
  EXPECT_EQ(alias_of_entry(run, work, "GAME.DSK"), "");
  EXPECT_EQ(alias_of_entry(run, work, "Monkey Island.dsk"), "MONK~TIW.DSK");
}

}  // namespace
}  // namespace vortalix::testing
