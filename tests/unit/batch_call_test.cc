// The batch command's pure rules: its call, the raw image's name of an
// entry run alone in its folder, a folder as shown, and an entry looked up
// ignoring case.
#include "batch/batch_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/image_list.h"
#include "convert/long_name_walk.h"

namespace vortalix {
namespace {

// One row of the table: the arguments and everything read from them. An empty wrong means the call
// is accepted. The other fields are compared even when wrong is set, so a refused row also pins
// what had been read up to then.
struct CallCase {
  std::vector<std::string> arguments;
  std::vector<std::string> names;
  std::optional<std::string> output_directory;
  bool help;
  std::string wrong;
};

// A second output directory ends the reading at once: "-o a -o b disks" keeps "a" and never
// reaches disks, so names stays empty. A missing file or folder, by contrast, shows only once all
// is read. "--output-directory=" yields an empty string, not nullopt, which keeps "given but
// empty" apart from "not given".
const CallCase CALLS[] = {
    {{"a.dsk", "disks"}, {"a.dsk", "disks"}, std::nullopt, false, ""},
    {{"-o", "out", "disks"}, {"disks"}, "out", false, ""},
    {{"disks", "-o", "out"}, {"disks"}, "out", false, ""},
    {{"-oout", "disks"}, {"disks"}, "out", false, ""},
    {{"--output-directory", "out", "disks"}, {"disks"}, "out", false, ""},
    {{"--output-directory=out", "disks"}, {"disks"}, "out", false, ""},
    {{"--", "-o", "out", "-"}, {"-o", "out", "-"}, std::nullopt, false, ""},
    {{"-"}, {"-"}, std::nullopt, false, ""},
    {{"-h"}, {}, std::nullopt, true, ""},
    {{"--help", "disks"}, {"disks"}, std::nullopt, true, ""},
    {{}, {}, std::nullopt, false, "no file or folder given"},
    {{"-o", "out"}, {}, "out", false, "no file or folder given"},
    {{"disks", "-o"}, {"disks"}, std::nullopt, false, "-o needs a directory"},
    {{"-o", "a", "-o", "b", "disks"}, {}, "a", false, "the output directory is given twice"},
    {{"--output-directory=", "disks"}, {}, "", false, "the output directory is an empty name"},
    {{"-x", "disks"}, {}, std::nullopt, false, "unknown option -x"},
};

TEST(BatchCall, ReadsOptionsAnywhereBeforeTheEndOfOptions) {
  for (const CallCase& call : CALLS) {
    const BatchCall read = read_batch_call(call.arguments);
    const std::string what = ::testing::PrintToString(call.arguments);
    EXPECT_EQ(read.names, call.names) << what;
    EXPECT_EQ(read.output_directory, call.output_directory) << what;
    EXPECT_EQ(read.help, call.help) << what;
    EXPECT_EQ(read.wrong, call.wrong) << what;
  }
}

// Only the last extension is replaced, so "my.game.dsk" keeps its first dot, and ".dsk" counts as
// a name without extension and gets ".720" added. Long names stay whole unless they hold a
// wildcard: "long?name.dsk" is cut to eight characters, "long?nam".
TEST(BatchNames, TheRawImageOfAnEntryRunAloneInItsFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"game.dsk", "game.720"},
      {"GAME.DSK", "GAME.720"},
      {"Demo.Dsk", "Demo.720"},
      {"longfilename.dsk", "longfilename.720"},
      {"Monkey Island (1990).dsk", "Monkey Island (1990).720"},
      {"my.game.dsk", "my.game.720"},
      {"ga+me.dsk", "ga+me.720"},
      {".dsk", ".dsk.720"},
      {"image.img", "image.720"},
      {"csi\x9b.dsk", "csi\x9b.720"},
      // Never aliased: the rules meet the name as typed and refuse it.
      {"long?name.dsk", "long?nam.720"},
      {"new\nline.dsk", "new\nline.720"},
  };
  for (const auto& [entry, raw] : cases) EXPECT_EQ(raw_image_name_of_entry(entry), raw) << entry;
}

// The second argument lists the host's separators, and its first one is the one appended. A run of
// them at the end shrinks to one, while the root stays a single "/".
TEST(BatchNames, AFolderAsShownBeforeItsEntries) {
  EXPECT_EQ(shown_folder_of("disks", "/"), "disks/");
  EXPECT_EQ(shown_folder_of("disks//", "/"), "disks/");
  EXPECT_EQ(shown_folder_of("/", "/"), "/");
  EXPECT_EQ(shown_folder_of("-", "/"), "-/");
  EXPECT_EQ(shown_folder_of("nl\n", "/"), "nl\n/");
  EXPECT_EQ(shown_folder_of("C:\\disks\\", "\\/"), "C:\\disks\\");
  EXPECT_EQ(shown_folder_of("C:\\disks", "\\/"), "C:\\disks\\");
}

TEST(BatchNames, AnEntrySpeltExactlyFirstThenTheFirstIgnoringCase) {
  const std::vector<std::string> listing{"GAME.720", "Game.720", "game.720", "other.720"};
  // The exact spelling wins although two entries that differ only in case stand before it in the
  // listing.
  EXPECT_EQ(entry_ignoring_case(listing, "game.720"), "game.720");
  EXPECT_EQ(entry_ignoring_case(listing, "gAmE.720"), "GAME.720");
  // An empty string is the answer for no match.
  EXPECT_EQ(entry_ignoring_case(listing, "none.720"), "");
}

}  // namespace
}  // namespace vortalix
