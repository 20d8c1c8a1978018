// The way every run ends: the failure told once, the end of the run, the
// exit status, for the paths that the fault matrix does not walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "in_process/fake_host.h"
#include "run/open_files.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

std::size_t position(const EventLog& log, const std::string& event) {
  return static_cast<std::size_t>(std::find(log.begin(), log.end(), event) - log.begin());
}

TEST(RunEnd, AfterAFullDiskTheRawImageIsClosedBeforeTheToneAndTheMessage) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.space_left = 512 * 10 + 100;
  ASSERT_EQ(host.run("GAME.DSK"), 61);
  const EventLog& log = host.log;
  const std::size_t closed = position(log, "close /work/GAME.720");
  ASSERT_LT(closed, log.size());
  EXPECT_LT(closed, position(log, "tone play"));
  EXPECT_LT(closed, position(log, "console " + DISK_FULL));
}

TEST(RunEnd, AClosedRawImageAddsNoFallbackReportAfterAFullDisk) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.space_left = 512 * 10 + 100;
  // Were the raw image closed a second time, this would report.
  host.files.fault_for = [](Operation operation, const std::string& path) {
    return operation == Operation::close && path == "/work/GAME.720" ? Fault::write_fault
                                                                     : Fault::none;
  };
  EXPECT_EQ(host.run("GAME.DSK"), 61);
  EXPECT_EQ(host.console.output, failure_output(DISK_FULL));
  EXPECT_EQ(host.console.keys_waited_for, 0);
}

TEST(RunEnd, TheToolsOwnStringsRunningOutGive14) {
  FakeHost host;
  host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
  host.files.strings_run_out = true;
  EXPECT_EQ(host.run("GAME.DSK"), 14);
  EXPECT_EQ(host.console.output, failure_output(NO_MEMORY));
  EXPECT_EQ(host.files.open_handles(), 0);
  // The handler is the run's only: none is left behind.
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

// A handle whose identity cannot be told could be the DSK image: the check
// fails, with the host's words, and nothing is written.
TEST(RunEnd, AnIdentityThatCannotBeToldFailsTheOutputOpen) {
  FakeHost host;
  const auto image = patterned_dsk_image();
  host.files.add_file("/work/GAME.DSK", image);
  host.files.identity_fails = true;
  EXPECT_EQ(host.run("GAME.DSK"), 57);
  EXPECT_EQ(host.console.errors,
            "vortalix: GAME.720: device I/O error (error 57: input/output error)\n");
  EXPECT_EQ(host.files.file("/work/GAME.DSK").data, image);
  EXPECT_TRUE(host.files.file("/work/GAME.720").data.empty());
  EXPECT_EQ(host.files.open_handles(), 0);
}

TEST(RunEnd, AKeyboardNamedAsTheImageIsRefusedAtTheRecordOpen) {
  FakeHost host;
  host.files.add_file("/work/TTY", {});
  host.files.file("/work/TTY").character_device = true;
  host.files.file("/work/TTY").keyboard = true;
  EXPECT_EQ(host.run("TTY"), 54);
  EXPECT_EQ(host.console.output, failure_output(FILE_ERROR));
  // Checked for, as "KYBD:" is, but never switched to raw mode.
  EXPECT_EQ(host.files.calls(Operation::set_raw_mode), 0);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "open /work/TTY read"), 1);
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.files.exists("/work/TTY.720"));
}

TEST(RunEnd, AStopSignalEndsTheRunWithoutAMessageAndKeepsWhatWasRead) {
  FakeHost host;
  const auto image = patterned_dsk_image();
  host.files.add_file("/work/GAME.DSK", image);
  // The stop comes with the fifth record, which was read all the same.
  host.stop_at(Operation::read, "/work/GAME.DSK", 5, 15);
  EXPECT_EQ(host.run("GAME.DSK"), 128 + 15);
  EXPECT_EQ(host.console.output,
            BANNER_BYTES + PROGRESS_BYTES.substr(0, PROGRESS_BYTES.find(" 16")));
  // Pieces 1 to 4, written out from the block at the end of the run.
  const auto& raw = host.files.file("/work/GAME.720").data;
  const auto disk = disk_of(image);
  ASSERT_EQ(raw.size(), 24999u + 3 * 25000u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), disk.begin()));
  EXPECT_TRUE(host.tone.played.empty());
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.session.off);
}

// A console made for the tool alone (a window that closes when it ends)
// asks for a key at the end of the run, once: after a fallback report,
// which asked already, not again; and not when a stop (the window's
// closing) ends the run.
TEST(RunEnd, AConsoleThatClosesWithTheToolAsksForAKeyOnce) {
  const std::string prompt = "\r\nHit any key to return to system\r\n";
  struct Case {
    const char* name;
    bool own_window;
    bool input_terminal;
    // A read fails (57), then the raw image's close at the end of the run:
    // the fallback report.
    bool fallback;
    int stop;  // the signal that comes with the fifth record read
    int keys;
  } const cases[] = {
      {"a console of its own", true, true, false, 0, 1},
      {"a shared console", false, true, false, 0, 0},
      {"input redirected", true, false, false, 0, 0},
      {"after a fallback report", true, true, true, 0, 1},
      {"a fallback report on a shared console", false, true, true, 0, 1},
      {"the console closing", true, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.console.terminal = true;
    host.console.input_terminal = c.input_terminal;
    host.console.own_window = c.own_window;
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    if (c.fallback) host.files.fail(Operation::read, 2, Fault::device_condition);
    int reads = 0;
    host.files.fault_for = [&](Operation operation, const std::string& path) {
      if (c.fallback && operation == Operation::close && path == "/work/GAME.720")
        return Fault::write_fault;
      if (c.stop == 0 || operation != Operation::read || ++reads != 5) return Fault::none;
      host.session.stop = c.stop;
      return Fault::stop_requested;
    };
    const int status = host.run("GAME.DSK");
    EXPECT_EQ(status, c.stop != 0 ? 128 + c.stop : c.fallback ? 57 : 0);
    EXPECT_EQ(host.console.keys_waited_for, c.keys);
    const std::string& output = host.console.output;
    EXPECT_EQ(output.ends_with(prompt), c.keys == 1) << output;
    // The key is asked for once the files are closed, and before the
    // session is given back.
    if (c.keys == 1) {
      EXPECT_LT(position(host.log, "close /work/GAME.720"), position(host.log, "key"));
      EXPECT_LT(position(host.log, "key"), position(host.log, "break restore"));
    }
  }
}

// A hang-up (a closed console window on Windows) ends the run as SIGTERM
// does: the records read are written out, the files closed, no report.
TEST(RunEnd, AHangUpEndsWith129AndTheRecordsReadWrittenOut) {
  FakeHost host;
  const auto image = patterned_dsk_image();
  host.files.add_file("/work/GAME.DSK", image);
  host.stop_at(Operation::read, "/work/GAME.DSK", 5, 1);
  EXPECT_EQ(host.run("GAME.DSK"), 129);
  EXPECT_EQ(host.console.output,
            BANNER_BYTES + PROGRESS_BYTES.substr(0, PROGRESS_BYTES.find(" 16")));
  EXPECT_EQ(host.files.file("/work/GAME.720").data.size(), 99999u);
  EXPECT_EQ(host.files.open_handles(), 0);
}

// The same normalised name is refused before the file system is asked for
// the output, also for a DSK image that may only be read.
TEST(RunEnd, AnOutputNamedAsTheInputIsNeverOpened) {
  for (bool read_only : {false, true}) {
    FakeHost host;
    host.files.add_file("/work/X.720", patterned_dsk_image());
    host.files.file("/work/X.720").read_only = read_only;
    EXPECT_EQ(host.run("x.720"), 55) << read_only;
    // A write-only open comes only as the read-only image's fall-back, to
    // the file as it is spelt.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "open /work/X.720 write"),
              read_only ? 1 : 0);
    EXPECT_EQ(host.files.calls(Operation::create), 0);
    EXPECT_EQ(host.files.file("/work/X.720").data, patterned_dsk_image());
  }
}

// fuzz_whole_run, input 75 00 18 ff 00 "OLD.DSK", typed in lower case: the
// raw image OLD.720 is there, but the output open is told "not found" and so
// is the open after the creation. The creation asks for the file as it is
// spelt on the disk, which keeps it as it was; no "old.720" is made beside it.
TEST(RunEnd, AnOutputThereByNowInAnotherCaseKeepsItsBytes) {
  FakeHost host;
  host.files.add_file("/work/OLD.DSK", patterned_dsk_image());
  host.files.add_file("/work/OLD.720", bytes_of("an older raw image"));
  host.files.fail(Operation::open, 3, Fault::not_found);
  host.files.fail(Operation::open, 4, Fault::not_found);
  EXPECT_EQ(host.run("old.dsk"), 53);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "create /work/OLD.720"), 1);
  EXPECT_EQ(host.files.file("/work/OLD.720").data, bytes_of("an older raw image"));
  EXPECT_FALSE(host.files.exists("/work/old.720"));
}

TEST(OpenFiles, ARoleThatIsHeldAlreadyIsRefusedNotReplaced) {
  OpenFiles files;
  OpenFile first;
  first.role = FileRole::raw_image;
  first.handle = 7;
  ASSERT_NE(files.add(std::move(first)), nullptr);
  OpenFile second;
  second.role = FileRole::raw_image;
  second.handle = 8;
  EXPECT_EQ(files.add(std::move(second)), nullptr);
  ASSERT_NE(files.find(FileRole::raw_image), nullptr);
  EXPECT_EQ(files.find(FileRole::raw_image)->handle, 7);
}

}  // namespace
}  // namespace vortalix::testing
