// A stop signal at each moment of a run: while an open or the existence
// check is under way, before the raw image is created, during the record
// reads, and while the run already ends for a failure. The fake host's
// session is told of the signal from inside the operation it interrupts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

constexpr int SIGTERM_NUMBER = 15;

const std::string DSK = "/work/GAME.DSK";
const std::string RAW = "/work/GAME.720";

// Where the signal comes: the nth call (from 1) of an operation on a file.
struct Moment {
  Operation operation;
  std::string_view path;  // one of the run's files, which outlive the moment
  int nth = 1;
};

void stop_at(FakeHost& host, const Moment& moment) {
  host.stop_at(moment.operation, std::string(moment.path), moment.nth, SIGTERM_NUMBER);
}

const std::vector<std::byte> OLD_RAW_IMAGE = bytes_of("an old raw image");

TEST(Stop, AtEachMomentOfTheRun) {
  struct Case {
    const char* name;
    Moment moment;
    bool raw_image_before;  // an old raw image is there when the run starts
    // What is under the raw image's name afterwards; none: no file.
    std::optional<std::size_t> raw_image_size;
    bool raw_image_is_the_old_one;
    int creates;  // calls of create
  } const cases[] = {
      {"the existence check", {Operation::open, DSK, 1}, true, OLD_RAW_IMAGE.size(), true, 0},
      {"the existence check, no raw image yet", {Operation::open, DSK, 1}, false, {}, false, 0},
      {"the existence check's close",
       {Operation::close, DSK, 1},
       true,
       OLD_RAW_IMAGE.size(),
       true,
       0},
      {"the record open", {Operation::open, DSK, 2}, true, OLD_RAW_IMAGE.size(), true, 0},
      {"the output open of an existing raw image",
       {Operation::open, RAW, 1},
       true,
       OLD_RAW_IMAGE.size(),
       true,
       0},
      // The open finds no file; the run ends before creating one.
      {"the output open of a missing raw image", {Operation::open, RAW, 1}, false, {}, false, 0},
      // Created by then: the file is left as the create made it, empty and
      // never written.
      {"the raw image's create", {Operation::create, RAW, 1}, false, 0u, false, 1},
      // The raw image is open, but nothing has been read for it yet: it is
      // cut only when its first block goes out, so it keeps what it held.
      {"the first record read", {Operation::read, DSK, 1}, true, OLD_RAW_IMAGE.size(), true, 0},
      {"the fifth record read", {Operation::read, DSK, 5}, true, 24999u + 3 * 25000u, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    const auto image = patterned_dsk_image();
    host.files.add_file(DSK, image);
    if (c.raw_image_before) host.files.add_file(RAW, OLD_RAW_IMAGE);
    stop_at(host, c.moment);

    EXPECT_EQ(host.run("GAME.DSK"), 128 + SIGTERM_NUMBER);
    EXPECT_EQ(host.files.exists(RAW), c.raw_image_size.has_value());
    if (c.raw_image_size && host.files.exists(RAW)) {
      const auto& raw = host.files.file(RAW).data;
      EXPECT_EQ(raw.size(), *c.raw_image_size);
      if (c.raw_image_is_the_old_one) {
        EXPECT_EQ(raw, OLD_RAW_IMAGE);
      } else {
        const auto disk = disk_of(image);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), disk.begin()));
      }
    }
    EXPECT_EQ(host.files.calls(Operation::create), c.creates);
    EXPECT_EQ(host.files.file(DSK).data, image);
    EXPECT_EQ(host.files.open_handles(), 0);
    EXPECT_TRUE(host.tone.played.empty());
    EXPECT_FALSE(host.session.off);
  }
}

// A stop after the record open and before the output open: here while a
// DSK image that is a character device is switched to raw mode.
TEST(Stop, BeforeTheOutputOpenTheRawImageIsNeitherOpenedNorCreated) {
  for (bool raw_image_before : {true, false}) {
    SCOPED_TRACE(raw_image_before ? "an old raw image" : "no raw image");
    FakeHost host;
    host.files.add_file(DSK, patterned_dsk_image());
    host.files.file(DSK).character_device = true;
    if (raw_image_before) host.files.add_file(RAW, OLD_RAW_IMAGE);
    stop_at(host, {Operation::set_raw_mode, DSK, 2});
    EXPECT_EQ(host.run("GAME.DSK"), 128 + SIGTERM_NUMBER);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "open " + RAW + " write"), 0);
    EXPECT_EQ(host.files.calls(Operation::create), 0);
    EXPECT_EQ(host.files.exists(RAW), raw_image_before);
    if (raw_image_before) {
      EXPECT_EQ(host.files.file(RAW).data, OLD_RAW_IMAGE);
    }
    EXPECT_EQ(host.files.open_handles(), 0);
  }
}

// A serial port's open that the stop interrupted: the port is closed again
// before it is switched to raw mode or reaches the run's files.
TEST(Stop, DuringASerialPortsOpenThePortIsClosed) {
  FakeHost host;
  host.files.serial_ports = {"/dev/ttyS0"};
  stop_at(host, {Operation::serial_port, "/dev/ttyS0", 1});
  EXPECT_EQ(host.run("COM1:"), 128 + SIGTERM_NUMBER);
  EXPECT_EQ(host.files.calls(Operation::set_raw_mode), 0);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "close /dev/ttyS0"), 1);
  EXPECT_EQ(host.files.open_handles(), 0);
}

// Nothing is written to the raw image after a stop that came during its
// open: not even the cut of an empty block.
TEST(Stop, DuringTheOutputOpenNothingIsWrittenToTheRawImage) {
  FakeHost host;
  host.files.add_file(DSK, patterned_dsk_image());
  host.files.add_file(RAW, OLD_RAW_IMAGE);
  stop_at(host, {Operation::open, RAW, 1});
  EXPECT_EQ(host.run("GAME.DSK"), 128 + SIGTERM_NUMBER);
  EXPECT_EQ(host.files.calls(Operation::write), 0);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "close " + RAW), 1);
}

// On the screen, the end of a stopped run moves to a line of its own, so
// that the shell's prompt does not land on the progress row; redirected
// output gets no such line end.
TEST(Stop, OnTheScreenTheRunEndsOnAFreshLine) {
  struct Case {
    const char* name;
    bool terminal;
    Moment moment;
    std::string output;
  } const cases[] = {
      {"during the conversion, on the screen",
       true,
       {Operation::read, DSK, 5},
       BANNER_BYTES + "\r 6 %\r 10 %\r 13 %\r\n"},
      {"during the conversion, redirected",
       false,
       {Operation::read, DSK, 5},
       BANNER_BYTES + " 6 % 10 % 13 %"},
      // The banner ends its line already.
      {"before the conversion, on the screen", true, {Operation::open, DSK, 1}, BANNER_BYTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.console.terminal = c.terminal;
    host.files.add_file(DSK, patterned_dsk_image());
    stop_at(host, c.moment);
    EXPECT_EQ(host.run("GAME.DSK"), 128 + SIGTERM_NUMBER);
    EXPECT_EQ(host.console.output, c.output);
  }
}

// A stop that comes while the run already ends for a failure ends the key
// prompt's wait; the exit status stays the failure's number. Here a read
// fails (57, the handler's message), then the raw image's close fails at
// the end of the run (the fallback report and its key prompt) and the stop
// comes with it.
TEST(Stop, WhileTheRunEndsForAFailureTheStatusStaysTheFailures) {
  FakeHost host;
  host.console.terminal = true;
  host.console.input_terminal = true;
  host.console.key_wait_ends_with = Fault::stop_requested;
  host.files.add_file(DSK, patterned_dsk_image());
  host.files.fail(Operation::read, 2, Fault::device_condition);
  host.files.fault_for = [&host](Operation operation, const std::string& path) {
    if (operation != Operation::close || path != RAW) return Fault::none;
    host.session.stop = SIGTERM_NUMBER;
    return Fault::write_fault;
  };
  EXPECT_EQ(host.run("GAME.DSK"), 57);
  EXPECT_EQ(host.console.keys_waited_for, 1);
  // The fallback report and the key prompt end their lines themselves.
  const std::string& output = host.console.output;
  EXPECT_TRUE(output.ends_with("Hit any key to return to system\r\n")) << output;
  EXPECT_EQ(host.files.open_handles(), 0);
}

// A stop that comes after the last record was read, while the completion
// lines are written, still ends the run as a stop: the tool's texts were
// not all out.
TEST(Stop, AfterTheLastReadTheRunStillEndsAsStopped) {
  FakeHost host;
  const auto image = patterned_dsk_image();
  host.files.add_file(DSK, image);
  // The raw image's close is the last the conversion does before its
  // completion lines.
  host.files.fault_for = [&host](Operation operation, const std::string& path) {
    if (operation == Operation::close && path == RAW) host.session.stop = SIGTERM_NUMBER;
    return Fault::none;
  };
  EXPECT_EQ(host.run("GAME.DSK"), 128 + SIGTERM_NUMBER);
  EXPECT_EQ(host.files.file(RAW).data, disk_of(image));
}

}  // namespace
}  // namespace vortalix::testing
