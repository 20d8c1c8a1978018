// Names and console text as this host's API takes them.
#include "platform/windows/text.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace vortalix {
namespace {

// An empty name converts to an empty string, which is not the same as no value: that is kept for
// bytes that are not whole UTF-8 characters, whether cut at the end, starting with a continuation
// byte or holding FF.
TEST(WindowsText, Utf8NamesBecomeUtf16OrNothing) {
  struct Case {
    std::string utf8;
    std::optional<std::wstring> utf16;
  } const cases[] = {
      {"", std::wstring{}},
      {"GAME.DSK", std::wstring{L"GAME.DSK"}},
      {"JUEGO\xC3\xB3.DSK", std::wstring{L"JUEGO\u00F3.DSK"}},
      {"\xF0\x9F\x92\xBE", std::wstring{L"\xD83D\xDCBE"}},  // outside the BMP
      // A name cut inside a character by the 8.3 rules has no UTF-16 form.
      {"JUEGO\xC3", std::nullopt},
      {"AB\xE2\x82", std::nullopt},
      {"\x80GAME", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_of_utf8(c.utf8), c.utf16) << c.utf8;
}

// Unlike the other direction, this one gives a string even for bad input: the lone surrogate
// becomes U+FFFD, the bytes EF BF BD.
TEST(WindowsText, Utf16BecomesUtf8) {
  EXPECT_EQ(utf8_of_utf16(L"C:\\JUEGOS\\M\u00D3NKEY~1.DSK"), "C:\\JUEGOS\\M\xC3\x93NKEY~1.DSK");
  EXPECT_EQ(utf8_of_utf16(L"\xD83D\xDCBE"), "\xF0\x9F\x92\xBE");
  // An unpaired surrogate, which a Windows name may hold.
  EXPECT_EQ(utf8_of_utf16(std::wstring(1, wchar_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(WindowsText, CodePage437BytesBecomeOneUtf16UnitEach) {
  struct Case {
    unsigned char byte;
    wchar_t unit;
  } const cases[] = {
      {0x0D, 0x000D}, {0x0A, 0x000A}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
      {0x80, 0x00C7}, {0x81, 0x00FC}, {0x9B, 0x00A2}, {0x9E, 0x20A7}, {0xA2, 0x00F3},
      {0xA4, 0x00F1}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF},
      {0xE3, 0x03C0}, {0xF8, 0x00B0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    // Room for a single unit, so a byte that needed two could not pass.
    std::array<wchar_t, 1> out{};
    // Where char is signed, bytes from 0x80 up are negative here, so these cases also cover that
    // range.
    const std::string text(1, static_cast<char>(c.byte));
    ASSERT_EQ(cp437_to_utf16(text, out), 1u);
    EXPECT_EQ(out[0], c.unit) << std::hex << unsigned{c.byte};
  }
}

// The result counts the units written, 3, not the text's 10 characters, and no terminator takes up
// room in the buffer.
TEST(WindowsText, CodePage437FillsNoMoreThanTheBuffer) {
  std::array<wchar_t, 3> out{};
  EXPECT_EQ(cp437_to_utf16("Conversi\xA2n", out), 3u);
  EXPECT_EQ(std::wstring(out.begin(), out.end()), L"Con");
  EXPECT_EQ(cp437_to_utf16("", out), 0u);
}

}  // namespace
}  // namespace vortalix
