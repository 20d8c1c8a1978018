// The percentage of the copy and the progress line it is drawn on.
#include "convert/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_process/fake_host.h"
#include "run/size_constants.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

const std::vector<int> SHOWN_AFTER_PIECES_2_TO_29 = {6,  10, 13, 16, 20, 23, 27, 30, 33, 37,
                                                     40, 44, 47, 50, 54, 57, 61, 64, 67, 71,
                                                     74, 77, 81, 84, 88, 91, 94, 98};

TEST(ProgressPercentage, CutsTheFractionForEveryPiece) {
  std::vector<int> shown;
  for (int piece = 2; piece <= 29; ++piece)
    shown.push_back(progress_percentage(static_cast<float>(piece)));
  EXPECT_EQ(shown, SHOWN_AFTER_PIECES_2_TO_29);
}

TEST(ProgressPercentage, TheFinalQuotientGives100AndTheLastPieceNumberWould101) {
  const float final_quotient = DSK_IMAGE_SIZE / RECORD_LENGTH;
  EXPECT_FLOAT_EQ(final_quotient, 29.49124f);
  EXPECT_EQ(progress_percentage(final_quotient), 100);
  EXPECT_EQ(progress_percentage(30.0f), 101);
}

std::string after_banner(const FakeHost& host) {
  const std::string& out = host.console.output;
  EXPECT_EQ(out.substr(0, BANNER_BYTES.size()), BANNER_BYTES);
  EXPECT_EQ(out.substr(out.size() - DONE_BYTES.size()), DONE_BYTES);
  return out.substr(BANNER_BYTES.size(), out.size() - BANNER_BYTES.size() - DONE_BYTES.size());
}

TEST(ProgressLine, RedirectedOutputHoldsEveryValueInRowsOf80Columns) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(host.run("GAME.DSK"), 0);
  EXPECT_EQ(after_banner(host), PROGRESS_BYTES);
}

TEST(ProgressLine, OnTheScreenEachValueIsRedrawnFromColumnOne) {
  FakeHost host;
  host.console.terminal = true;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(host.run("GAME.DSK"), 0);

  std::string expected;
  for (int percentage : SHOWN_AFTER_PIECES_2_TO_29)
    expected += "\r " + std::to_string(percentage) + " %";
  expected += "\r 100 %\r\n";
  EXPECT_EQ(after_banner(host), expected);
}

// Each value is drawn right after its piece has been appended, none after
// the first: the bytes that have reached the raw image by then are the
// pieces so far, less what the output block still holds (1 to 512 bytes).
TEST(ProgressLine, IsDrawnAfterEachPieceFromTheSecondOn) {
  FakeHost host;
  host.console.terminal = true;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  ASSERT_EQ(host.run("GAME.DSK"), 0);

  std::vector<std::size_t> written_at_redraw;
  std::size_t written = 0;
  for (const std::string& event : host.log) {
    if (event.starts_with("write /work/GAME.720 "))
      written += std::stoul(event.substr(event.rfind(' ') + 1));
    if (event == "console \r") written_at_redraw.push_back(written);
  }
  ASSERT_EQ(written_at_redraw.size(), 29u);  // pieces 2 to 29, and the last
  for (std::size_t i = 0; i < written_at_redraw.size(); ++i) {
    const std::size_t piece = i + 2;
    const std::size_t appended = piece == 30 ? 737280 : 24999 + (piece - 1) * 25000;
    SCOPED_TRACE(piece);
    EXPECT_LT(written_at_redraw[i], appended);
    EXPECT_GE(written_at_redraw[i] + 512, appended);
  }
}

}  // namespace
}  // namespace vortalix::testing
