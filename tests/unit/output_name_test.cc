// The base name and the raw image's name derived from the command tail.
#include "driver/output_name.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace vortalix
