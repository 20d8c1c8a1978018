/*
 * Checks how a typed file name becomes a host path: an upper-cased full name, the directory it
 * starts from, and the components below it in the spelling typed. The working directory and the
 * drives are handed in through a NameHost, so each case fixes its own surroundings. One table of
 * names feeds two tests: the first compares the results, the second types each accepted result
 * again and expects it unchanged. The remaining tests take up single rules: refused bytes, the
 * path limit, an unreadable working directory, levels climbed, drives, and the positions of
 * dropped characters.
 */
#include "convert/file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortalix {
namespace {

// The rules on a host without drives, in the given working directory.
NameOutcome normalise_without_drives(std::string_view typed, std::string_view cwd) {
  // An empty cwd means that the working directory can't be read; one test below depends on that.
  return normalise_name(typed, host_without_drives(std::string(cwd)));
}

using namespace std::string_literals;

// One typed name and its outcome. A refused row stops after the error, and the empty defaults then
// say that nothing else may be returned. In an accepted row only the part typed is upper-cased in
// name; start keeps the host's spelling, and components keep the typed one after shaping.
struct Case {
  std::string typed;
  std::string cwd;
  ErrorNumber expected = error::none;
  std::string name{};  // the rest only when error is none
  std::string start{};
  std::vector<std::string> components{};
};

constexpr ErrorNumber ok = error::none;
constexpr ErrorNumber bad = error::bad_file_name;
// Expected for a drive letter on a host without drives, and ahead of any complaint about the rest
// of the name: "C:" followed by a tab gives this error, not the one for a bad character.
constexpr ErrorNumber no_device = error::device_unavailable;

// The 8.3 shaping puts a "." after the eighth character when none was typed and keeps three
// characters after it: "ABCDEFGHIJKLMNOP" becomes "ABCDEFGH.IJK". With more than eight characters
// before a typed "." the name is refused, since the "." can't be moved. A tail such as " EXTRA" is
// dropped, but a second "." in it refuses the name.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"GAME.DSK", "/work", ok, "/work/GAME.DSK", "/work", {"GAME.DSK"}},
      {"game.dsk", "/work", ok, "/work/GAME.DSK", "/work", {"game.dsk"}},
      {"GAME.DSK EXTRA", "/work", ok, "/work/GAME.DSK", "/work", {"GAME.DSK"}},
      {"MY GAME.DSK", "/work", ok, "/work/MY GAME.DSK", "/work", {"MY GAME.DSK"}},
      // 8.3 shaping.
      {"ABCDEFGHIJ", "/work", ok, "/work/ABCDEFGH.IJ", "/work", {"ABCDEFGH.IJ"}},
      {"abcdefghij", "/work", ok, "/work/ABCDEFGH.IJ", "/work", {"abcdefgh.ij"}},
      {"ABCDEFGH7200", "/work", ok, "/work/ABCDEFGH.720", "/work", {"ABCDEFGH.720"}},
      {"ABCDEFGH720", "/work", ok, "/work/ABCDEFGH.720", "/work", {"ABCDEFGH.720"}},
      {"ABCDEFGHIJKLMNOP", "/work", ok, "/work/ABCDEFGH.IJK", "/work", {"ABCDEFGH.IJK"}},
      {"ABCDEFGH.DSK", "/work", ok, "/work/ABCDEFGH.DSK", "/work", {"ABCDEFGH.DSK"}},
      {"ABCDEFGH.", "/work", ok, "/work/ABCDEFGH.", "/work", {"ABCDEFGH."}},
      {"A.", "/work", ok, "/work/A.", "/work", {"A."}},
      {"VERYLONGNAME.DSK", "/work", bad},
      {"GAME.DSK OTHER.X", "/work", bad},
      {"A.B.C", "/work", bad},
      {"A..", "/work", bad},
      // Components that begin with ".".
      {".DSK", "/work", bad},
      {"...", "/work", bad},
      {"..A", "/work", bad},
      {".. ", "/work", bad},
      {".HIDDEN/X", "/work", bad},
      // Wildcards: refused in the file name only.
      {"GAME*.DSK", "/work", bad},
      {"GAME.DS?", "/work", bad},
      {"GAME.DSK*", "/work", bad},
      {"DIR*/GAME.DSK", "/work", ok, "/work/DIR*/GAME.DSK", "/work", {"DIR*", "GAME.DSK"}},
      {"DIR*/", "/work", bad},
      {"GAME*/../X", "/work", ok, "/work/X", "/work", {"X"}},
      // Drives, colons, control characters.
      {"\t", "/work", bad},
      {"C:GAME.DSK", "/work", no_device},
      {"c:", "/work", no_device},
      {"C:\t", "/work", no_device},
      {":GAME", "/work", bad},
      {"GAME.DSK:", "/work", bad},
      // Directories.
      {"images/game.dsk", "/work", ok, "/work/IMAGES/GAME.DSK", "/work", {"images", "game.dsk"}},
      {"my_long_directory/x", "/work", ok, "/work/MY_LONG_.DIR/X", "/work", {"my_long_.dir", "x"}},
      {"A.B.C/X", "/work", bad},
      {"A//B", "/work", ok, "/work/A/B", "/work", {"A", "B"}},
      {"A\\/B", "/work", ok, "/work/A/B", "/work", {"A", "B"}},
      {"DIR/", "/work", ok, "/work/DIR", "/work", {"DIR"}},
      {"/", "/work", ok, "/", "/", {}},
      {"//GAME.DSK", "/work", ok, "/GAME.DSK", "/", {"GAME.DSK"}},
      {"\\images\\game.dsk", "/work", ok, "/IMAGES/GAME.DSK", "/", {"images", "game.dsk"}},
      {"", "/work", ok, "/work", "/work", {}},
      {".", "/work", ok, "/work", "/work", {}},
      {"A/./B/.", "/work", ok, "/work/A/B", "/work", {"A", "B"}},
      {"A/../B", "/work", ok, "/work/B", "/work", {"B"}},
      {"A/..", "/work", ok, "/work", "/work", {}},
      // ".." climbing out of the typed part.
      {"..\\GAME.DSK", "/work", ok, "/GAME.DSK", "/", {"GAME.DSK"}},
      {"..", "/work", ok, "/", "/", {}},
      {"../work/GAME.DSK", "/work", ok, "/WORK/GAME.DSK", "/", {"work", "GAME.DSK"}},
      {"/..\\GAME.DSK", "/work", bad},
      {"../..", "/work", bad},
      {"../GAME.DSK", "/home/u/work", ok, "/home/u/GAME.DSK", "/home/u", {"GAME.DSK"}},
      {"../../../x", "/home/u/work", ok, "/X", "/", {"x"}},
      {"../../../../x", "/home/u/work", bad},
      {"..", "/", bad},
      // The working directory is taken as the host spells it.
      {"game.dsk", "/home/u/work", ok, "/home/u/work/GAME.DSK", "/home/u/work", {"game.dsk"}},
      {"GAME.DSK", "/", ok, "/GAME.DSK", "/", {"GAME.DSK"}},
      {"x", "/tmp/a+b;c", ok, "/tmp/a+b;c/X", "/tmp/a+b;c", {"x"}},
      {"x", "/work/", ok, "/work/X", "/work", {"x"}},
      // Bytes above 0x7F and harmless punctuation pass unchanged.
      {"\xE9t\xE9.dsk", "/work", ok, "/work/\xE9T\xE9.DSK", "/work", {"\xE9t\xE9.dsk"}},
      {"{~}@!#$%.&'(", "/work", ok, "/work/{~}@!#$%.&'(", "/work", {"{~}@!#$%.&'("}},
  };
  return table;
}

// Names the directory as well as the name, since the same typing, such as "..", gives different
// outcomes in different directories.
std::string describe(const std::string& typed, const std::string& cwd) {
  return "typed \"" + typed + "\" in \"" + cwd + "\"";
}

TEST(NormaliseName, Table) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(describe(c.typed, c.cwd));
    const NameOutcome outcome = normalise_without_drives(c.typed, c.cwd);
    EXPECT_EQ(outcome.error, c.expected);
    const NormalisedName want =
        c.expected == ok ? NormalisedName{c.name, {c.start, c.components, {}}} : NormalisedName{};
    // The fields are compared one by one because the table doesn't give levels_up: "GAME.DSK" has
    // 0 levels there, while the expected value leaves it empty, and comparing whole structs would
    // fail.
    EXPECT_EQ(outcome.normalised.name, want.name);
    EXPECT_EQ(outcome.normalised.path.start, want.path.start);
    EXPECT_EQ(outcome.normalised.path.components, want.path.components);
  }
}

// Puts "/" between components and none in front, so the result is a relative name. No components
// give an empty string, which stands for the start directory itself.
std::string join(const std::vector<std::string>& components, bool upper) {
  std::string joined;
  for (const std::string& component : components) {
    if (!joined.empty()) joined += '/';
    for (char c : component) {
      // Only a to z change, by 32, as in the names expected: "\xE9" stays as it is. A
      // locale-dependent conversion could alter such bytes.
      joined += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  }
  return joined;
}

// Typing the result again, from where it starts, changes nothing; typing it
// upper-cased changes only the spelling of the components.
TEST(NormaliseName, NormalisedNameIsAFixedPoint) {
  for (const Case& c : cases()) {
    // A refused name has no path that could be typed again.
    if (c.expected != ok) continue;
    SCOPED_TRACE(describe(c.typed, c.cwd));
    const NameOutcome first = normalise_without_drives(c.typed, c.cwd);
    const HostPath& path = first.normalised.path;

    // Typed relative to its start, it is 0 levels up from there.
    const NameOutcome again = normalise_without_drives(join(path.components, false), path.start);
    EXPECT_EQ(again.error, ok);
    EXPECT_EQ(again.normalised.name, first.normalised.name);
    EXPECT_EQ(again.normalised.path.start, path.start);
    EXPECT_EQ(again.normalised.path.components, path.components);

    const NameOutcome upper = normalise_without_drives(join(path.components, true), path.start);
    EXPECT_EQ(upper.error, ok);
    EXPECT_EQ(upper.normalised.name, first.normalised.name);
    EXPECT_EQ(upper.normalised.path.start, path.start);
  }
}

TEST(NormaliseName, RefusedCharactersAnywhereInAComponent) {
  std::string refused = "\"+,:;<=>[]|";
  // Adds the 32 control characters, the null byte included. It survives because the strings are
  // built by appending characters, not from C strings.
  for (int c = 0; c < 0x20; ++c) refused += static_cast<char>(c);
  for (const char c : refused) {
    // Tries each byte at the end, at the front, behind a full extension and in a directory. The
    // third place matters because shaping would drop a harmless character there, yet a refused one
    // still counts. Two letters stand before the byte because "A:" would be read as a drive and
    // give the other error.
    for (const std::string& typed : {"AB"s + c, c + "AB"s, "GAME.DSK"s + c, "DIR"s + c + "/X"}) {
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c)) + " in " +
                   describe(typed, "/work"));
      const NameOutcome outcome = normalise_without_drives(typed, "/work");
      EXPECT_EQ(outcome.error, bad);
      EXPECT_EQ(outcome.normalised, NormalisedName{});
    }
  }
}

TEST(NormaliseName, EveryOtherByteIsKept) {
  // Bytes with rules of their own.
  const std::string_view ruled = "\"+,:;<=>[]|./\\*?";
  // The counter is an int because a char could not run past 0xFF and end the loop.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const char c = static_cast<char>(byte);
    if (ruled.find(c) != std::string_view::npos) continue;
    SCOPED_TRACE("byte " + std::to_string(byte));
    const std::string typed = "A"s + c;
    const NameOutcome outcome = normalise_without_drives(typed, "/work");
    ASSERT_EQ(outcome.error, ok);
    // Case changes for ASCII letters alone, so "z" (0x7A) is expected as "Z" (0x5A) and any byte
    // from 0x80 up as itself. The component keeps the typed byte in either case.
    const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(c - 32) : c;
    EXPECT_EQ(outcome.normalised.name, "/work/A"s + upper);
    EXPECT_EQ(outcome.normalised.path.components, std::vector<std::string>{typed});
  }
}

// A relative name of exactly n characters that no rule changes.
std::string typed_of_length(std::size_t n) {
  std::string typed;
  while (typed.size() + 8 < n) typed += "ABCDEFG/";
  typed += std::string(n - typed.size(), 'X');
  return typed;
}

TEST(NormaliseName, PathLimitCountsTheTypedPartOnly) {
  // 301 characters, to show that the length of the working directory isn't held against the name.
  const std::string long_cwd = "/" + std::string(300, 'd');
  for (const std::string& cwd : {"/work"s, "/"s, long_cwd}) {
    SCOPED_TRACE(cwd);
    const std::string at_limit = typed_of_length(PATH_LIMIT);
    const NameOutcome accepted = normalise_without_drives(at_limit, cwd);
    ASSERT_EQ(accepted.error, ok);
    // The root already ends in its separator, so none is added there; any other directory needs
    // one.
    EXPECT_EQ(accepted.normalised.name, (cwd == "/" ? "/" : cwd + "/") + at_limit);

    const NameOutcome refused = normalise_without_drives(typed_of_length(PATH_LIMIT + 1), cwd);
    EXPECT_EQ(refused.error, bad);
    EXPECT_EQ(refused.normalised, NormalisedName{});
  }
}

// Here the leading "/" was typed and uses up one character of the limit. A relative name in the
// root gets the same "/" from the working directory for free, so it may have PATH_LIMIT characters
// of its own where an absolute name has one fewer.
TEST(NormaliseName, PathLimitCountsTheLeadingSeparatorOfAnAbsoluteName) {
  const std::string at_limit = "/" + typed_of_length(PATH_LIMIT - 1);
  const NameOutcome accepted = normalise_without_drives(at_limit, "/work");
  EXPECT_EQ(accepted.error, ok);
  EXPECT_EQ(accepted.normalised.name.size(), PATH_LIMIT);
  EXPECT_EQ(normalise_without_drives("/" + typed_of_length(PATH_LIMIT), "/work").error, bad);
}

TEST(NormaliseName, PathLimitCountsTheResultNotTheTyping) {
  const std::string fits = typed_of_length(PATH_LIMIT);
  struct Limit {
    std::string typed;
    std::string cwd;
    ErrorNumber error;
  };
  // The inserted "." shows the limit from both sides. PATH_LIMIT - 11 characters and the ten of
  // "/ABCDEFGHI" make PATH_LIMIT - 1 typed, and the "." brings the result to the limit exactly.
  // One character more fits as typed but not once shaped.
  const std::vector<Limit> limits = {
      // A ".." into the working directory neither costs nor frees room.
      {"../" + fits, "/a/b", ok},
      {"../" + typed_of_length(PATH_LIMIT + 1), "/a/b", bad},
      // Resolved components and a dropped tail take no room.
      {"X/../" + fits, "/work", ok},
      {"./" + fits, "/work", ok},
      {"GAME.DSK" + std::string(200, ' '), "/work", ok},
      // An inserted "." does.
      {typed_of_length(PATH_LIMIT - 11) + "/ABCDEFGHI", "/work", ok},
      {typed_of_length(PATH_LIMIT - 10) + "/ABCDEFGHI", "/work", bad},
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(describe(limit.typed, limit.cwd));
    EXPECT_EQ(normalise_without_drives(limit.typed, limit.cwd).error, limit.error);
  }
  // Only "/a/" comes from the working directory; the ".." took away "b" and left no trace in the
  // name.
  EXPECT_EQ(normalise_without_drives("../" + fits, "/a/b").normalised.name, "/a/" + fits);
}

TEST(NormaliseName, UnreadableWorkingDirectory) {
  // The missing directory is reported before anything else about a relative name: "A" with a tab
  // would otherwise be a bad file name, and even an empty name needs a directory to stand for.
  for (const std::string typed : {"GAME.DSK", "", ".", "..", "A\t"}) {
    SCOPED_TRACE(typed);
    const NameOutcome outcome = normalise_without_drives(typed, "");
    EXPECT_EQ(outcome.error, no_device);
    EXPECT_EQ(outcome.normalised, NormalisedName{});
  }
  // An absolute name never needs it.
  const NameOutcome absolute = normalise_without_drives("\\game.dsk", "");
  EXPECT_EQ(absolute.error, ok);
  EXPECT_EQ(absolute.normalised, (NormalisedName{"/GAME.DSK", {"/", {"game.dsk"}, {}}}));
}

// How the start is reached from the working directory: none for a name
// from the root, else one level for each ".." that climbs out of what was
// typed.
TEST(NormaliseName, LevelsUpFromTheWorkingDirectory) {
  // Left empty on purpose: no value means the working directory plays no part, which differs from
  // 0, where the name starts right in it.
  const std::optional<std::size_t> from_the_root;
  const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
      {"GAME.DSK", 0},
      {"./GAME.DSK", 0},
      {"SUB/../GAME.DSK", 0},
      {"../GAME.DSK", 1},
      {"SUB/../../GAME.DSK", 1},
      {"..\\..\\GAME.DSK", 2},
      {"../../..", 3},
      {"/GAME.DSK", from_the_root},
      {"\\A\\..\\GAME.DSK", from_the_root},
  };
  for (const auto& [typed, levels] : cases) {
    // Three directories deep, so "../../.." just reaches the root and is still accepted. In
    // "SUB/../../GAME.DSK" the first ".." cancels SUB and only the second climbs, giving 1.
    const NameOutcome outcome = normalise_without_drives(typed, "/a/b/c");
    ASSERT_EQ(outcome.error, ok) << typed;
    EXPECT_EQ(outcome.normalised.path.levels_up, levels) << typed;
  }
}

// A host with drives, whose names use "\": drive C: in \WORK, drive D: in
// its root, and no drive A:.
NameHost host_with_drives() {
  return {{true, '\\'}, 'C', [](char drive) -> std::string {
            if (drive == 'C') return "C:\\work";
            if (drive == 'D') return "D:\\";
            return "";
          }};
}

// A drive's current directory is asked for only when the name needs it: "A:GAME.DSK" fails for
// want of one, while "A:\GAME.DSK" passes without checking that the drive exists. The drive letter
// comes out in upper case however it was typed.
TEST(NormaliseNameWithDrives, TheDriveIsTheHostsOwn) {
  struct DriveCase {
    std::string typed;
    ErrorNumber expected;
    std::string name;
    std::string start;
    // Only the current drive's current directory is the working directory.
    std::optional<std::size_t> levels_up = {};
  };
  const DriveCase cases[] = {
      {"GAME.DSK", error::none, "C:\\work\\GAME.DSK", "C:\\work", 0},
      {"c:game.dsk", error::none, "C:\\work\\GAME.DSK", "C:\\work", 0},
      {"d:game.dsk", error::none, "D:\\GAME.DSK", "D:\\"},
      {"C:\\IMAGES\\GAME.DSK", error::none, "C:\\IMAGES\\GAME.DSK", "C:\\"},
      {"..\\GAME.DSK", error::none, "C:\\GAME.DSK", "C:\\", 1},
      {"C:\\..\\GAME.DSK", error::bad_file_name, "", ""},
      {"D:..", error::bad_file_name, "", ""},
      {"A:GAME.DSK", error::device_unavailable, "", ""},
      {"A:\\GAME.DSK", error::none, "A:\\GAME.DSK", "A:\\"},
  };
  // "c:game.dsk" names the current drive, so it counts as 0 levels up just like "GAME.DSK";
  // "d:game.dsk" starts in another drive's directory and has no level.
  for (const DriveCase& c : cases) {
    const NameOutcome outcome = normalise_name(c.typed, host_with_drives());
    EXPECT_EQ(outcome.error, c.expected) << c.typed;
    EXPECT_EQ(outcome.normalised.name, c.name) << c.typed;
    EXPECT_EQ(outcome.normalised.path.start, c.start) << c.typed;
    EXPECT_EQ(outcome.normalised.path.levels_up, c.levels_up) << c.typed;
  }
}

// Where the characters stand that the 8.3 shaping dropped, in the name as
// typed; the drive and a leading separator count.
TEST(NormaliseName, TellsWhereTheShapingDroppedCharacters) {
  struct DroppedCase {
    std::string typed;
    bool drives;
    std::vector<std::size_t> dropped;
  };
  // Positions count from 0 in the typing, so an inserted "." shifts nothing: "ABCDEFGHIJKLM" keeps
  // 0 to 10 and drops 11 and 12. In "/DIR.ABCD/GAME.DSKX" the "D" stands at 8 and the "X" at 18. A
  // component removed by ".." takes its dropped characters with it, and a refused name reports
  // none.
  const DroppedCase cases[] = {
      {"GAME.DSK", false, {}},
      {"GAME.DSK EXTRA", false, {8, 9, 10, 11, 12, 13}},
      {"GAME.DSKX", false, {8}},
      {"GAME.DSK ", false, {8}},
      {"ABCDEFGHIJ", false, {}},
      {"ABCDEFGHIJKLM", false, {11, 12}},
      {"ABCDEFGH7200", false, {11}},
      {"/DIR.ABCD/GAME.DSKX", false, {8, 18}},
      {"DIR.ABCD/../GAME.DSK", false, {}},
      {"C:GAME.DSKX", true, {10}},
      {"C:\\DIR.ABCD\\GAME.DSK", true, {10}},
      {"GAME.DSK OTHER.X", false, {}},  // refused: a second "."
  };
  for (const DroppedCase& c : cases) {
    const NameOutcome outcome = c.drives ? normalise_name(c.typed, host_with_drives())
                                         : normalise_without_drives(c.typed, "/work");
    EXPECT_EQ(outcome.dropped, c.dropped) << c.typed;
  }
}
}  // namespace
}  // namespace vortalix
