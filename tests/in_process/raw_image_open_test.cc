// The raw image's open on its own: which of its refusals fired is kept in
// the run's summary, for the line on standard error to word.
#include "convert/raw_image_open.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert/file_open.h"
#include "in_process/fake_host.h"
#include "run/run.h"

namespace vortalix::testing {
namespace {

const std::string DSK = "/work/GAME.DSK";
const std::string RAW = "/work/GAME.720";

TEST(RawImageOpen, KeepsWhichRefusalFired) {
  struct Case {
    const char* what;
    std::function<void(FakeHost&)> arrange;
    std::string raw_name;  // the output name handed to the open
    RawImageRefusal refusal;
    ErrorNumber number;  // none: opened
  } const cases[] = {
      {"a raw image of its own", [](FakeHost&) {}, "GAME.720", RawImageRefusal::none, error::none},
      {"an older raw image", [](FakeHost& h) { h.files.add_file(RAW, bytes_of("older")); },
       "GAME.720", RawImageRefusal::none, error::none},
      {"the DSK image's own name", [](FakeHost&) {}, "game.dsk", RawImageRefusal::same_name,
       error::file_already_open},
      {"a link to the DSK image", [](FakeHost& h) { h.files.add_link(RAW, DSK); }, "GAME.720",
       RawImageRefusal::same_file, error::file_already_open},
      {"a copy of the DSK image", [](FakeHost& h) { h.files.add_file(RAW, patterned_dsk_image()); },
       "GAME.720", RawImageRefusal::same_bytes, error::file_already_open},
      {"another run's raw image",
       [](FakeHost& h) {
         h.files.add_file(RAW, bytes_of("another run's"));
         h.files.locked_elsewhere.insert(RAW);
       },
       "GAME.720", RawImageRefusal::locked, error::permission_denied},
      // An identity that cannot be read is a failure of the check, not a
      // refusal of a file that is the DSK image.
      {"an identity that cannot be read",
       [](FakeHost& h) { h.files.fail(Operation::identity, 1, Fault::device_condition); },
       "GAME.720", RawImageRefusal::none, error::device_io_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files.add_file(DSK, patterned_dsk_image());
    c.arrange(host);
    Platform platform{{}, host.console, host.files, host.tone, host.session, host.memory};
    vortalix::Run run(platform, [](vortalix::Run&) {});
    open_file(run, FileRole::dsk_image, "GAME.DSK");
    bool ended = false;
    try {
      open_raw_image(run, {c.raw_name, {}});
    } catch (const FakeRunEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.number != error::none);
    EXPECT_EQ(run.failure.first, c.number);
    EXPECT_EQ(run.summary.raw_image_refusal, c.refusal);
    // Nothing of the raw image is written or cut by its open.
    for (const std::string& event : host.log) EXPECT_FALSE(event.starts_with("write ")) << event;
    if (!ended) {
      EXPECT_NE(run.files.find(FileRole::raw_image), nullptr);
      EXPECT_TRUE(host.files.locked(RAW));
    }
  }
}

}  // namespace
}  // namespace vortalix::testing
