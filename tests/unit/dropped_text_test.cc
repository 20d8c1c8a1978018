#include "driver/dropped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vortalix {
namespace {

TEST(DroppedText, RunsOfAdjacentBytesWithoutBlanksAtTheirEnds) {
  struct Case {
    std::string typed;
    std::vector<std::size_t> positions;
    std::vector<std::string> dropped;
  } const cases[] = {
      {"game.dsk", {}, {}},
      {"game.dsk extra", {8, 9, 10, 11, 12, 13}, {"extra"}},
      {"game.dskx", {8}, {"x"}},
      // The blank of an empty last argument, and blanks alone: none.
      {"game.dsk ", {8}, {}},
      {"game.dsk   ", {8, 9, 10}, {}},
      {"game.dsk  a b  ", {8, 9, 10, 11, 12, 13, 14}, {"a b"}},
      {"Dune.dsk -o out", {8, 9, 10, 11, 12, 13, 14}, {"-o out"}},
      // Two components: two runs, in order.
      {"dir.xyzw/game.dskx", {7, 17}, {"w", "x"}},
      {"dir.xyz w/game.dsk x", {7, 8, 18, 19}, {"w", "x"}},
      // Bytes as typed, whatever they are.
      {"game.dsk \xC2\x9B", {8, 9, 10}, {"\xC2\x9B"}},
      // A position past the tail is none.
      {"game.dsk", {8}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dropped_text(c.typed, c.positions), c.dropped) << c.typed;
}

}  // namespace
}  // namespace vortalix
