// How the code page 437 bytes of the tool's texts are shown on a terminal:
// each byte becomes the same character in the terminal's character set, a
// letter without its accent where that set has no such character. The table
// is made once; showing a text then only looks bytes up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vortalix {

class TerminalCharset {
 public:
  // Every byte as it is.
  TerminalCharset();
  static TerminalCharset utf8();
  // Plain ASCII: a letter without its accent, "?" where there is none.
  static TerminalCharset plain_letters();
  // From the tool's own table, for a build that loads nothing of the C
  // library's: UTF-8, a set that has "o" with acute as 0xF3 (the one such
  // letter of the tool's texts), plain letters for any other.
  static TerminalCharset own_table(std::string_view codeset);
#if !VORTALIX_OWN_CHARSET_TABLE
  // Through the C library's conversion into the named character set (as
  // nl_langinfo(CODESET) names it); plain ASCII letters when the C library
  // does not know the set.
  static TerminalCharset converted_to(const char* codeset);
#endif

  std::string_view shown_as(std::uint8_t byte) const {
    const Glyph& glyph = glyphs_[byte];
    return {glyph.bytes.data(), glyph.length};
  }

  // The longest a byte can become.
  static constexpr std::size_t LONGEST = 4;

 private:
  struct Glyph {
    std::array<char, LONGEST> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Glyph, 256> glyphs_;
};

// The locale name that decides the character set: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as the C library takes them;
// empty when none is.
std::string_view deciding_locale_name(const char* lc_all, const char* lc_ctype, const char* lang);

// The codeset part of a locale's name: "ISO-8859-1" of "es_ES.ISO-8859-1@euro";
// empty for a name without one ("C", "es_ES").
std::string_view codeset_of_locale_name(std::string_view name);

// A name such as "de_DE.UTF-8" or "C.utf8": UTF-8, whether or not the
// locale is installed.
bool locale_name_says_utf8(std::string_view name);

// ISO-8859-1, -2, -3, -9, -10, -13, -14, -15 and -16, Windows-1250 and
// Windows-1252, however spelt.
bool codeset_has_o_acute_at_f3(std::string_view codeset);

}  // namespace vortalix
