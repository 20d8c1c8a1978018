// Whole runs of the tool in-process against the fake host.
#include <gtest/gtest.h>

#include <algorithm>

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
    ASSERT_EQ(host.run("GAME.DSK"), 0) << size;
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

}  // namespace
}  // namespace vortalix::testing
