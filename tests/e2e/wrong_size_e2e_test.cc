// A conversion that completes without the whole disk of the image named,
// or without all that was typed, exits with 1 (done, with a warning): the
// files and standard output are those of any conversion, the line on
// standard error says why. A right-size image from a tail read whole is
// silent, with 0.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/file_checks.h"
#include "e2e/tool_host.h"
#include "e2e/tool_runner.h"
#include "support/expected_output.h"

namespace vortalix::e2e {
namespace {

using vortalix::testing::CONVERSION_BYTES;
using namespace std::string_view_literals;

// A zip archive renamed .dsk: one stored file, GAME.DSK, holding "not a
// disk\n".
constexpr std::string_view ZIP_FILE =
    "\x50\x4B\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x21\x14\xB8\x05\x6A\x2D\x0B\x00\x00\x00"
    "\x0B\x00\x00\x00\x08\x00\x00\x00\x47\x41\x4D\x45\x2E\x44\x53\x4B\x6E\x6F\x74\x20\x61\x20"
    "\x64\x69\x73\x6B\x0A\x50\x4B\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x00\x00\x21\x14\xB8"
    "\x05\x6A\x2D\x0B\x00\x00\x00\x0B\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x80\x01\x00\x00\x00\x00\x47\x41\x4D\x45\x2E\x44\x53\x4B\x50\x4B\x05\x06\x00\x00\x00"
    "\x00\x01\x00\x01\x00\x36\x00\x00\x00\x31\x00\x00\x00\x00\x00"sv;

struct SizeCase {
  const char* what;
  std::string image;
  std::string line;  // on standard error, without its line end; empty for none
};

std::vector<SizeCase> size_cases() {
  return {
      {"a DSK image", patterned_dsk_image(), ""},
      {"an empty file", "",
       "vortalix: GAME.DSK is 0 bytes long, not the 737,281 of a DSK image: the raw image ends in "
       "737,280 zero bytes"},
      {"one byte", patterned_dsk_image(1),
       "vortalix: GAME.DSK is 1 bytes long, not the 737,281 of a DSK image: the raw image ends in "
       "737,280 zero bytes"},
      {"two bytes", patterned_dsk_image(2),
       "vortalix: GAME.DSK is 2 bytes long, not the 737,281 of a DSK image: the raw image ends in "
       "737,279 zero bytes"},
      {"a download cut short", patterned_dsk_image(500000),
       "vortalix: GAME.DSK is 500,000 bytes long, not the 737,281 of a DSK image: the raw image "
       "ends in 237,281 zero bytes"},
      {"a raw image named .dsk", patterned_dsk_image(737280),
       "vortalix: GAME.DSK is 737,280 bytes long, the size of a raw image, not of a DSK image: the "
       "result lacks its first byte"},
      {"one byte too many", patterned_dsk_image(737282),
       "vortalix: GAME.DSK is 737,282 bytes long, not the 737,281 of a DSK image: the raw image "
       "holds only its bytes 2 to 737,281"},
      {"800,000 bytes", patterned_dsk_image(800000),
       "vortalix: GAME.DSK is 800,000 bytes long, not the 737,281 of a DSK image: the raw image "
       "holds only its bytes 2 to 737,281"},
      {"a 1.44 MB image and one byte", patterned_dsk_image(1474561),
       "vortalix: GAME.DSK is 1,474,561 bytes long, not the 737,281 of a DSK image: the raw image "
       "holds only its bytes 2 to 737,281"},
      {"a zip file", std::string(ZIP_FILE),
       "vortalix: GAME.DSK is 125 bytes long, not the 737,281 of a DSK image: the raw image ends "
       "in 737,156 zero bytes"},
  };
}

TEST(WrongSize, ConvertsWithAWarning) {
  for (const SizeCase& c : size_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "GAME.DSK", c.image);
    const ToolResult result = run_tool_in(dir.path(), {"GAME.DSK"});
    EXPECT_EQ(result.exit_status, c.line.empty() ? 0 : 1);
    EXPECT_TRUE(result.output == CONVERSION_BYTES) << "standard output is not a conversion's";
    EXPECT_EQ(result.errors, c.line.empty() ? "" : error_line_here(c.line));
    const std::string raw = read_file(dir / "GAME.720");
    ASSERT_EQ(raw.size(), 737280u);
    // Bytes 2 to 737,281 of the file, a short one padded with zero bytes.
    EXPECT_TRUE(same_bytes(raw, disk_of(c.image)));
    if (c.image.size() <= 1) {
      EXPECT_TRUE(same_bytes(raw, std::string(737280, '\0')));
    }
    EXPECT_TRUE(same_bytes(read_file(dir / "GAME.DSK"), c.image)) << "the DSK image changed";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"GAME.720", "GAME.DSK"}));
  }
}

const std::string NOT_READ =
    " not read: the tool takes one name, the DSK image, and a DOS name ends three characters "
    "after its dot";

std::string convert_all_here() {
  return tool_host() == ToolHost::windows ? "vortalix-convert-all.exe" : "vortalix-convert-all";
}

// Words after the name: the name rules read the name alone, and the line
// says what they left out. The raw image is the one of the name.
TEST(DroppedText, ConvertsWithAWarning) {
  struct DroppedCase {
    std::vector<std::string> typed;
    std::string line;  // without its line end; empty for none
  } const cases[] = {
      {{"Dune.dsk"}, ""},
      {{"Dune.dsk", ""}, ""},
      {{"Dune.dsk", "extra"}, "vortalix: \"extra\" was" + NOT_READ},
      {{"Dune.dskx"}, "vortalix: \"x\" was" + NOT_READ},
      {{"Dune.dsk", "out"}, "vortalix: \"out\" was" + NOT_READ},
      {{"Dune.dsk", "-o", "out"},
       "vortalix: \"-o out\" was" + NOT_READ + "; " + convert_all_here() +
           " -o DIR writes the raw images into DIR"},
  };
  const std::string image = patterned_dsk_image();
  for (const DroppedCase& c : cases) {
    SCOPED_TRACE(c.typed.back());
    TempDir dir;
    write_file(dir / "Dune.dsk", image);
    std::filesystem::create_directory(dir / "out");
    const ToolResult result = run_tool_in(dir.path(), c.typed);
    EXPECT_EQ(result.exit_status, c.line.empty() ? 0 : 1);
    EXPECT_TRUE(result.output == CONVERSION_BYTES) << "standard output is not a conversion's";
    EXPECT_EQ(result.errors, c.line.empty() ? "" : error_line_here(c.line));
    EXPECT_TRUE(same_bytes(read_file(dir / "Dune.720"), disk_of(image)));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Dune.720", "Dune.dsk", "out"}));
  }
}

}  // namespace
}  // namespace vortalix::e2e
