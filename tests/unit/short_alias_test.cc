/*
 * Checks two things about the names in a directory: which of them already count as DOS names, and
 * which short alias each of the others gets. Small listings with hand-written results go through
 * one helper, which hands the names to aliases_of and compares its answers index by index. Longer,
 * generated listings then drive the numbers to two and three digits, where the base has to shrink
 * to make room. The last test takes aliases_of as the reference and holds the two single lookups,
 * alias_of and entry_of_alias, to it.
 */
#include "convert/short_alias.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vortalix {
namespace {

TEST(DosName, TheNamesTheRulesTakeAsTheyStand) {
  // Lengths are counted in bytes, not characters: "ABCDEFGH.IJK" just fits with eight and three,
  // "ABCDEFGHI" is one too long. Lower case and blanks are accepted, so such entries get no alias
  // in the listings further down.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"GAME.DSK", true},
      {"game.dsk", true},
      {"game one.dsk", true},  // a blank is a byte like any other
      {"abc", true},
      {"A", true},
      {"ABCDEFGH.IJK", true},
      {"DOWNLO~1", true},
      {"MONKEY~1.DSK", true},
      {"GAME(1).DSK", true},
      // Six bytes before the dot: two of them are one "ü".
      {"j\xC3\xBC"
       "ego.dsk",
       true},
      {"", false},
      {"ABCDEFGHI", false},
      {"Downloads", false},
      {"disk.image", false},
      {"VERYLONGNAME.DSK", false},
      {"GAME.DSK EXTRA", false},
      {"A.B.C", false},
      {".DSK", false},
      {".", false},
      {"..", false},
      {"GAME.", false},
      {"GAME.ABCD", false},
      {"GA+ME.DSK", false},
      {"GAME[1]", false},
      {"GAME*.DSK", false},
      {"GAME?.DSK", false},
      {"A\\B", false},
      {"a\tb", false},
      {"C:GAME", false},
      // Nine bytes: "Ü" takes two.
      {"PING\xC3\x9CI~1", false},
  };
  for (const auto& [name, dos] : cases) EXPECT_EQ(is_dos_name(name), dos) << name;
}

// One directory's entries, each with the alias it must get ("" for none).
struct Listing {
  // Printed by SCOPED_TRACE when an expectation fails, to tell which listing it was.
  const char* what;
  // In the order handed to aliases_of, whose result must follow the same order.
  std::vector<std::pair<std::string, std::string>> entries;
};

// Splits the pairs into the names, which are the input, and the aliases, which are only compared.
void expect_aliases(const Listing& listing) {
  SCOPED_TRACE(listing.what);
  std::vector<std::string> names;
  for (const auto& [name, alias] : listing.entries) names.push_back(name);
  const std::vector<std::string> aliases = aliases_of(names);
  // Checked before the loop, which would otherwise index past the end of a shorter result. A
  // failure leaves only this helper, so the caller still goes on to its next listing.
  ASSERT_EQ(aliases.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(aliases[i], listing.entries[i].second) << names[i];
}

TEST(ShortAlias, EachEntryGetsItsAliasByTheRule) {
  // "Monkey Island (1990).dsk" loses its blanks, is put in upper case, and is cut to six bytes so
  // that "~1" fits in eight: MONKEY~1.DSK. Numbers are counted for base and extension together and
  // given in byte order, not in listing order. So "Monkey Business.dsk" takes ~1 before "Monkey
  // Island.dsk", while "Monkey Island.720" starts again at ~1.
  const std::vector<Listing> listings = {
      {"a directory with nine letters", {{"Downloads", "DOWNLO~1"}}},
      {"blanks dropped, the extension kept", {{"Monkey Island (1990).dsk", "MONKEY~1.DSK"}}},
      {"a leading dot", {{".hidden.dsk", "HIDDEN~1.DSK"}}},
      {"a leading dot and nothing before the extension", {{".dsk", "DSK~1"}}},
      {"a long extension", {{"disk.image", "DISK~1.IMA"}}},
      {"every dot but the last dropped", {{"my.game.dsk", "MYGAME~1.DSK"}}},
      {"refused characters", {{"game[1].dsk", "GAME_1~1.DSK"}, {"GA+ME.DSK", "GA_ME~1.DSK"}}},
      {"wildcards and a drive's colon",
       {{"GAME*.DSK", "GAME_~1.DSK"},
        {"GAME?.DSK", "GAME_~2.DSK"},
        {"C:GAME.DSK", "C_GAME~1.DSK"}}},
      {"a trailing dot starts an empty extension", {{"game.", "GAME~1"}}},
      {"a name that is only refused characters", {{"+,;=[]|", "______~1"}}},
      {"names that are only dots, in byte order", {{"....", "_~2"}, {"...", "_~1"}}},
      {"nine blanks, all dropped", {{"         ", "_~1"}}},
      {"three blanks are a DOS name", {{"   ", ""}}},
      {"control characters", {{"\t", "_~1"}, {"a\tb.dsk", "A_B~1.DSK"}}},
      {"a two-byte UTF-8 character is one \"_\"", {{"Ping\xC3\xBCino.dsk", "PING_I~1.DSK"}}},
      {"three-byte UTF-8 characters",
       {{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "___~1.TXT"},
        {"\xE2\x82\xAC"
         "uropa-Reise.dsk",
         "_UROPA~1.DSK"}}},
      {"a four-byte UTF-8 character", {{"\xF0\x9F\x98\x80 smile.txt", "_SMILE~1.TXT"}}},
      {"bytes that are not valid UTF-8 are one \"_\" each",
       {{"caf\xE9 menu.txt", "CAF_ME~1.TXT"},
        {"ab\xC3xlongname", "AB_XLO~1"},
        {"\xC0\xAF\xED\xA0\x80name.txt", "_____N~1.TXT"}}},
      {"a UTF-8 character in the extension", {{"long name.d\xC3\xA9k", "LONGNA~1.D_K"}}},
      {"entries that differ only in case, in byte order",
       {{"monkey island.dsk", "MONKEY~2.DSK"}, {"Monkey Island.dsk", "MONKEY~1.DSK"}}},
      {"a number passed over: a real entry holds its alias",
       {{"Downloads", "DOWNLO~2"}, {"DOWNLO~1", ""}}},
      {"a real entry holds the alias in another case",
       {{"Downloads", "DOWNLO~2"}, {"downlo~1", ""}}},
      {"a real entry that needs an alias itself holds one",
       {{"Downloads", "DOWNLO~1"}, {"downlo~2.dsk.bak", "DOWNLO~1.BAK"}}},
      {"DOS names keep their own", {{"game one.dsk", ""}, {"GAME.DSK", ""}, {"abc", ""}}},
      {"one base, two extensions",
       {{"Monkey Island.dsk", "MONKEY~2.DSK"},
        {"Monkey Island.720", "MONKEY~1.720"},
        {"Monkey Business.dsk", "MONKEY~1.DSK"}}},
  };
  for (const Listing& listing : listings) expect_aliases(listing);
}

TEST(ShortAlias, TheTenthOfABaseCutsItToFive) {
  Listing listing{"ten reports", {}};
  for (char letter = 'A'; letter <= 'I'; ++letter)
    listing.entries.push_back({std::string("Report no ") + letter + ".txt",
                               "REPORT~" + std::to_string(letter - 'A' + 1) + ".TXT"});
  // "~10" takes three of the eight bytes, so REPORT is cut to REPOR.
  listing.entries.push_back({"Report no J.txt", "REPOR~10.TXT"});
  expect_aliases(listing);
}

// ABCDEF and ABCDEG are two groups until their tenth entries, which both
// spell ABCDE~10: the later one in byte order passes it over.
TEST(ShortAlias, ANumberWhoseAliasAnotherGroupGaveIsPassedOver) {
  Listing listing{"two groups of ten", {}};
  for (const char last : {'f', 'g'}) {
    // Nine entries for each group use up the one-digit numbers: "abcdef 0 long" gets ABCDEF~1 and
    // "abcdef 8 long" gets ABCDEF~9. Subtracting 0x20 turns the letter into its capital.
    for (char digit = '0'; digit <= '8'; ++digit)
      listing.entries.push_back({std::string("abcde") + last + " " + digit + " long",
                                 std::string("ABCDE") + static_cast<char>(last - 0x20) + "~" +
                                     static_cast<char>(digit + 1)});
  }
  listing.entries.push_back({"abcdef 9 long", "ABCDE~10"});
  listing.entries.push_back({"abcdeg 9 long", "ABCDE~11"});
  expect_aliases(listing);
}

TEST(ShortAlias, TheNumberGrowsUpToSevenDigits) {
  std::vector<std::string> names;
  // Four digits throughout, 1000 to 1099, keep byte order equal to numeric order, so the entry at
  // index i gets the number i + 1.
  for (int i = 0; i < 100; ++i) names.push_back("Long name " + std::to_string(1000 + i));
  const std::vector<std::string> aliases = aliases_of(names);
  EXPECT_EQ(aliases[0], "LONGNA~1");
  EXPECT_EQ(aliases[9], "LONGN~10");
  EXPECT_EQ(aliases[98], "LONGN~99");
  // The hundredth entry: "~100" takes four bytes and leaves four for the base.
  EXPECT_EQ(aliases[99], "LONG~100");
}

// The alias of one entry, and the entry of one alias, are what the whole
// listing's numbering gives, though worked out among fewer entries.
TEST(ShortAlias, OneEntrysAliasIsTheListingsOwn) {
  // Mixes the awkward cases: a real entry that holds the alias "Downloads" would get, DOS names
  // that need none, and names that begin with a dot.
  std::vector<std::string> names = {"Downloads",
                                    "DOWNLO~1",
                                    "Monkey Island.dsk",
                                    "Monkey Business.dsk",
                                    "monkey.dsk",
                                    "MONKEY~3.DSK",
                                    ".dsk",
                                    "...",
                                    "GAME.DSK",
                                    "Ping\xC3\xBCino.dsk"};
  // Ten entries in each group, so that both reach ABCDE~10 and one has to pass it over.
  for (char last : {'f', 'g'})
    for (char digit = '0'; digit <= '9'; ++digit)
      names.push_back(std::string("abcde") + last + " " + digit + " long");
  // Here byte order differs from numeric order: "Report no 10.txt" comes before "Report no 2.txt".
  // The count takes the numbers to three digits.
  for (int i = 0; i < 120; ++i) names.push_back("Report no " + std::to_string(i) + ".txt");
  const std::vector<std::string> all = aliases_of(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(alias_of(names, names[i]), all[i]);
    // An entry that is a DOS name has no alias to look up, so only alias_of is checked for it.
    if (all[i].empty()) continue;
    EXPECT_EQ(entry_of_alias(names, all[i]), i);
    // An alias must be found in lower case too.
    std::string lower = all[i];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(entry_of_alias(names, lower), i);
  }
  // Three that must find nothing: a number that no entry was given, a real entry's own name, which
  // is not an alias, and a base and number with an extension that no such entry has.
  EXPECT_EQ(entry_of_alias(names, "MONKEY~9.DSK"), std::nullopt);
  EXPECT_EQ(entry_of_alias(names, "GAME.DSK"), std::nullopt);
  EXPECT_EQ(entry_of_alias(names, "DOWNLO~1.X"), std::nullopt);
}

}  // namespace
}  // namespace vortalix
