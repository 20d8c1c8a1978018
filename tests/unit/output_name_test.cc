// The base name and the raw image's name derived from the command tail.
#include "convert/output_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vortalix {
namespace {

struct Case {
  std::string tail;
  std::string base;  // the output name is this followed by ".720"
};

const Case CASES[] = {
    {"GAME.DSK", "GAME"},
    {"GAME", "GAME"},
    {"VERYLONGNAME.DSK", "VERYLONG"},
    {"ABCDEFGHIJ", "ABCDEFGH"},
    {"ABCDEFGH", "ABCDEFGH"},
    {"A.B.C", "A.B"},
    {".DSK", ""},
    {"ABC.", "ABC"},
    {"GAME.DSK EXTRA", "GAME"},
    {"GAME.DSK OTHER.X", "GAME.DSK"},
    {"GAME.720", "GAME"},
    {"\t", "\t"},
    // The directory part is kept whole; only the file-name part is cut.
    {"C:\\IMAGES\\GAME.DSK", "C:\\IMAGES\\GAME"},
    {"..\\GAME.DSK", "..\\GAME"},
    {"DIR.X\\GAME", "DIR.X\\GAME"},
    {"dir.x\\game", "dir.x\\game"},
    {"images/game.dsk", "images/game"},
    {"dir.x/game", "dir.x/game"},
    {"A/VERYLONGNAME.DSK", "A/VERYLONG"},
    {"LONGDIRECTORYNAME\\X.DSK", "LONGDIRECTORYNAME\\X"},
    {"A.B\\C.D/E.F.G", "A.B\\C.D/E.F"},
    {"DIR\\", "DIR\\"},
    {"C:GAME.DSK", "C:GAME"},
    {"C:VERYLONGNAME", "C:VERYLONG"},
    {"KYBD:", "KYBD:"},
    // Bytes past ASCII are ordinary characters of the name.
    {"\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2.DSK", "\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2"},
    {"", ""},
};

TEST(OutputName, CutsTheFileNamePartAndAppendsTheExtension) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(base_name(c.tail), c.base);
    EXPECT_EQ(output_name(c.tail), c.base + ".720");
  }
}

// Made from an entry's own name: never cut to eight characters, and never
// read as a tail (a blank or a dot in it is part of the name).
TEST(OutputName, OfAnEntryIsTheWholeNameBeforeItsLastDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"Monkey Island (1990).dsk", "Monkey Island (1990).720"},
      {"my.game.dsk", "my.game.720"},
      {".hidden.dsk", ".hidden.720"},
      {".dsk", ".dsk.720"},
      {"game.dsk other", "game.720"},
      {"Monkey Island", "Monkey Island.720"},
      {"trailing dot.", "trailing dot.720"},
      {"Ping\xC3\xBCino.DSK", "Ping\xC3\xBCino.720"},
  };
  for (const auto& [entry, raw_image] : cases) EXPECT_EQ(output_name_of_entry(entry), raw_image);
}

}  // namespace
}  // namespace vortalix
