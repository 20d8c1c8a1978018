// The lines on standard error that tell more than the failure's number,
// and the flush that comes before "Hecho", against the fake host: the size
// of a file that is no DSK image, what the raw image holds, a failed flush,
// the hints, and the pins of two faults that would go unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure/failure_dispatch.h"
#include "in_process/fake_host.h"
#include "run/run.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

const std::string DSK = "/work/GAME.DSK";
const std::string RAW = "/work/GAME.720";

// Gives the index of the first event that begins with the text, or log.size() when there is none.
// That lies past every real index, so an event that did not happen fails an EXPECT_LT in which it
// stands on the left.
std::ptrdiff_t position(const EventLog& log, const std::string& start) {
  const auto at = std::find_if(log.begin(), log.end(),
                               [&](const std::string& event) { return event.starts_with(start); });
  return at - log.begin();
}

// The flush has to come before the completion lines because it can still fail, and "Hecho" cannot
// be taken back once it is on the console. It also needs the file's handle, so it must precede the
// close.
TEST(Flush, TheRawImageIsWrittenOutBeforeItsCloseAndBeforeHecho) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image());
  ASSERT_EQ(host.run("GAME.DSK"), 0);
  EXPECT_EQ(host.console.output, CONVERSION_BYTES);
  EXPECT_EQ(host.files.calls(Operation::flush), 1);
  const std::ptrdiff_t flush = position(host.log, "flush " + RAW);
  // The length is part of the prefix: a write of 0 bytes, which only cuts the file, would not
  // match, so this finds the first full block.
  EXPECT_LT(position(host.log, "write " + RAW + " 512"), flush);
  EXPECT_LT(flush, position(host.log, "close " + RAW));
  EXPECT_LT(flush, position(host.log, "console \r\nHecho"));
}

TEST(Flush, AFailureIsAFailedWriteAndNoHecho) {
  // The fault decides the exit status and the first words of the line; the host condition supplies
  // the words after the error number. ENOSPC and EDQUOT are both disk_full, so both end with 61
  // and "disk full" and differ only in "no space left on device" against "disk quota exceeded".
  // The line is kept without its line end, which the check adds.
  struct FlushCase {
    const char* what;
    Fault fault;
    HostCondition condition;
    int exit_status;
    std::string line;
  } const cases[] = {
      {"EIO", Fault::write_fault, HostCondition::io_error, 25,
       "vortalix: GAME.720: device fault (error 25: input/output error); it may not hold all it "
       "was given: the flush to the disk failed"},
      {"ENOSPC", Fault::disk_full, HostCondition::no_space, 61,
       "vortalix: GAME.720: disk full (error 61: no space left on device); it may not hold all it "
       "was given: the flush to the disk failed"},
      {"EDQUOT", Fault::disk_full, HostCondition::quota_exceeded, 61,
       "vortalix: GAME.720: disk full (error 61: disk quota exceeded); it may not hold all it was "
       "given: the flush to the disk failed"},
  };
  for (const FlushCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.add_file(DSK, patterned_dsk_image());
    // The first flush of the run fails, after every write has been accepted. The line therefore
    // cannot give a count of bytes held and says only that the file may not hold all it was given.
    host.files.fail(Operation::flush, 1, c.fault, c.condition);
    EXPECT_EQ(host.run("GAME.DSK"), c.exit_status);
    EXPECT_EQ(host.console.output.find("Hecho"), std::string::npos);
    EXPECT_EQ(host.console.errors, c.line + "\n");
    EXPECT_EQ(host.files.open_handles(), 0);
  }
}

// The raw image has to exist before the run so that it can be marked as a character device. The
// DSK image has its full size, so no size line can appear and standard error must stay empty.
TEST(Flush, ADeviceIsNotFlushed) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image());
  host.files.add_file(RAW);
  host.files.file(RAW).character_device = true;
  ASSERT_EQ(host.run("GAME.DSK"), 0);
  EXPECT_EQ(host.files.calls(Operation::flush), 0);
  EXPECT_EQ(host.console.errors, "");
}

TEST(SizeLine, TellsWhatTheRawImageOfAFileOfAnotherSizeHolds) {
  // A DSK image is one byte followed by the 737,280 bytes of the disk, 737,281 in all. A file of
  // 120 bytes gives 119 bytes of disk, so 737,280 - 119 = 737,161 zero bytes follow. Sizes 1 and 0
  // both give no disk bytes, hence 737,280 zeros for each. A file of exactly 737,280 bytes gets
  // its own wording: it has the size of a raw image, so the byte skipped at the start is taken to
  // belong to the disk.
  struct SizeCase {
    std::size_t size;
    std::string line;  // empty for none
  } const cases[] = {
      {737281, ""},
      {1474560,
       "vortalix: GAME.DSK is 1,474,560 bytes long, not the 737,281 of a DSK image: the raw image "
       "holds only its bytes 2 to 737,281"},
      {737282,
       "vortalix: GAME.DSK is 737,282 bytes long, not the 737,281 of a DSK image: the raw image "
       "holds only its bytes 2 to 737,281"},
      {120,
       "vortalix: GAME.DSK is 120 bytes long, not the 737,281 of a DSK image: the raw image ends "
       "in 737,161 zero bytes"},
      {1,
       "vortalix: GAME.DSK is 1 bytes long, not the 737,281 of a DSK image: the raw image ends in "
       "737,280 zero bytes"},
      {0,
       "vortalix: GAME.DSK is 0 bytes long, not the 737,281 of a DSK image: the raw image ends in "
       "737,280 zero bytes"},
      {737280,
       "vortalix: GAME.DSK is 737,280 bytes long, the size of a raw image, not of a DSK image: the "
       "result lacks its first byte"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    FakeHost host;
    host.files.add_file(DSK, patterned_dsk_image(c.size));
    // Done, with a warning, where the line says why.
    EXPECT_EQ(host.run("GAME.DSK"), c.line.empty() ? 0 : 1);
    // The console shows the same bytes for each size, even for an empty file; the warning shows
    // only in the exit status and on standard error.
    EXPECT_EQ(host.console.output, CONVERSION_BYTES);
    EXPECT_EQ(host.console.errors, c.line.empty() ? "" : c.line + "\n");
  }
}

// The image holds no bytes. As an ordinary file it would give the 0 bytes line and status 1, as in
// the table above; marked as a device it gives neither.
TEST(SizeLine, ADeviceHasNoSize) {
  FakeHost host;
  host.files.add_file(DSK);
  host.files.file(DSK).character_device = true;
  EXPECT_EQ(host.run("GAME.DSK"), 0);
  EXPECT_EQ(host.console.errors, "");
}

// What a conversion left undone follows only a conversion: a failure's
// line stands alone.
TEST(SizeLine, NeverStandsBesideAFailuresLine) {
  FakeHost host;
  // The image is short and "extra" is dropped text, so a finished conversion would print both a
  // size line and a dropped text line. Only the failure's line may remain.
  host.files.add_file(DSK, patterned_dsk_image(100000));
  // The space is no multiple of 512: 19 blocks take 9,728 bytes and the next one fits only 272.
  // The reported 10,000 counts that partial block too.
  host.files.space_left = 10000;
  EXPECT_EQ(host.run_arguments({"GAME.DSK", "extra"}), 61);
  EXPECT_EQ(host.console.errors,
            "vortalix: GAME.720: disk full (error 61); it holds the first 10,000 bytes\n");
}

// A stop while the completion lines go out ends the run as a stop: its
// line alone, and its status.
TEST(SizeLine, NeverStandsBesideAStopsLine) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image(100000));
  // The close itself succeeds, since the hook returns no fault; it only marks the session as
  // stopped. By then the raw image is complete, zeros included, which is why the line reports
  // 737,280 bytes although the DSK image has 100,000. The status is 128 plus the signal's number,
  // not the 1 of a warning.
  host.files.fault_for = [&host](Operation operation, const std::string& path) {
    if (operation == Operation::close && path == RAW) host.session.stop = stop_signals::terminate;
    return Fault::none;
  };
  EXPECT_EQ(host.run_arguments({"GAME.DSK", "extra"}), 128 + stop_signals::terminate);
  EXPECT_EQ(host.console.errors,
            "vortalix: GAME.720: stopped by SIGTERM; it holds the first 737,280 bytes\n");
}

// Begins with a space because it follows "was", or "were" when two runs of text were dropped.
const std::string NOT_READ =
    " not read: the tool takes one name, the DSK image, and a DOS name ends three characters "
    "after its dot";
// Added to the same line when the dropped text holds an output option with its directory: "-o
// out", "-oout" or the long form. In "out -o" the option comes last with nothing after it, and the
// line goes without this part.
const std::string TO_CONVERT_ALL = "; vortalix-convert-all -o DIR writes the raw images into DIR";

// The text of the tail that the name rules dropped, as typed, other than
// blanks alone: done, with a warning. A component that the walk replaced
// by its alias drops nothing the user typed.
TEST(DroppedTextLine, TellsWhatOfTheTailWasNotRead) {
  // A status of 0 or 1 means that the conversion was done, and raw_image names its result; it is
  // empty for the case that fails. An example of the name rules: "abcdefghijkl" has no dot, so
  // eight characters make the name, "ijk" the extension, and "l" is left over and reported.
  // "abcdefghij" fits whole and gives no warning, and neither does "Monkey Island.dskx", which
  // exists under exactly that name.
  struct DroppedCase {
    std::vector<std::string> arguments;
    std::string raw_image;
    int exit_status;
    std::string errors;
  } const cases[] = {
      {{"game.dsk"}, "/work/game.720", 0, ""},
      {{"game.dsk", "extra"}, "/work/game.720", 1, "vortalix: \"extra\" was" + NOT_READ + "\n"},
      {{"game.dskx"}, "/work/game.720", 1, "vortalix: \"x\" was" + NOT_READ + "\n"},
      {{"game.dsk", ""}, "/work/game.720", 0, ""},
      {{"game.dsk", "", ""}, "/work/game.720", 0, ""},
      {{"abcdefghij"}, "/work/abcdefgh.720", 0, ""},
      {{"abcdefghijkl"}, "/work/abcdefgh.720", 1, "vortalix: \"l\" was" + NOT_READ + "\n"},
      {{"Dune.dsk", "out"}, "/work/Dune.720", 1, "vortalix: \"out\" was" + NOT_READ + "\n"},
      {{"Dune.dsk", "-o", "out"},
       "/work/Dune.720",
       1,
       "vortalix: \"-o out\" was" + NOT_READ + TO_CONVERT_ALL + "\n"},
      {{"Dune.dsk", "--output-directory", "out"},
       "/work/Dune.720",
       1,
       "vortalix: \"--output-directory out\" was" + NOT_READ + TO_CONVERT_ALL + "\n"},
      {{"Dune.dsk", "-oout"},
       "/work/Dune.720",
       1,
       "vortalix: \"-oout\" was" + NOT_READ + TO_CONVERT_ALL + "\n"},
      {{"Dune.dsk", "out", "-o"},
       "/work/Dune.720",
       1,
       "vortalix: \"out -o\" was" + NOT_READ + "\n"},
      // Through the alias of a long directory, DOWNLO~1.
      {{"Downloads/game.dsk", "extra", "words"},
       "/work/Downloads/game.720",
       1,
       "vortalix: \"extra words\" was" + NOT_READ + "\n"},
      {{"Monkey Island.dskx"}, "/work/Monkey Island.720", 0, ""},
      // Runs of two components, each as typed; escaped like every name.
      {{"dir.xyzw/game.dskx"},
       "/work/dir.xyz/game.720",
       1,
       "vortalix: \"w\" and \"x\" were" + NOT_READ + "\n"},
      {{"game.dsk",
        "\xC2\x9B"
        "2J",
        "\xFF"},
       "/work/game.720",
       1,
       "vortalix: \"\\xC2\\x9B2J \\xFF\" was" + NOT_READ + "\n"},
      // After the size line.
      {{"short.dsk", "extra"},
       "/work/short.720",
       1,
       "vortalix: short.dsk extra is 100 bytes long, not the 737,281 of a DSK image: the raw "
       "image ends in 737,181 zero bytes\n"
       "vortalix: \"extra\" was" +
           NOT_READ + "\n"},
      // Never beside a failure's line.
      {{"missing.dsk", "-o", "out"},
       "",
       53,
       "vortalix: missing.dsk -o out: file not found (error 53)\n"},
  };
  for (const DroppedCase& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    FakeHost host;
    // Every case sees all the images, so the raw image that appears shows which name the arguments
    // were resolved to.
    for (const char* image :
         {"/work/game.dsk", "/work/abcdefgh.ij", "/work/abcdefgh.ijk", "/work/Dune.dsk",
          "/work/Downloads/game.dsk", "/work/Monkey Island.dskx", "/work/dir.xyz/game.dsk"})
      host.files.add_file(image, patterned_dsk_image());
    // One byte is skipped and 99 are disk, which leaves the 737,181 zero bytes that the expected
    // line counts.
    host.files.add_file("/work/short.dsk", patterned_dsk_image(100));
    EXPECT_EQ(host.run_arguments(c.arguments), c.exit_status);
    if (c.exit_status <= 1) {
      EXPECT_EQ(host.console.output, CONVERSION_BYTES);
      ASSERT_TRUE(host.files.exists(c.raw_image));
    }
    // Compares the whole of standard error, also for the failed case, so an additional line fails
    // the test as surely as a missing one.
    EXPECT_EQ(host.console.errors, c.errors);
  }
}

// A device is sent every byte but 0x1A, one at a time: the count is of what
// it was sent.
TEST(HoldsLine, ADeviceTellsTheBytesItWasSent) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image());
  host.files.add_file(RAW);
  host.files.file(RAW).character_device = true;
  // A device gets one byte for each write, so a fault at the 100th write means that 99 bytes were
  // sent. Bytes of 0x1A cause no write and are not in the count.
  host.files.fail(Operation::write, 100, Fault::write_fault, HostCondition::io_error);
  EXPECT_EQ(host.run("GAME.DSK"), 25);
  EXPECT_EQ(host.console.errors,
            "vortalix: GAME.720: device fault (error 25: input/output error); it was sent 99 bytes "
            "(a device is sent no 0x1A bytes)\n");
}

// output_block.cc: a one-byte write that a device takes nothing of is a
// full disk, not a byte sent.
TEST(HoldsLine, ADeviceThatTakesNoByteIsAFullDisk) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image());
  host.files.add_file(RAW);
  host.files.file(RAW).character_device = true;
  // No fault is set here: the write simply takes nothing. No host condition comes with it, so the
  // line has the bare "error 61" without further words.
  host.files.space_left = 0;
  EXPECT_EQ(host.run("GAME.DSK"), 61);
  EXPECT_EQ(host.console.errors,
            "vortalix: GAME.720: disk full (error 61); it was sent 0 bytes (a device is sent no "
            "0x1A bytes)\n");
}

TEST(Hint, FollowsTheFailureWhereTheUserPlainlyWentWrong) {
  // The hint about joined arguments needs more than one argument and a first one that names an
  // existing file or folder; "missing.dsk uno.dsk" gets none. A first argument that begins with a
  // dash gets the hint about options instead. As to the status, "images x.dsk" still fits eight
  // characters, a dot and three, so it is only not found, 53, while "dos.dsk uno.dsk" with its
  // second dot is no DOS name, 64.
  struct HintCase {
    const char* what;
    std::vector<std::string> arguments;
    int exit_status;
    std::string errors;
  } const cases[] = {
      {"two images given, joined into one name",
       {"dos.dsk", "uno.dsk"},
       64,
       "vortalix: dos.dsk uno.dsk: no such file or directory, and not a DOS name (error 64)\n"
       "vortalix: the 2 arguments were joined into one name; vortalix-convert-all converts "
       "several images and folders\n"},
      {"a folder and an image",
       {"images", "x.dsk"},
       53,
       "vortalix: images x.dsk: file not found (error 53)\n"
       "vortalix: the 2 arguments were joined into one name; vortalix-convert-all converts "
       "several images and folders\n"},
      {"a first argument that names nothing either",
       {"missing.dsk", "uno.dsk"},
       64,
       "vortalix: missing.dsk uno.dsk: no such file or directory, and not a DOS name (error 64)\n"},
      {"one argument that names nothing",
       {"missing.dsk"},
       53,
       "vortalix: missing.dsk: file not found (error 53)\n"},
      {"an option",
       {"--help"},
       53,
       "vortalix: --help: file not found (error 53)\n"
       "vortalix: the tool takes no options, only the name of one DSK image (see man vortalix)\n"},
      {"an option before an image",
       {"-o", "out", "dos.dsk"},
       64,
       "vortalix: -o out dos.dsk: no such file or directory, and not a DOS name (error 64)\n"
       "vortalix: the tool takes no options, only the name of one DSK image (see man vortalix)\n"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.add_file("/work/dos.dsk", patterned_dsk_image());
    host.files.add_file("/work/uno.dsk", patterned_dsk_image());
    // Makes the first argument of the folder case name something. The x.dsk beside it is left out,
    // as the hint does not depend on it.
    host.files.add_directory("/work/images");
    EXPECT_EQ(host.run_arguments(c.arguments), c.exit_status);
    EXPECT_EQ(host.console.errors, c.errors);
  }
}

TEST(Hint, NamesWhereTheHostKeepsItsGuide) {
  struct GuideCase {
    std::string guide;
    std::string hint;
  } const cases[] = {
      {"man vortalix", "(see man vortalix)"},
      {"the notes on this page", "(see the notes on this page)"},
  };
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(c.guide);
    FakeHost host;
    // Must be set before the run, which takes the words for its hint from the host.
    host.files.words.manual = c.guide;
    EXPECT_EQ(host.run("--help"), 53);
    EXPECT_EQ(host.console.errors,
              "vortalix: --help: file not found (error 53)\n"
              "vortalix: the tool takes no options, only the name of one DSK image " +
                  c.hint + "\n");
  }
}

// The failure_dispatch.cc rule: the handler takes only a step's failure
// (1 to 255), and only once it is installed; anything else gets the
// fallback report.
void record_handler_use(vortalix::Run& run) { run.console.write_line("handler"); }

TEST(FailureDispatch, TheHandlerTakesNoFailureItCannotReport) {
  // The handler is used only if both conditions hold, so each of the last two cases breaks just
  // one: the first has a reportable number but no handler, the second a handler but a number that
  // is too large.
  struct DispatchCase {
    const char* what;
    FailureHandler handler;
    ErrorNumber number;
    std::string output;
  } const cases[] = {
      {"a step's failure", record_handler_use, error::file_not_found, "handler\r\n"},
      {"before the handler is installed", nullptr, error::file_not_found,
       "\r\nFile not found in line No line number in module VORTALIX at address 0000:0000\r\n"},
      {"a number past 255", record_handler_use, error::file_table_corrupt,
       "\r\nFile table corrupt in line No line number in module VORTALIX at address 0000:0000\r\n"},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    // The run is built by hand instead of through host.run, so that the failure can be set
    // directly. It works on the host's own console, where the output is checked below.
    Platform platform{{}, host.console, host.files, host.tone, host.session, host.memory};
    // The step does nothing and is not started here; the address in the fallback report is
    // therefore 0000:0000.
    vortalix::Run run(platform, [](vortalix::Run&) {});
    run.failure.handler = c.handler;
    run.failure.current = c.number;
    report_failure(run);
    EXPECT_EQ(host.console.output, c.output);
  }
}

}  // namespace
}  // namespace vortalix::testing
