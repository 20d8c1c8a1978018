// The terminal's character sets: which locale decides, which names say
// UTF-8, and what each code page 437 byte becomes in UTF-8, in another
// character set and in plain ASCII.
#include "platform/posix/terminal_charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/cp437.h"

namespace vortalix {
namespace {

// The order is LC_ALL, LC_CTYPE, LANG, and unset and empty are passed over alike. The second row
// shows that the search stops at the first name found: "C" decides although LANG says UTF-8. With
// nothing set, the result is an empty name.
TEST(TerminalCharset, TheFirstLocaleVariableSetAndNotEmptyDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    std::string_view decides;
  } const cases[] = {
      {"es_ES.UTF-8", "C", "C", "es_ES.UTF-8"}, {nullptr, "C", "es_ES.UTF-8", "C"},
      {"", "", "es_ES.UTF-8", "es_ES.UTF-8"},   {"", nullptr, "C", "C"},
      {nullptr, nullptr, nullptr, ""},          {"", "", "", ""},
  };
  // A null char pointer must not be streamed, so an unset variable is spelled out in the failure
  // message.
  for (const Case& c : cases)
    EXPECT_EQ(deciding_locale_name(c.lc_all, c.lc_ctype, c.lang), c.decides)
        << (c.lc_all ? c.lc_all : "(unset)") << " " << (c.lc_ctype ? c.lc_ctype : "(unset)") << " "
        << (c.lang ? c.lang : "(unset)");
}

// The character set must match as a whole: "utf8x" is refused although it starts with "utf8". A
// bare "UTF-8" with no language before it counts, while the same word behind "@" is a modifier and
// does not.
TEST(TerminalCharset, NamesThatSayUtf8) {
  struct Case {
    std::string_view name;
    bool utf8;
  } const cases[] = {
      {"C.UTF-8", true},
      {"C.utf8", true},
      {"es_ES.UTF-8", true},
      {"xx_YY.utf8", true},
      {"de_DE.UTF-8@euro", true},
      {"UTF-8", true},
      {"C", false},
      {"POSIX", false},
      {"", false},
      {"es_ES", false},
      {"es_ES.ISO-8859-1", false},
      {"en_US.UTF-16", false},
      {"en_US.utf8x", false},
      {"ANSI_X3.4-1968", false},
      {"fr_FR@utf8", false},
  };
  for (const Case& c : cases) EXPECT_EQ(locale_name_says_utf8(c.name), c.utf8) << c.name;
}

// As a std::string the result compares by content with the tables' C strings. Those end at the
// first zero byte, so byte 0 cannot have a row in them.
std::string shown(const TerminalCharset& charset, std::uint8_t byte) {
  return std::string(charset.shown_as(byte));
}

// Through the C library's conversion, which a fully static build does not
// use.
#if !VORTALIX_OWN_CHARSET_TABLE
// Each row: a code page 437 byte, then what UTF-8, ISO-8859-1, ISO-8859-15
// and ASCII terminals get for it.
struct Row {
  std::uint8_t byte;
  const char* utf8;
  const char* latin1;
  const char* latin9;
  // Also what is expected for a character set the C library does not know.
  const char* ascii;
};
// The rows cover three outcomes in turn: the set's own character, else the base letter, else "?".
// For 0x9F, UTF-8 has the character itself and the other sets fall back to "f"; 0xDB has no base
// letter, so they get "?".
const Row ROWS[] = {
    {'A', "A", "A", "A", "A"},
    {'\r', "\r", "\r", "\r", "\r"},
    {0xA2, "\xC3\xB3", "\xF3", "\xF3", "o"},  // ó
    {0x80, "\xC3\x87", "\xC7", "\xC7", "C"},  // Ç
    {0xA5, "\xC3\x91", "\xD1", "\xD1", "N"},  // Ñ
    {0x98, "\xC3\xBF", "\xFF", "\xFF", "y"},  // ÿ
    {0x91, "\xC3\xA6", "\xE6", "\xE6", "?"},  // æ, no letter of its own
    {0x9F, "\xC6\x92", "f", "f", "f"},        // ƒ
    {0x9B, "\xC2\xA2", "\xA2", "\xA2", "?"},  // ¢
    {0xDB, "\xE2\x96\x88", "?", "?", "?"},    // █
    {0xE1, "\xC3\x9F", "\xDF", "\xDF", "?"},  // ß
    {0xFF, "\xC2\xA0", "\xA0", "\xA0", "?"},  // no-break space
};

TEST(TerminalCharset, EachByteInEachCharacterSet) {
  const TerminalCharset utf8 = TerminalCharset::utf8();
  const TerminalCharset latin1 = TerminalCharset::converted_to("ISO-8859-1");
  const TerminalCharset latin9 = TerminalCharset::converted_to("ISO-8859-15");
  const TerminalCharset ascii = TerminalCharset::converted_to("ANSI_X3.4-1968");
  // A C library without its conversion modules (a cross sysroot under an
  // emulator) knows only UTF-8 and ASCII; the leg that runs there says so.
  const char* no_conversion = std::getenv("VORTALIX_NO_CHARSET_CONVERSION");
  for (const Row& row : ROWS) {
    // The byte is widened to unsigned because a std::uint8_t would be printed as a character, not
    // as a hexadecimal number.
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << unsigned{row.byte});
    EXPECT_EQ(shown(utf8, row.byte), row.utf8);
    // Only the two Latin columns depend on the conversion modules; UTF-8 and ASCII are checked
    // either way.
    if (no_conversion == nullptr) {
      EXPECT_EQ(shown(latin1, row.byte), row.latin1);
      EXPECT_EQ(shown(latin9, row.byte), row.latin9);
    }
    EXPECT_EQ(shown(ascii, row.byte), row.ascii);
  }
  // The skip comes after the loop because it leaves the test at once; a mismatch found before it
  // still fails the test.
  if (no_conversion != nullptr)
    GTEST_SKIP() << "ISO-8859-1 and -15 not tried: VORTALIX_NO_CHARSET_CONVERSION: "
                 << no_conversion;
}

// An unknown name is no error for the caller: 0xA2 still gives "o" and 0x9B gives "?".
TEST(TerminalCharset, ACharacterSetTheCLibraryDoesNotKnowGetsPlainLetters) {
  const TerminalCharset unknown = TerminalCharset::converted_to("NO-SUCH-CHARSET");
  for (const Row& row : ROWS) EXPECT_EQ(shown(unknown, row.byte), row.ascii);
}

#endif

TEST(TerminalCharset, TheCodesetPartOfALocaleName) {
  struct Case {
    std::string_view name;
    std::string_view codeset;
  } const cases[] = {
      {"es_ES.ISO-8859-1", "ISO-8859-1"},
      {"de_DE.iso885915@euro", "iso885915"},
      {"C.UTF-8", "UTF-8"},
      {"es_ES", ""},
      {"C", ""},
      {"", ""},
      {"fr_FR@euro", ""},
      {"ca_ES@valencia.x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(codeset_of_locale_name(c.name), c.codeset) << c.name;
}

// Case, hyphens and underscores do not matter in a name: "iso_8859_2" is the same set as
// "ISO-8859-2".
TEST(TerminalCharset, SetsOfTheOwnTableThatHaveOAcuteAt0xF3) {
  for (std::string_view codeset :
       {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-9", "ISO-8859-10", "ISO-8859-13",
        "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "Windows-1250", "Windows-1252", "CP1252",
        "iso88591", "ISO8859-15", "iso_8859_2", "cp1250"})
    EXPECT_TRUE(codeset_has_o_acute_at_f3(codeset)) << codeset;
  // The number must match in full: "ISO-8859-150" is not -15, nor "ISO-8859-11" -1. ISO-8859-4 is
  // a Latin set too, but has another letter at 0xF3.
  for (std::string_view codeset :
       {"", "ANSI_X3.4-1968", "ISO-8859-5", "ISO-8859-7", "ISO-8859-11", "ISO-8859-4",
        "ISO-8859-150", "KOI8-R", "CP1251", "Windows-1253", "CP437", "UTF-8", "ISO-8859"})
    EXPECT_FALSE(codeset_has_o_acute_at_f3(codeset)) << codeset;
}

// What a build that loads nothing of the C library shows: UTF-8 in full,
// "ó" as 0xF3 in the sets that have it there, plain letters otherwise.
TEST(TerminalCharset, EachByteFromTheOwnTable) {
  struct OwnRow {
    std::uint8_t byte;
    const char* utf8;
    // Only "ó" has a byte of its own here: 0x80 gives "C", where the C library's conversion to
    // ISO-8859-1 gives 0xC7.
    const char* latin;
    const char* other;
  } const rows[] = {
      {'A', "A", "A", "A"},
      {'\r', "\r", "\r", "\r"},
      {0xA2, "\xC3\xB3", "\xF3", "o"},   // ó
      {0x80, "\xC3\x87", "C", "C"},      // Ç
      {0xA5, "\xC3\x91", "N", "N"},      // Ñ
      {0x91, "\xC3\xA6", "?", "?"},      // æ
      {0xDB, "\xE2\x96\x88", "?", "?"},  // █
      {0xFF, "\xC2\xA0", "?", "?"},      // no-break space
  };
  // The argument is a codeset, not a whole locale name; the empty one below is what a name such as
  // "C" yields.
  const TerminalCharset utf8 = TerminalCharset::own_table("utf8");
  const TerminalCharset latin2 = TerminalCharset::own_table("ISO-8859-2");
  const TerminalCharset windows = TerminalCharset::own_table("Windows-1252");
  const TerminalCharset koi8 = TerminalCharset::own_table("KOI8-R");
  const TerminalCharset none = TerminalCharset::own_table("");
  for (const OwnRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << unsigned{row.byte});
    EXPECT_EQ(shown(utf8, row.byte), row.utf8);
    EXPECT_EQ(shown(latin2, row.byte), row.latin);
    EXPECT_EQ(shown(windows, row.byte), row.latin);
    EXPECT_EQ(shown(koi8, row.byte), row.other);
    EXPECT_EQ(shown(none, row.byte), row.other);
  }
}

// A default-constructed charset converts nothing, so 0xA2 stays 0xA2 instead of becoming "ó" or
// "o".
TEST(TerminalCharset, RedirectedOutputKeepsEveryByte) {
  const TerminalCharset unchanged;
  // The counter is wider than a byte, since a std::uint8_t would wrap to 0 and never reach 256.
  // The expected string is built with a length, so that byte 0 counts as one character.
  for (unsigned byte = 0; byte < 256; ++byte)
    EXPECT_EQ(shown(unchanged, static_cast<std::uint8_t>(byte)),
              std::string(1, static_cast<char>(byte)));
}

// Every character still takes one column: one byte outside UTF-8, one
// character in it.
TEST(TerminalCharset, EveryByteStaysOneCharacter) {
#if VORTALIX_OWN_CHARSET_TABLE
  // Each build makes its charsets through the functions it has; the checks below are the same for
  // both.
  const TerminalCharset ascii = TerminalCharset::plain_letters();
  const TerminalCharset latin1 = TerminalCharset::own_table("ISO-8859-1");
#else
  const TerminalCharset ascii = TerminalCharset::converted_to("ANSI_X3.4-1968");
  const TerminalCharset latin1 = TerminalCharset::converted_to("ISO-8859-1");
#endif
  const TerminalCharset utf8 = TerminalCharset::utf8();
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(ascii.shown_as(b).size(), 1u) << byte;
    EXPECT_LT(static_cast<unsigned char>(ascii.shown_as(b)[0]), 0x80u) << byte;
    // Unlike ASCII, this one may be 0x80 or above, as 0xF3 for "ó", so only the length is checked.
    EXPECT_EQ(latin1.shown_as(b).size(), 1u) << byte;
    std::size_t lead_bytes = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted. For E2 96 88 only E2 counts,
    // which makes one character.
    for (char c : utf8.shown_as(b)) lead_bytes += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_EQ(lead_bytes, 1u) << byte;
  }
}

TEST(Cp437, BaseLettersOfTheAccentedLetters) {
  // The two strings run in parallel: index 28 holds 0xA2 here and "o" in the bases. The codes left
  // out of the run, such as 0x91 and 0x9B, have no base letter.
  const std::string_view with_base =
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
      "\x90\x93\x94\x95\x96\x97\x98\x99\x9A\x9F\xA0\xA1\xA2\xA3\xA4\xA5";
  const std::string_view bases = "CueaaaaceeeiiiAAEooouuyOUfaiounN";
  // Fatal, because the loop would otherwise read past the end of the shorter string.
  ASSERT_EQ(with_base.size(), bases.size());
  for (std::size_t i = 0; i < with_base.size(); ++i)
    EXPECT_EQ(cp437_base_letter(static_cast<std::uint8_t>(with_base[i])), bases[i]) << i;
  // 0 means no base letter, not that the byte cannot be shown: plain "A" (0x41) gives 0 as well,
  // so a caller has to deal with ASCII itself.
  for (unsigned byte : {0x41u, 0x91u, 0x92u, 0x9Bu, 0xA6u, 0xB3u, 0xE1u, 0xFFu})
    EXPECT_EQ(cp437_base_letter(static_cast<std::uint8_t>(byte)), 0) << byte;
}

}  // namespace
}  // namespace vortalix
