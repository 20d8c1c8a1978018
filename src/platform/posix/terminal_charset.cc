/*
 * Builds a 256-entry table giving the terminal bytes for each code page 437 byte, and reads from
 * locale names whether the terminal takes UTF-8. Both factories start from the constructor's
 * identity table and replace only the upper half, so ASCII passes through unchanged. UTF-8 is also
 * the intermediate form handed to iconv for other character sets.
 */
#include "platform/posix/terminal_charset.h"

#include <iconv.h>

#include <cstddef>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace vortalix {

namespace {

// Writes one to three bytes and no terminator, so out needs room for three. U+00E9 becomes C3 A9,
// U+2588 becomes E2 96 88.
std::size_t encode_utf8(char16_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

TerminalCharset::TerminalCharset() {
  for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
    glyphs_[byte].bytes[0] = static_cast<char>(byte);
    glyphs_[byte].length = 1;
  }
}

TerminalCharset TerminalCharset::utf8() {
  TerminalCharset charset;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    Glyph& glyph = charset.glyphs_[byte];
    glyph.length = static_cast<std::uint8_t>(
        encode_utf8(cp437_character(static_cast<std::uint8_t>(byte)), glyph.bytes.data()));
  }
  return charset;
}

TerminalCharset TerminalCharset::converted_to(const char* codeset) {
  TerminalCharset charset;
  iconv_t conversion = ::iconv_open(codeset, "UTF-8");
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    Glyph& glyph = charset.glyphs_[byte];
    // Zero marks the byte as unconverted until the whole conversion has succeeded; the fallback
    // below relies on it.
    glyph.length = 0;
    if (conversion != reinterpret_cast<iconv_t>(-1)) {
      char utf8[LONGEST];
      char* in = utf8;
      std::size_t in_left = encode_utf8(cp437_character(b), utf8);
      char* out = glyph.bytes.data();
      std::size_t out_left = glyph.bytes.size();
      // Back to the initial state, which cannot fail.
      static_cast<void>(::iconv(conversion, nullptr, nullptr, nullptr, nullptr));
      // The second call writes whatever returns a stateful set to its initial state, so each glyph
      // can be shown on its own. A result longer than LONGEST fails and takes the fallback.
      if (::iconv(conversion, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
          in_left == 0 &&
          ::iconv(conversion, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1))
        glyph.length = static_cast<std::uint8_t>(glyph.bytes.size() - out_left);
    }
    if (glyph.length == 0) {
      // No counterpart: the letter without its accent, or a question mark.
      const char base = cp437_base_letter(b);
      glyph.bytes[0] = base != 0 ? base : '?';
      glyph.length = 1;
    }
  }
  // The table is built; a conversion that does not close loses nothing of it.
  if (conversion != reinterpret_cast<iconv_t>(-1)) static_cast<void>(::iconv_close(conversion));
  return charset;
}

// The view points into the caller's string, which must outlive it.
std::string_view deciding_locale_name(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang})
    if (name != nullptr && *name != '\0') return name;
  return {};
}

bool locale_name_says_utf8(std::string_view name) {
  // The character set follows the dot, before any "@modifier"; a name
  // without a dot may be a character set alone ("UTF-8").
  std::string_view codeset = name.substr(0, name.find('@'));
  // "de_DE.UTF-8@euro" has lost "@euro" by now and is cut to "UTF-8" here.
  if (const std::size_t dot = codeset.find('.'); dot != std::string_view::npos)
    codeset.remove_prefix(dot + 1);
  constexpr std::string_view UTF8 = "utf8";
  std::size_t matched = 0;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    // The size test comes first and keeps the index in range: "utf81" fails at its fifth
    // character.
    if (matched == UTF8.size() || ascii_lower(c) != UTF8[matched]) return false;
    ++matched;
  }
  // Rejects a mere beginning such as "utf", and an empty name.
  return matched == UTF8.size();
}

}  // namespace vortalix
