/*
 * Builds the 256-entry tables that turn a code page 437 byte into terminal bytes, and reads from
 * locale names which character set is meant. Each table starts with every byte standing for
 * itself, and the factories then replace entries from 0x80 up only, so ASCII passes through
 * unchanged. Where a character may have no counterpart, the plain letters go in first and stay
 * wherever nothing better is found. The locale helpers return views into the caller's strings,
 * which must outlive them.
 */
#include "platform/posix/terminal_charset.h"

#if !VORTALIX_OWN_CHARSET_TABLE
#include <iconv.h>
#endif

#include <array>
#include <cstddef>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace vortalix {

namespace {

// Writes one to three bytes without a terminator and returns how many; out needs room for three.
// U+00E9 takes the middle branch: 0xC0 | 3 and 0x80 | 0x29 give 0xC3 0xA9.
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

TerminalCharset TerminalCharset::plain_letters() {
  TerminalCharset charset;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    // No counterpart: the letter without its accent, or a question mark.
    const char base = cp437_base_letter(static_cast<std::uint8_t>(byte));
    // The length is still 1 from the constructor, so replacing the first byte is enough.
    charset.glyphs_[byte].bytes[0] = base != 0 ? base : '?';
  }
  return charset;
}

TerminalCharset TerminalCharset::own_table(std::string_view codeset) {
  if (locale_name_says_utf8(codeset)) return utf8();
  TerminalCharset charset = plain_letters();
  if (!codeset_has_o_acute_at_f3(codeset)) return charset;
  constexpr char16_t O_ACUTE = 0x00F3;
  // The byte is found through the code page's own mapping: 0xA2 is the accented letter there, so
  // its entry changes from "o" to 0xF3.
  for (std::size_t byte = 0x80; byte < 256; ++byte)
    if (cp437_character(static_cast<std::uint8_t>(byte)) == O_ACUTE)
      charset.glyphs_[byte].bytes[0] = '\xF3';
  return charset;
}

#if !VORTALIX_OWN_CHARSET_TABLE
TerminalCharset TerminalCharset::converted_to(const char* codeset) {
  TerminalCharset charset = plain_letters();
  iconv_t conversion = ::iconv_open(codeset, "UTF-8");
  if (conversion == reinterpret_cast<iconv_t>(-1)) return charset;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    char utf8[LONGEST];
    char* in = utf8;
    std::size_t in_left = encode_utf8(cp437_character(static_cast<std::uint8_t>(byte)), utf8);
    std::array<char, LONGEST> converted{};
    char* out = converted.data();
    std::size_t out_left = converted.size();
    // Back to the initial state, which cannot fail.
    static_cast<void>(::iconv(conversion, nullptr, nullptr, nullptr, nullptr));
    // An entry is replaced only if the whole character was converted and gave at least one byte;
    // otherwise its plain letter stays. The second call adds the bytes that return a stateful set
    // to its initial state, so that glyphs can be shown in any order. With two bytes written,
    // out_left is 2 and the length 4 - 2 = 2.
    if (::iconv(conversion, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
        in_left == 0 &&
        ::iconv(conversion, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1) &&
        out_left < converted.size()) {
      Glyph& glyph = charset.glyphs_[byte];
      glyph.bytes = converted;
      glyph.length = static_cast<std::uint8_t>(converted.size() - out_left);
    }
  }
  // The table is built; a conversion that does not close loses nothing of it.
  static_cast<void>(::iconv_close(conversion));
  return charset;
}
#endif

std::string_view deciding_locale_name(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang})
    if (name != nullptr && *name != '\0') return name;
  return {};
}

std::string_view codeset_of_locale_name(std::string_view name) {
  // The modifier goes first, so that a dot behind the "@" is not taken for the start of a codeset.
  name = name.substr(0, name.find('@'));
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

namespace {

// Spellings of one character set match whatever their case and their "-"
// and "_": "ISO-8859-1", "iso88591", "ISO8859_1".
bool same_codeset(std::string_view name, std::string_view folded) {
  std::size_t matched = 0;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    // The length test comes first and keeps the index inside folded when name is longer, as with
    // "utf-88".
    if (matched == folded.size() || ascii_lower(c) != folded[matched]) return false;
    ++matched;
  }
  return matched == folded.size();
}

}  // namespace

bool locale_name_says_utf8(std::string_view name) {
  // A name without a dot may be a character set alone ("UTF-8").
  const std::string_view codeset = name.find('.') == std::string_view::npos
                                       ? name.substr(0, name.find('@'))
                                       : codeset_of_locale_name(name);
  return same_codeset(codeset, "utf8");
}

bool codeset_has_o_acute_at_f3(std::string_view codeset) {
  // Entries must be lower case without "-" or "_", since only the other side is folded. The size
  // must equal the number of entries: a spare empty one would match an empty codeset.
  constexpr std::array<std::string_view, 13> SETS = {
      "iso88591",  "iso88592",  "iso88593",    "iso88599",    "iso885910", "iso885913", "iso885914",
      "iso885915", "iso885916", "windows1250", "windows1252", "cp1250",    "cp1252"};
  for (std::string_view set : SETS)
    if (same_codeset(codeset, set)) return true;
  return false;
}

}  // namespace vortalix
