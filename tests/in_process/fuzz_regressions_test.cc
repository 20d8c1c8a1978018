// Inputs that the fuzz targets (fuzz/) once flagged, kept as tests.
#include <gtest/gtest.h>

#include <string>

#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

// The same input in-process: the fake host's create is exclusive too, so
// OLD.720 keeps its bytes while the run reports 53.
TEST(FuzzRegression, RawImageBackBeforeItsCreationKeepsItsBytes) {
  FakeHost host;
  host.files.add_file("/work/OLD.DSK", patterned_dsk_image(100));
  host.files.add_file("/work/OLD.720", bytes_of("an older raw image"));
  // Open 3 is the output open, open 4 the open after the creation.
  host.files.fail(Operation::open, 3, Fault::not_found);
  host.files.fail(Operation::open, 4, Fault::not_found);
  EXPECT_EQ(host.run("OLD.DSK"), 53);
  EXPECT_EQ(host.console.output, BANNER_BYTES + "Fichero no encontrado\r\n");
  EXPECT_EQ(host.files.file("/work/OLD.720").data, bytes_of("an older raw image"));
  EXPECT_EQ(host.files.file("/work/OLD.DSK").data, patterned_dsk_image(100));
}

}  // namespace
}  // namespace vortalix::testing
