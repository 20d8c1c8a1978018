// Reading the command tail out of the command line.
#include "driver/command_tail.h"

#include <gtest/gtest.h>

#include <string>

namespace vortalix {
namespace {

using namespace std::string_literals;

// One row pairs a raw command line with the two readings expected from it, which cover the same
// span of bytes and differ only in letter case.
struct Case {
  const char* what;
  std::string command_line;  // as the host hands it over, CR at the end
  // The span with a to z raised: "   Game.Dsk\r" loses its three leading spaces, stops before the
  // CR and gives "GAME.DSK".
  std::string text;
  std::string typed;
};

// Rows with an embedded NUL need the s suffix, or the string would end at that NUL and the bytes
// after it would never be tested. The literal is split after \xFF because a following "a" would be
// read as another hex digit.
const Case CASES[] = {
    {"plain name", "game.dsk\r", "GAME.DSK", "game.dsk"},
    {"leading blanks skipped", "   Game.Dsk\r", "GAME.DSK", "Game.Dsk"},
    {"a leading tab is kept", "\tgame\r", "\tGAME", "\tgame"},
    {"blanks before a tab skipped, the tab kept", "  \tx\r", "\tX", "\tx"},
    {"only a tab", "\t\r", "\t", "\t"},
    {"nothing typed", "\r", "", ""},
    {"only blanks", "     \r", "", ""},
    {"empty line without CR", "", "", ""},
    {"stops at the first CR", "game.dsk\rrest\r", "GAME.DSK", "game.dsk"},
    {"stops at NUL", "game\0.dsk\r"s, "GAME", "game"},
    {"NUL right after the blanks", "  \0abc\r"s, "", ""},
    {"no CR at all", "game.dsk", "GAME.DSK", "game.dsk"},
    {"inner and trailing blanks kept", "game.dsk  extra  \r", "GAME.DSK  EXTRA  ",
     "game.dsk  extra  "},
    {"inner and trailing tabs kept", "a\tb\t\r", "A\tB\t", "a\tb\t"},
    {"only a to z change", "azAZ09@[`{~:\\/.\r", "AZAZ09@[`{~:\\/.", "azAZ09@[`{~:\\/."},
    {"bytes 0x80 to 0xFF unchanged",
     "\x81\xA2\xE1\xFF"
     "a\r",
     "\x81\xA2\xE1\xFF"
     "A",
     "\x81\xA2\xE1\xFF"
     "a"},
    {"drive and directories", "c:\\images\\game.dsk\r", "C:\\IMAGES\\GAME.DSK",
     "c:\\images\\game.dsk"},
    {"line feed is an ordinary byte", "a\nb\r", "A\nB", "a\nb"},
};

TEST(CommandTail, ReadsTheTailByItsRules) {
  for (const Case& c : CASES) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace tells which row failed.
    SCOPED_TRACE(c.what);
    const CommandTail tail = read_command_tail(c.command_line);
    EXPECT_EQ(tail.text, c.text);
    EXPECT_EQ(tail.typed, c.typed);
  }
}

}  // namespace
}  // namespace vortalix
