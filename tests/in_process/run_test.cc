// Whole runs of the tool in-process against the fake host.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

TEST(Run, ConvertsAndReportsCompletion) {
  FakeHost host;
  const auto image = patterned_dsk_image();
  host.files.add_file("/work/GAME.DSK", image);
  EXPECT_EQ(host.run("game.dsk"), 0);
  // Created under the spelling typed.
  EXPECT_EQ(host.files.file("/work/game.720").data, disk_of(image));
  EXPECT_EQ(host.console.output, BANNER_BYTES + PROGRESS_BYTES + DONE_BYTES);
  EXPECT_EQ(host.files.file("/work/GAME.DSK").data, image);
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.session.off);
  EXPECT_TRUE(host.tone.played.empty());
}

TEST(Run, WritesThroughBlocksOf512AfterOneCut) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.add_file("/work/GAME.720", std::vector<std::byte>(900000, std::byte{1}));
  ASSERT_EQ(host.run("GAME.DSK"), 0);
  std::vector<std::string> writes;
  for (const auto& event : host.log)
    if (event.starts_with("write ")) writes.push_back(event);
  ASSERT_EQ(writes.size(), 1441u);
  EXPECT_EQ(writes.front(), "write /work/GAME.720 0");
  EXPECT_TRUE(std::all_of(writes.begin() + 1, writes.end(),
                          [](const std::string& w) { return w == "write /work/GAME.720 512"; }));
  EXPECT_EQ(host.files.file("/work/GAME.720").data.size(), 737280u);
}

TEST(Run, EmptyTailPrintsUsageAndTouchesNothing) {
  for (const char* tail : {"", "   "}) {
    FakeHost host;
    EXPECT_EQ(host.run(tail), 0) << tail;
    EXPECT_EQ(host.console.output, BANNER_BYTES + USAGE_BYTES);
    EXPECT_EQ(host.files.calls(Operation::open), 0);
  }
}

TEST(Run, ShortAndLongImagesGiveExactlyTheDisk) {
  for (std::size_t size : {0u, 1u, 2u, 25000u, 737280u, 737282u, 800000u}) {
    FakeHost host;
    const auto image = patterned_dsk_image(size);
    host.files.add_file("/work/GAME.DSK", image);
    // Done, with a warning: a file of another size is no whole DSK image.
    ASSERT_EQ(host.run("GAME.DSK"), 1) << size;
    EXPECT_EQ(host.files.file("/work/GAME.720").data, disk_of(image)) << size;
  }
}

TEST(Run, ReadOnlyImageFallsBackToReading) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.file("/work/GAME.DSK").read_only = true;
  EXPECT_EQ(host.run("GAME.DSK"), 0);
  const auto opens = std::count_if(host.log.begin(), host.log.end(), [](const std::string& e) {
    return e.starts_with("open /work/GAME.DSK");
  });
  EXPECT_EQ(opens, 4);  // the check, then read-and-write, write, read
}

TEST(Run, FullDiskDuringPiece18KeepsTheBlocksWrittenBefore) {
  for (bool terminal : {false, true}) {
    FakeHost host;
    host.console.terminal = terminal;
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    // Room for everything before piece 18 and a little of it.
    const std::size_t before = 24999 + 16 * 25000;
    const std::size_t room = before / 512 * 512 + 512 * 3 + 100;
    host.files.space_left = room;
    EXPECT_EQ(host.run("GAME.DSK"), 61);
    const auto& raw = host.files.file("/work/GAME.720").data;
    ASSERT_EQ(raw.size(), room);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), disk_of(patterned_dsk_image()).begin()));
    if (terminal) {
      EXPECT_NE(host.console.output.find("\r 57 %Espacio insuficiente en disco\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(host.console.output, BANNER_BYTES +
                                         PROGRESS_BYTES.substr(0, PROGRESS_BYTES.find(" 61")) +
                                         "Espacio insuficiente en disco\r\n");
    }
    EXPECT_EQ(host.files.open_handles(), 0);
  }
}

TEST(Run, RefusedCloseAfterTheMessageGetsTheFallbackReport) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.fail(Operation::read, 3, Fault::access_denied);
  host.files.fault_for = [](Operation operation, const std::string& path) {
    return operation == Operation::close && path == "/work/GAME.720" ? Fault::write_fault
                                                                     : Fault::none;
  };
  EXPECT_EQ(host.run("GAME.DSK"), 75);
  const std::string& out = host.console.output;
  const std::string expected_start = BANNER_BYTES + " 6 %Error no documentado\r\n" +
                                     "\r\nDevice fault in line No line number in module "
                                     "VORTALIX at address ";
  ASSERT_EQ(out.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(out.size(), expected_start.size() + 9 + 2);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_EQ(host.files.open_handles(), 0);
}

// A directory is read only for a name that is not found as it is spelt,
// and at most once in a run: the existence check, the record open and the
// output open share what it held.
TEST(Run, ADirectoryIsReadOnlyForANameNotSpeltAsOnTheDisk) {
  struct Case {
    const char* typed;
    std::vector<std::string> files;
    int reads_of_work;
  } const cases[] = {
      // The raw image is missing: its directory is read once, to find it in
      // another case, never again for its creation.
      {"GAME.DSK", {"/work/GAME.DSK"}, 1},
      {"game.dsk", {"/work/GAME.DSK"}, 1},
      // Everything spelt as on the disk: nothing is read.
      {"GAME.DSK", {"/work/GAME.DSK", "/work/GAME.720"}, 0},
      {"game.dsk", {"/work/GAME.DSK", "/work/game.720"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeHost host;
    // A raw image of other bytes than the DSK image's: a copy would be refused.
    for (const std::string& path : c.files)
      host.files.add_file(path, path.ends_with(".DSK") ? patterned_dsk_image() : bytes_of("old"));
    EXPECT_EQ(host.run(c.typed), 0);
    const std::map<std::string, int> expected =
        c.reads_of_work == 0 ? std::map<std::string, int>{}
                             : std::map<std::string, int>{{"/work", c.reads_of_work}};
    EXPECT_EQ(host.files.listings_read, expected);
  }
}

// In a directory that cannot be listed only the exact spelling is found.
TEST(Run, AnUnlistedDirectoryFindsOnlyTheExactSpelling) {
  for (const char* typed : {"GAME.DSK", "game.dsk"}) {
    SCOPED_TRACE(typed);
    FakeHost host;
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    host.files.unlisted.insert("/work");
    const bool exact = std::string(typed) == "GAME.DSK";
    EXPECT_EQ(host.run(typed), exact ? 0 : 53);
  }
}

}  // namespace
}  // namespace vortalix::testing
