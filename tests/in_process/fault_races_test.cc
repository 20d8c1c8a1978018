// Another program at work on the same files while the tool runs: the DSK
// image removed, locked, made unreadable, shrunk or grown between the
// existence check and the record open or during the copy, and the raw image
// or its directory changed around the output open. Such timing cannot be
// forced on the real binary, so the runs here are in-process against the
// fake host, whose hooks make the change at the exact file operation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "in_process/fake_host.h"
#include "support/case_names.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

const std::string DSK = "/work/GAME.DSK";
const std::string RAW = "/work/GAME.720";

const std::vector<std::byte>& image() {
  static const std::vector<std::byte> bytes = patterned_dsk_image();
  return bytes;
}

std::vector<std::byte> image_prefix(std::size_t length) {
  return {image().begin(), image().begin() + static_cast<std::ptrdiff_t>(length)};
}

std::vector<std::byte> grown_image() {
  std::vector<std::byte> bytes = image();
  bytes.resize(bytes.size() + 100000, std::byte{0xEE});
  return bytes;
}

using Change = std::function<void(FakeFile&)>;

// Makes the change to the DSK image once, when the nth call of the operation
// on it begins (the first open is the existence check, the second the record
// open; read n reads record n).
void change_at(FakeHost& host, Operation operation, int nth, Change change) {
  auto count = std::make_shared<int>(0);
  host.files.fault_for = [&host, operation, nth, count, change](Operation op,
                                                                const std::string& path) {
    if (op == operation && path == DSK && ++*count == nth) change(host.files.file(path));
    return Fault::none;
  };
}

// Every open of the DSK image from the nth on meets the fault.
void fault_from(FakeHost& host, int nth, Fault fault) {
  auto count = std::make_shared<int>(0);
  host.files.fault_for = [nth, count, fault](Operation op, const std::string& path) {
    if (op == Operation::open && path == DSK && ++*count >= nth) return fault;
    return Fault::none;
  };
}

Change resize_to(std::size_t length) {
  return [length](FakeFile& file) { file.data.resize(length); };
}

Change grow() {
  return [](FakeFile& file) { file.data = grown_image(); };
}

const std::string CONVERTED = PROGRESS_BYTES + DONE_BYTES;
const std::string NOT_FOUND_LINE = NOT_FOUND + "\r\n";
const std::string UNDOCUMENTED_LINE = UNDOCUMENTED + "\r\n";

struct RaceCase {
  const char* what;
  std::function<void(FakeHost&)> arrange;
  int exit_status;
  std::string after_banner;
  std::vector<std::byte> dsk_image_after;
  std::optional<std::vector<std::byte>> raw_image;  // none: never created
  std::vector<std::string> dsk_image_opens;         // the access of each open
  std::vector<std::string> created;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.what; }

const std::vector<std::string> CHECKED_THEN_OPENED{"read", "read_write"};
const std::vector<std::string> EVERY_FALL_BACK{"read", "read_write", "write", "read"};

std::vector<RaceCase> race_cases() {
  const std::vector<std::byte> empty;
  return {
      // The record open never creates the DSK image again.
      {"removed before the record open",
       [](FakeHost& h) { h.files.fail(Operation::open, 2, Fault::not_found); },
       53,
       NOT_FOUND_LINE,
       image(),
       std::nullopt,
       CHECKED_THEN_OPENED,
       {}},
      {"its directory removed before the record open",
       [](FakeHost& h) { h.files.fail(Operation::open, 2, Fault::path_not_found); },
       76,
       UNDOCUMENTED_LINE,
       image(),
       std::nullopt,
       CHECKED_THEN_OPENED,
       {}},
      {"locked from the record open on",
       [](FakeHost& h) { fault_from(h, 2, Fault::sharing_violation); },
       70,
       UNDOCUMENTED_LINE,
       image(),
       std::nullopt,
       EVERY_FALL_BACK,
       {}},
      {"made unreadable before the record open",
       [](FakeHost& h) { fault_from(h, 2, Fault::access_denied); },
       75,
       UNDOCUMENTED_LINE,
       image(),
       std::nullopt,
       EVERY_FALL_BACK,
       {}},
      {"made read-only before the record open",
       [](FakeHost& h) {
         h.files.fail(Operation::open, 2, Fault::access_denied);
         h.files.fail(Operation::open, 3, Fault::access_denied);
       },
       0,
       CONVERTED,
       image(),
       disk_of(image()),
       EVERY_FALL_BACK,
       {RAW}},
      // A shorter image reads as if filled up with zero bytes. The size the
      // record open finds is another than a DSK image's: done, with a
      // warning.
      {"shrunk to 100,000 bytes before the record open",
       [](FakeHost& h) { change_at(h, Operation::open, 2, resize_to(100000)); },
       1,
       CONVERTED,
       image_prefix(100000),
       disk_of(image_prefix(100000)),
       CHECKED_THEN_OPENED,
       {RAW}},
      {"emptied before the record open",
       [](FakeHost& h) { change_at(h, Operation::open, 2, resize_to(0)); },
       1,
       CONVERTED,
       empty,
       disk_of(empty),
       CHECKED_THEN_OPENED,
       {RAW}},
      {"grown before the record open",
       [](FakeHost& h) { change_at(h, Operation::open, 2, grow()); },
       1,
       CONVERTED,
       grown_image(),
       disk_of(image()),
       CHECKED_THEN_OPENED,
       {RAW}},
      // Records 1 to 9, offsets below 225,000, were read before the cut.
      {"shrunk to 150,000 bytes as record 10 is read",
       [](FakeHost& h) { change_at(h, Operation::read, 10, resize_to(150000)); },
       0,
       CONVERTED,
       image_prefix(150000),
       disk_of(image_prefix(225000)),
       CHECKED_THEN_OPENED,
       {RAW}},
      {"emptied as the last record is read",
       [](FakeHost& h) { change_at(h, Operation::read, 30, resize_to(0)); },
       0,
       CONVERTED,
       empty,
       disk_of(image_prefix(725000)),
       CHECKED_THEN_OPENED,
       {RAW}},
      // Around the output open, which is the third open in all.
      {"the raw image's directory removed before the output open",
       [](FakeHost& h) { h.files.fail(Operation::open, 3, Fault::path_not_found); },
       76,
       UNDOCUMENTED_LINE,
       image(),
       std::nullopt,
       CHECKED_THEN_OPENED,
       {}},
      // Created, then not found when opened: it stays, empty.
      {"the raw image removed between its creation and its open",
       [](FakeHost& h) { h.files.fail(Operation::open, 4, Fault::not_found); },
       53,
       NOT_FOUND_LINE,
       image(),
       empty,
       CHECKED_THEN_OPENED,
       {RAW}},
      {"the raw image made read-only between its creation and its open",
       [](FakeHost& h) { h.files.fail(Operation::open, 4, Fault::access_denied); },
       75,
       UNDOCUMENTED_LINE,
       image(),
       empty,
       CHECKED_THEN_OPENED,
       {RAW}},
      {"the raw image locked between its creation and its open",
       [](FakeHost& h) { h.files.fail(Operation::open, 4, Fault::sharing_violation); },
       70,
       UNDOCUMENTED_LINE,
       image(),
       empty,
       CHECKED_THEN_OPENED,
       {RAW}},
      // Another run created it meanwhile and holds it: the file is its.
      {"another run takes the raw image between its creation and its open",
       [](FakeHost& h) {
         h.files.fault_for = [&h](Operation op, const std::string& path) {
           if (op == Operation::create && path == RAW) h.files.locked_elsewhere.insert(RAW);
           return Fault::none;
         };
       },
       70,
       UNDOCUMENTED_LINE,
       image(),
       empty,
       CHECKED_THEN_OPENED,
       {RAW}},
  };
}

class Race : public ::testing::TestWithParam<RaceCase> {};

TEST_P(Race, EndsAsTheFileSystemThenStands) {
  const RaceCase& c = GetParam();
  FakeHost host;
  host.files.add_file(DSK, image());
  c.arrange(host);

  EXPECT_EQ(host.run("GAME.DSK"), c.exit_status);

  EXPECT_EQ(host.console.output, BANNER_BYTES + c.after_banner);
  EXPECT_TRUE(host.files.file(DSK).data == c.dsk_image_after) << "the DSK image was changed";
  if (c.raw_image) {
    ASSERT_TRUE(host.files.exists(RAW));
    const std::vector<std::byte>& raw_image = host.files.file(RAW).data;
    EXPECT_EQ(raw_image.size(), c.raw_image->size());
    EXPECT_TRUE(raw_image == *c.raw_image) << "not the expected raw image";
  } else {
    EXPECT_FALSE(host.files.exists(RAW));
  }

  std::vector<std::string> opens;
  std::vector<std::string> created;
  for (const std::string& event : host.log) {
    if (event.starts_with("open " + DSK + " ")) opens.push_back(event.substr(6 + DSK.size()));
    if (event.starts_with("create ")) created.push_back(event.substr(7));
  }
  EXPECT_EQ(opens, c.dsk_image_opens);
  EXPECT_EQ(created, c.created);
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.session.off);
  EXPECT_FALSE(host.tone.sounding);
  EXPECT_EQ(host.console.keys_waited_for, 0);
}

INSTANTIATE_TEST_SUITE_P(OtherProgram, Race, ::testing::ValuesIn(race_cases()), ByWhat());

}  // namespace
}  // namespace vortalix::testing
