// The tool's own refusals and the hints after a failure, as the user reads
// them on standard error, against the fake host with a POSIX host's words
// and with Windows' (its programs end in ".exe", its document is
// README.txt, "/?" asks for help, the console is CON). Each row holds the
// whole of standard error on each host; a hint never reaches standard
// output, and none follows a line that says enough.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "driver/stderr_lines.h"
#include "in_process/fake_host.h"
#include "run/run.h"
#include "support/case_names.h"

namespace vortalix::testing {
namespace {

// Runs the tool on a fake host and compares the whole of standard error with the expected text,
// once per host's words. Each table row sets up files and faults, hands over the arguments, and
// gives the exit status and two texts; one parameterised test walks the rows twice. Three tests
// after it cover a start without a name, a hang-up, and refusals worded straight from a run's
// summary. A fake host starts with the POSIX words; assigning these words before the run turns it
// into a Windows one.
const HostWords WINDOWS_WORDS{".exe", "README.txt", true, HostCondition::console_device,
                              "the closing of its console window, a logoff or a shutdown"};

// One scenario, run on both hosts. The rows are filled by position, so a field added or moved here
// shifts the values in all of them. The arrangement is called once for each host and has to build
// its files and faults on the host it is given, keeping nothing between calls.
struct RefusalCase {
  const char* what;
  std::function<void(FakeHost&)> arrange;
  // The words as a shell would hand them over, already split at blanks. The tool joins them again
  // with one blank each, which is what the rows on joined names depend on.
  std::vector<std::string> arguments;
  // The same on both hosts, as the words change only the text. A refused row ends with the number
  // that its line gives in parentheses, such as 55 for "error 55"; a conversion ends with 0.
  int exit_status;
  std::string posix;    // the whole of standard error with a POSIX host's words
  std::string windows;  // and with Windows' words
};

// Paths are given in full under /work, while the rows' arguments are relative to it:
// "/work/GAME.DSK" here is "GAME.DSK" there.
void add_image(FakeHost& host, const std::string& path) {
  host.files.add_file(path, patterned_dsk_image());
}

// 15 folders of 8 letters: 143 characters with the file's name, more than
// the 129 of a DOS name.
std::string deep_folders() {
  // Gives "AAAAAAAA/BBBBBBBB/" and so on up to "OOOOOOOO/": 15 times 9 is 135 characters, and the
  // 8 of "GAME.DSK" make 143. No single part is longer than a DOS name's 8 letters, so the total
  // length is all there is to refuse.
  std::string folders;
  for (char letter = 'A'; letter < 'A' + 15; ++letter) {
    folders.append(8, letter);
    folders += '/';
  }
  return folders;
}

// Starts at the colon, since the file's name goes before it, and ends with the newline of standard
// error. The last test cuts that newline off again, so the text must keep exactly one at its end.
const std::string SAME_NAME =
    ": file already open (error 55: the DSK image is named as a raw image, so the raw image "
    "would be the image itself)\n";
// Expected where the place refuses the raw image: a read-only file, a folder without permission, a
// read-only medium. The second form differs only in the ".exe" of the program's name.
const std::string ELSEWHERE =
    "vortalix: vortalix-convert-all -o DIR writes the raw image into the folder DIR instead\n";
const std::string ELSEWHERE_EXE =
    "vortalix: vortalix-convert-all.exe -o DIR writes the raw image into the folder DIR "
    "instead\n";
// Stands only where the length is the sole reason. "GA+E.DSK" in the same folders is 143
// characters too, but its plus sign is refused as well, so that row expects the bare "(error 64)"
// and no hint: running the tool in the image's folder would not help there.
const std::string TOO_LONG =
    ": bad file name (error 64: longer than the 129 characters that a DOS name may hold)\n";

// The rows join the strings above while the program starts up, and globals of one file are built
// in the order they are written. Those strings therefore have to stay above this table; moved
// below it, they would be read before they are built.
const RefusalCase REFUSAL_CASES[] = {
    // What the raw image would have been.
    {"a .720 given as the image",
     [](FakeHost& host) { add_image(host, "/work/GAME.720"); },
     {"GAME.720"},
     55,
     "vortalix: GAME.720" + SAME_NAME,
     "vortalix: GAME.720" + SAME_NAME},
    {"a raw image that is a link to the image",
     [](FakeHost& host) {
       add_image(host, "/work/GAME.DSK");
       // The link comes first and its target second. The two names differ, so comparing names
       // would let this pair through; it takes the files' identity to tell that writing GAME.720
       // would overwrite the image.
       host.files.add_link("/work/GAME.720", "/work/GAME.DSK");
     },
     {"GAME.DSK"},
     55,
     "vortalix: GAME.720: file already open (error 55: a link to the DSK image: the raw image "
     "would be the image itself)\n",
     "vortalix: GAME.720: file already open (error 55: a link to the DSK image: the raw image "
     "would be the image itself)\n"},
    // The file the alias guard keeps, in the user's words.
    {"a raw image name that is only another file's alias",
     [](FakeHost& host) {
       add_image(host, "/work/MONKEY~1.DSK");
       // The image's name makes the raw image MONKEY~1.720, and no file is added under that name.
       // It reaches this long-named file as its alias, so the refusal names "Monkey Island.720",
       // the file that would have been lost, and not the name the tool worked out.
       host.files.add_file("/work/Monkey Island.720", bytes_of("another game"));
     },
     {"MONKEY~1.DSK"},
     75,
     "vortalix: Monkey Island.720: path/file access error (error 75: the raw image's name is "
     "this file's alias, and a file reached by its alias is never overwritten)\n",
     "vortalix: Monkey Island.720: path/file access error (error 75: the raw image's name is "
     "this file's alias, and a file reached by its alias is never overwritten)\n"},
    // The DOS length limit, and where the name is short enough.
    {"a name refused only for its length",
     [](FakeHost& host) { add_image(host, "/work/" + deep_folders() + "GAME.DSK"); },
     {deep_folders() + "GAME.DSK"},
     64,
     "vortalix: " + deep_folders() + "GAME.DSK" + TOO_LONG +
         "vortalix: run the tool in the image's folder, with the file's name alone (vortalix "
         "GAME.DSK)\n",
     "vortalix: " + deep_folders() + "GAME.DSK" + TOO_LONG +
         "vortalix: run the tool in the image's folder, with the file's name alone (vortalix.exe "
         "GAME.DSK)\n"},
    {"a name too long and refused for a character as well",
     [](FakeHost&) {},
     {deep_folders() + "GA+E.DSK"},
     64,
     "vortalix: " + deep_folders() + "GA+E.DSK: bad file name (error 64)\n",
     "vortalix: " + deep_folders() + "GA+E.DSK: bad file name (error 64)\n"},
    // The keyboard: Windows names its console.
    {"the keyboard as the image",
     [](FakeHost& host) {
       host.files.add_file("/work/CON");
       // Both marks are set, as a keyboard is also a character device. The number is 54 on either
       // host, but only the Windows words know CON as the console and add the reason.
       host.files.file("/work/CON").keyboard = true;
       host.files.file("/work/CON").character_device = true;
     },
     {"CON"},
     54,
     "vortalix: CON: bad file mode (error 54)\n",
     "vortalix: CON: bad file mode (error 54: a device name: the console)\n"},

    // A raw image that its place refuses: written elsewhere.
    {"a raw image marked read-only",
     [](FakeHost& host) {
       add_image(host, "/work/GAME.DSK");
       host.files.add_file("/work/GAME.720", bytes_of("older"));
       // Here the older file itself refuses to be written; in the next rows no GAME.720 exists and
       // its creation is what fails.
       host.files.file("/work/GAME.720").read_only = true;
     },
     {"GAME.DSK"},
     75,
     "vortalix: GAME.720: path/file access error (error 75: the file is marked read-only)\n" +
         ELSEWHERE,
     "vortalix: GAME.720: path/file access error (error 75: the file is marked read-only)\n" +
         ELSEWHERE_EXE},
    {"a folder that takes no new file",
     [](FakeHost& host) {
       add_image(host, "/work/GAME.DSK");
       // The first creation fails. The fault decides the error number and the condition decides
       // the words in parentheses: access denied gives 75 with "permission denied", and in the
       // rows below write protection gives 70 and a lack of room 67.
       host.files.fail(Operation::create, 1, Fault::access_denied,
                       HostCondition::permission_denied);
     },
     {"GAME.DSK"},
     75,
     "vortalix: GAME.720: path/file access error (error 75: permission denied)\n" + ELSEWHERE,
     "vortalix: GAME.720: path/file access error (error 75: permission denied)\n" + ELSEWHERE_EXE},
    {"a read-only medium",
     [](FakeHost& host) {
       add_image(host, "/work/GAME.DSK");
       host.files.fail(Operation::create, 1, Fault::write_protected,
                       HostCondition::read_only_file_system);
     },
     {"GAME.DSK"},
     70,
     "vortalix: GAME.720: permission denied (error 70: read-only file system)\n" + ELSEWHERE,
     "vortalix: GAME.720: permission denied (error 70: read-only file system)\n" + ELSEWHERE_EXE},
    {"a raw image that a full disk refuses: no other folder is hinted",
     [](FakeHost& host) {
       add_image(host, "/work/GAME.DSK");
       host.files.fail(Operation::create, 1, Fault::no_room, HostCondition::no_space);
     },
     {"GAME.DSK"},
     67,
     "vortalix: GAME.720: too many files (error 67: no space left on device)\n",
     "vortalix: GAME.720: too many files (error 67: no space left on device)\n"},

    // The command tail: joined arguments, then joined blanks, then options.
    {"two images, joined",
     [](FakeHost& host) {
       // Both images exist, yet the joined name "dos.dsk uno.dsk" does not and is no DOS name
       // either, hence 64. No entry differs from it merely in its blanks, so the hint counts the
       // arguments instead of quoting a name.
       add_image(host, "/work/dos.dsk");
       add_image(host, "/work/uno.dsk");
     },
     {"dos.dsk", "uno.dsk"},
     64,
     "vortalix: dos.dsk uno.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the 2 arguments were joined into one name; vortalix-convert-all converts "
     "several images and folders\n",
     "vortalix: dos.dsk uno.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the 2 arguments were joined into one name; vortalix-convert-all.exe converts "
     "several images and folders\n"},
    {"a name with two blanks, typed without quotes",
     [](FakeHost& host) { add_image(host, "/work/Space  Quest.dsk"); },
     {"Space", "Quest.dsk"},
     64,
     "vortalix: Space Quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"Space  Quest.dsk\"\n",
     "vortalix: Space Quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"Space  Quest.dsk\"\n"},
    {"the same in a folder, with three blanks",
     [](FakeHost& host) { add_image(host, "/work/images/Space   Quest.dsk"); },
     {"images/Space", "Quest.dsk"},
     64,
     "vortalix: images/Space Quest.dsk: no such file or directory, and not a DOS name (error "
     "64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"images/Space   Quest.dsk\"\n",
     "vortalix: images/Space Quest.dsk: no such file or directory, and not a DOS name (error "
     "64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"images/Space   Quest.dsk\"\n"},
    {"the same in another case",
     [](FakeHost& host) { add_image(host, "/work/Space  Quest.dsk"); },
     {"space", "quest.dsk"},
     64,
     "vortalix: space quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"Space  Quest.dsk\"\n",
     "vortalix: space quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the arguments were joined with one blank each; quote the name as it is: "
     "\"Space  Quest.dsk\"\n"},
    {"a first argument that names an entry comes first",
     [](FakeHost& host) {
       // This entry decides the hint. Without it, the two-blank name below would bring the advice
       // to quote, as in the rows above; with it, the first argument is an image in its own right,
       // so the two arguments are taken for two names.
       add_image(host, "/work/Space");
       add_image(host, "/work/Space  Quest.dsk");
     },
     {"Space", "Quest.dsk"},
     64,
     "vortalix: Space Quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the 2 arguments were joined into one name; vortalix-convert-all converts "
     "several images and folders\n",
     "vortalix: Space Quest.dsk: no such file or directory, and not a DOS name (error 64)\n"
     "vortalix: the 2 arguments were joined into one name; vortalix-convert-all.exe converts "
     "several images and folders\n"},
    {"an option",
     [](FakeHost&) {},
     {"--help"},
     53,
     "vortalix: --help: file not found (error 53)\n"
     "vortalix: the tool takes no options, only the name of one DSK image (see man vortalix)\n",
     "vortalix: --help: file not found (error 53)\n"
     "vortalix: the tool takes no options, only the name of one DSK image (see README.txt)\n"},
    {"Windows' ask for help",
     [](FakeHost&) {},
     {"/?"},
     64,
     "vortalix: /?: bad file name (error 64)\n",
     "vortalix: /?: bad file name (error 64)\n"
     "vortalix: the tool takes no options, only the name of one DSK image (see README.txt)\n"},

    // Lines that say enough.
    {"a missing image",
     [](FakeHost&) {},
     {"missing.dsk"},
     53,
     "vortalix: missing.dsk: file not found (error 53)\n",
     "vortalix: missing.dsk: file not found (error 53)\n"},
    {"a conversion",
     [](FakeHost& host) { add_image(host, "/work/GAME.DSK"); },
     {"GAME.DSK"},
     0,
     "",
     ""},
};

// Needs no members of its own: the row is the parameter, and each test builds its hosts itself.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, TellTheirReasonAndAtMostOneHintOnStandardErrorOnEachHost) {
  const RefusalCase& c = GetParam();
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows' words" : "a POSIX host's words");
    // A fresh host for each pass, so that files, counted faults and collected output of the POSIX
    // pass cannot reach the Windows one.
    FakeHost host;
    if (windows) host.files.words = WINDOWS_WORDS;
    c.arrange(host);
    EXPECT_EQ(host.run_arguments(c.arguments), c.exit_status);
    // Compares the whole text, so a second hint, a missing newline or a hint on a line that says
    // enough fails the row.
    EXPECT_EQ(host.console.errors, windows ? c.windows : c.posix);
    // The prefix with its colon opens the tool's own lines, so finding it here would mean that one
    // had strayed into standard output.
    EXPECT_EQ(host.console.output.find("vortalix:"), std::string::npos);
  }
}

// The last argument names the tests from their rows. GoogleTest wants these names unique, so two
// rows must not come out with the same one.
INSTANTIATE_TEST_SUITE_P(Rows, Refusals, ::testing::ValuesIn(REFUSAL_CASES), ByWhat());

// A double click starts the tool in a window of its own with no name: the
// usage line, then what to drop where. From a console, the usage line alone.
TEST(DoubleClick, TellsWhatToDropAfterTheUsageLine) {
  for (const bool own_window : {true, false}) {
    SCOPED_TRACE(own_window ? "a window of its own" : "started from a console");
    FakeHost host;
    // Set in both passes, so that the window alone makes the difference. The hint also needs the
    // ".exe" from these words.
    host.files.words = WINDOWS_WORDS;
    host.console.own_window = own_window;
    EXPECT_EQ(host.run(""), 0);
    EXPECT_EQ(host.console.errors,
              own_window ? "vortalix: to convert a DSK image, drop it onto vortalix.exe, or "
                           "several onto vortalix-convert-all.exe\n"
                         : "");
    EXPECT_EQ(host.console.output.find("vortalix:"), std::string::npos);
  }
}

// Windows ends a run as a hang-up when its console window closes, or at a
// logoff or shutdown: the stop line says so in those words, and no hint
// follows.
TEST(StopLine, NamesTheHangUpInTheHostsWords) {
  for (const bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "Windows' words" : "a POSIX host's words");
    FakeHost host;
    if (windows) host.files.words = WINDOWS_WORDS;
    host.files.add_file("/work/GAME.DSK", patterned_dsk_image());
    // Signal 1 arrives with the second read of the image, so the run ends with 128 + 1 = 129. By
    // then only the first piece has been handed on, and it is 24,999 bytes long, one less than the
    // 25,000 of those that follow; the record read together with the stop is not counted.
    host.stop_at(Operation::read, "/work/GAME.DSK", 2, 1);
    EXPECT_EQ(host.run("GAME.DSK"), 129);
    EXPECT_EQ(host.console.errors,
              windows ? "vortalix: GAME.720: stopped by the closing of its console window, a "
                        "logoff or a shutdown; it holds the first 24,999 bytes\n"
                      : "vortalix: GAME.720: stopped by SIGHUP; it holds the first 24,999 bytes\n");
  }
}

// Refusals that the output open words but that these rows cannot bring
// about on the fake host: the line as the run's summary gives it.
TEST(RefusalReason, WordsEveryRefusalOfTheRawImage) {
  // No file is opened and nothing is converted here: the test fills in the fields that a refused
  // open would leave behind and asks for the line alone.
  struct ReasonCase {
    RawImageRefusal refusal;
    ErrorNumber number;
    std::string line;
  } const cases[] = {
      {RawImageRefusal::same_entry, error::file_already_open,
       "vortalix: GAME.720" + SAME_NAME.substr(0, SAME_NAME.size() - 1)},
      {RawImageRefusal::same_bytes, error::file_already_open,
       "vortalix: GAME.720: file already open (error 55: a file of the DSK image's size that "
       "begins with its first record: the raw image would be the image itself or a copy of it)"},
      // The lock's own words are the host's.
      {RawImageRefusal::locked, error::permission_denied,
       "vortalix: GAME.720: permission denied (error 70: another program holds a lock on the "
       "file)"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.line);
    FakeHost host;
    Platform platform{{}, host.console, host.files, host.tone, host.session, host.memory};
    vortalix::Run run(platform, [](vortalix::Run&) {});
    run.failure.first = c.number;
    // Set for all three cases on purpose. Only the locked one shows these words; the other two
    // must print their own reason, which proves that a refusal with words of its own goes before
    // the host's condition.
    run.failure.first_condition = HostCondition::locked_by_another_program;
    // Makes the raw image the file that the line is about, so that it starts with the raw file's
    // name given next.
    run.summary.subject = Subject::raw_image;
    run.summary.raw_file_name = "GAME.720";
    run.summary.raw_image_refusal = c.refusal;
    std::array<char, 400> room{};
    // Both calls are given the same buffer, so the line is compared before the hint is asked for.
    // The expected lines carry no newline, unlike the texts of standard error in the table.
    EXPECT_EQ(error_line(run, 0, room.data(), room.size()), c.line);
    // Even the same-name refusal and the lock bring no hint: their reason says enough.
    EXPECT_EQ(hint_line(run, room.data(), room.size()), "");
  }
}

}  // namespace
}  // namespace vortalix::testing
