// The lines on standard error, against the fake host: after a failure,
// after a stop, for a DSK image of another size, a hint, and nothing else;
// at the end of the run, after every other text but the key prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

struct LineCase {
  const char* what;
  std::vector<std::string> files;  // each holds the patterned image
  std::string typed;
  int exit_status;
  std::string line;  // without its line end; empty for none
};

TEST(ErrorLine, TellsAFailureOrNothing) {
  const std::string dsk = "/work/GAME.DSK";
  const LineCase cases[] = {
      {"the usage line", {}, "", 0, ""},
      {"a conversion of DOS names", {dsk}, "GAME.DSK", 0, ""},
      {"DOS names spelt in another case", {dsk}, "game.dsk", 0, ""},
      {"a long file name", {"/work/Monkey Island (1990).dsk"}, "Monkey Island (1990).dsk", 0, ""},
      {"a long directory", {"/work/Downloads/game.dsk"}, "Downloads/game.dsk", 0, ""},
      {"a typed alias, shown as the names it stands for",
       {"/work/Downloads/Monkey Island.dsk"},
       "downlo~1/MONKEY~1.DSK",
       0,
       ""},
      {"an absolute name",
       {"/data/My Old Games/game one.dsk"},
       "/data/My Old Games/game one.dsk",
       0,
       ""},
      {"a missing file in a long directory",
       {"/work/Downloads/game.dsk"},
       "Downloads/missing.dsk",
       53,
       "vortalix: Downloads/missing.dsk: file not found (error 53)"},
      {"an input whose alias is the raw image's name",
       {"/work/Monkey Island.720"},
       "Monkey Island.720",
       55,
       "vortalix: Monkey Island.720: file already open (error 55: the DSK image is named as a raw "
       "image, so the raw image would be the image itself)"},
      // The file it would have replaced, in its directory as typed.
      {"the raw image found only as another file's alias",
       {"/work/Downloads/MONKEY~1.DSK", "/work/Downloads/Monkey Island.720"},
       "Downloads/MONKEY~1.DSK",
       75,
       "vortalix: Downloads/Monkey Island.720: path/file access error (error 75: the raw image's "
       "name is this file's alias, and a file reached by its alias is never overwritten)"},
      {"a name that is no DOS name and names nothing",
       {},
       "GAME.DSK OTHER.X",
       64,
       "vortalix: GAME.DSK OTHER.X: no such file or directory, and not a DOS name (error 64)"},
      {"control characters shown, not sent",
       {},
       "a\x1b[2Jb\tc\x7f",
       64,
       "vortalix: a^[[2Jb^Ic^?: bad file name (error 64)"},
      {"leading blanks are no part of the name",
       {},
       "   missing.dsk",
       53,
       "vortalix: missing.dsk: file not found (error 53)"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    for (const std::string& path : c.files) host.files.add_file(path, patterned_dsk_image());
    EXPECT_EQ(host.run(c.typed), c.exit_status);
    EXPECT_EQ(host.console.errors, c.line.empty() ? "" : c.line + "\n");
  }
}

// A name longer than anyone reads is shown by its ends.
TEST(ErrorLine, AVeryLongNameLosesItsMiddle) {
  FakeHost host;
  const std::string typed = std::string(3000, 'a') + "/GAME.DSK";
  EXPECT_EQ(host.run(typed), 76);
  EXPECT_EQ(host.console.errors, "vortalix: " + std::string(512, 'a') + "..." +
                                     std::string(503, 'a') +
                                     "/GAME.DSK: path not found (error 76)\n");
}

TEST(ErrorLine, AStopTellsTheSignalAndWhatTheRawImageHolds) {
  struct StopCase {
    const char* what;
    int signal;
    Operation operation;
    int nth;
    std::string line;
  } const cases[] = {
      // Pieces 1 to 4, written out at the end of the run.
      {"SIGTERM at record 5", 15, Operation::read, 5,
       "vortalix: GAME.720: stopped by SIGTERM; it holds the first 99,999 bytes"},
      {"SIGHUP at record 2", 1, Operation::read, 2,
       "vortalix: GAME.720: stopped by SIGHUP; it holds the first 24,999 bytes"},
      // A write goes on under a stop: the last block is in the raw image.
      {"SIGQUIT at the last block", 3, Operation::write, 1441,
       "vortalix: GAME.720: stopped by SIGQUIT; it holds the first 737,280 bytes"},
      // Before the output open: no raw image was opened.
      {"SIGTERM at the existence check", 15, Operation::open, 1, "vortalix: stopped by SIGTERM"},
      {"SIGTERM at the raw image's creation", 15, Operation::create, 1,
       "vortalix: stopped by SIGTERM"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    const bool on_the_raw_image =
        c.operation == Operation::write || c.operation == Operation::create;
    host.stop_at(c.operation, on_the_raw_image ? "/work/GAME.720" : "/work/GAME.DSK", c.nth,
                 c.signal);
    EXPECT_EQ(host.run("GAME.DSK"), 128 + c.signal);
    EXPECT_EQ(host.console.errors, c.line + "\n");
  }
}

// After the handler's message and every close, before the key prompt: the
// fallback report that a second failure brings asks for a key.
TEST(ErrorLine, ComesAfterEveryOtherTextButTheKeyPrompt) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.fail(Operation::read, 1, Fault::access_denied);
  host.files.fail(Operation::close, 2, Fault::sharing_violation);
  host.console.terminal = true;
  host.console.input_terminal = true;
  EXPECT_EQ(host.run("GAME.DSK"), 75);
  // The line tells the failure that ended the run, not the later one.
  const std::string line = "stderr vortalix: GAME.DSK: path/file access error (error 75)";
  const auto at = std::find(host.log.begin(), host.log.end(), line);
  ASSERT_NE(at, host.log.end());
  const auto position = [&](std::string_view event) {
    return std::find_if(host.log.begin(), host.log.end(),
                        [&](const std::string& e) { return e.starts_with(event); });
  };
  EXPECT_LT(position("console \r\nPermission denied"), at);
  EXPECT_LT(position("close /work/GAME.720"), at);
  EXPECT_LT(position("tone silence"), at);
  EXPECT_GT(position("console \r\nHit any key"), at);
  EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                          [](const std::string& e) { return e.starts_with("stderr "); }),
            1);
}

struct EscapeCase {
  const char* what;
  std::string typed;
  int exit_status;
  std::string line;
};

TEST(ErrorLine, ShowsEveryByteATerminalCouldActOnAsAnEscape) {
  const EscapeCase cases[] = {
      {"C0 controls and DEL", "a\x1b[2Jb\tc\x7f", 64,
       "vortalix: a^[[2Jb^Ic^?: bad file name (error 64)"},
      {"CSI as UTF-8 (U+009B)",
       "x\xC2\x9B"
       "2Jy",
       53, "vortalix: x\\xC2\\x9B2Jy: file not found (error 53)"},
      {"the first and last C1 controls", "\xC2\x80\xC2\x9F", 53,
       "vortalix: \\xC2\\x80\\xC2\\x9F: file not found (error 53)"},
      {"a lone CSI byte (Latin-1)",
       "x\x9B"
       "2Jy",
       53, "vortalix: x\\x9B2Jy: file not found (error 53)"},
      {"a lone byte of Latin-1 beyond C1", "ping\xFC.dsk", 53,
       "vortalix: ping\\xFC.dsk: file not found (error 53)"},
      {"a sequence cut short", "a\xE2\x82", 53, "vortalix: a\\xE2\\x82: file not found (error 53)"},
      {"an overlong form", "a\xC0\xAF", 53, "vortalix: a\\xC0\\xAF: file not found (error 53)"},
      {"a surrogate", "a\xED\xA0\x80", 53, "vortalix: a\\xED\\xA0\\x80: file not found (error 53)"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80", 53,
       "vortalix: a\\xF4\\x90\\x80\\x80: file not found (error 53)"},
      // Letters beyond ASCII, U+00A0 on, pass as they are.
      {"valid UTF-8 letters", "Ping\xC3\xBCino \xE2\x82\xAC \xF0\x9F\x92\xBE.dsk", 64,
       "vortalix: Ping\xC3\xBCino \xE2\x82\xAC \xF0\x9F\x92\xBE.dsk: no such file or directory, "
       "and "
       "not a DOS name (error 64)"},
      {"U+00A0, just past C1",
       "a\xC2\xA0"
       "b.dsk",
       53,
       "vortalix: a\xC2\xA0"
       "b.dsk: file not found (error 53)"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    EXPECT_EQ(host.run(c.typed), c.exit_status);
    EXPECT_EQ(host.console.errors, c.line + "\n");
  }
}

// Each sequence starts its range: its continuation bytes are the lowest
// that range takes (0x80 after most leads), and it is a letter, shown as
// it is.
TEST(ErrorLine, TheLowestLettersOfEachLengthPassAsTheyAre) {
  const EscapeCase cases[] = {
      {"U+00C0 (C3 80)", "\xC3\x80.dsk", 53, "vortalix: \xC3\x80.dsk: file not found (error 53)"},
      {"U+0800 (E0 A0 80)", "\xE0\xA0\x80.dsk", 53,
       "vortalix: \xE0\xA0\x80.dsk: file not found (error 53)"},
      {"U+1000 (E1 80 80)", "\xE1\x80\x80.dsk", 53,
       "vortalix: \xE1\x80\x80.dsk: file not found (error 53)"},
      {"U+10000 (F0 90 80 80)", "\xF0\x90\x80\x80.dsk", 53,
       "vortalix: \xF0\x90\x80\x80.dsk: file not found (error 53)"},
      {"U+40000 (F1 80 80 80)", "\xF1\x80\x80\x80.dsk", 53,
       "vortalix: \xF1\x80\x80\x80.dsk: file not found (error 53)"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    EXPECT_EQ(host.run(c.typed), c.exit_status);
    EXPECT_EQ(host.console.errors, c.line + "\n");
  }
}

}  // namespace
}  // namespace vortalix::testing
