/*
 * Checks the two spellings of an error number's text: the capitalised one that condition_text
 * returns, and the one that reason_text writes into a buffer the caller owns. A table pairs each
 * number with both, among them 1 and 255, which share the "Unprintable error" text. A second test
 * gives a buffer smaller than the reason and expects its beginning only.
 */
#include "failure/condition_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vortalix {
namespace {

// Every number the tool can give, with its text in the fallback report and
// as the reason of the line on standard error: one table, two spellings.
TEST(ConditionText, EveryNumberHasItsTextAndItsReason) {
  struct Case {
    ErrorNumber number;
    std::string text;
    std::string reason;
  } const cases[] = {
      {7, "Out of memory", "out of memory"},
      {14, "Out of string space", "out of string space"},
      {24, "Device timeout", "device timeout"},
      {25, "Device fault", "device fault"},
      {27, "Out of paper", "out of paper"},
      {52, "Bad file name or number", "bad file name or number"},
      {53, "File not found", "file not found"},
      {54, "Bad file mode", "bad file mode"},
      {55, "File already open", "file already open"},
      {57, "Device I/O error", "device I/O error"},
      {61, "Disk full", "disk full"},
      {63, "Bad record number", "bad record number"},
      {64, "Bad file name", "bad file name"},
      {67, "Too many files", "too many files"},
      {68, "Device unavailable", "device unavailable"},
      {70, "Permission denied", "permission denied"},
      {71, "Disk not ready", "disk not ready"},
      {72, "Disk-media error", "disk-media error"},
      {75, "Path/File access error", "path/file access error"},
      {76, "Path not found", "path not found"},
      {1, "Unprintable error", "unprintable error"},
      {255, "Unprintable error", "unprintable error"},
      {0x0101, "Out of stack space", "out of stack space"},
      {0x0102, "String space corrupt", "string space corrupt"},
      {0x0103, "Far heap corrupt", "far heap corrupt"},
      {0x0104, "File table corrupt", "file table corrupt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(condition_text(c.number), c.text) << c.number;
    // A fresh zeroed buffer for each number, so nothing of the last reason can remain. The string
    // is built from the returned length, not from a terminator, so a length that is off by one
    // shows up as a mismatch.
    std::array<char, 64> room{};
    EXPECT_EQ(std::string(room.data(), reason_text(c.number, room)), c.reason) << c.number;
  }
}

TEST(ConditionText, AReasonIsCutToTheRoomGiven) {
  // The whole reason is "path/file access error"; eight characters of room keep "path/fil", and
  // the returned length must be 8, the count actually written.
  std::array<char, 8> room{};
  EXPECT_EQ(std::string(room.data(), reason_text(75, room)), "path/fil");
}

}  // namespace
}  // namespace vortalix
