// Every error number the tool can raise, reached at its step through the
// fake host, with what the run leaves behind: the message, the exit status,
// the DSK image, the raw image, the handles, the tone and the break key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/main_flow.h"
#include "in_process/fake_host.h"
#include "support/expected_output.h"

namespace vortalix::testing {
namespace {

// Runs the whole tool once per Row of a table and compares what it leaves with the row's columns.
// make_rows() builds the table, add_device_rows() crosses device conditions with steps, and
// error_lines() holds the standard error text, joined to a row by its name. For each row the test
// fills a FakeHost, lets the row's setup arm faults, takes a snapshot, calls run_to_end() and
// checks the result. Faults are placed by call number, so a change in how often the tool opens,
// reads, writes or closes a file moves rows to other steps.
const std::string DSK = "/work/GAME.DSK";
// GAME.DSK on the command line gives this output path. It is the default of Row::raw_path, so a
// row with another input name has to give its own.
const std::string RAW = "/work/GAME.720";

// What the raw image holds after the run.
enum class RawImage {
  absent,     // never created
  // Needs a raw image that the row's setup put there; the test asserts that one existed before it
  // compares the bytes.
  untouched,  // as it was before the run
  // The file was created, but no byte of a block reached it. For a raw image that existed before,
  // the same failures give untouched instead, because its old bytes are not cut before the first
  // block is written.
  empty,
  prefix,  // the first prefix_length disk bytes, nothing else
  whole,   // the whole disk
};

// The nth (from 1) allocation of a size is refused.
struct Refusal {
  std::size_t size;
  // Counts only requests of exactly this size. {512, 2} lets the existence check have its 512-byte
  // buffer and refuses the next request of 512 bytes, the output's block.
  int nth;
};

// One run and its expected end. The table fills the fields by position, so a new field belongs at
// the end with a default. Take care with shown and raw_path: both are strings, and swapping them
// still compiles.
struct Row {
  // Serves as the test's name and as the key into error_lines(), so it must be unique and hold
  // only letters, digits and underscores, as GoogleTest demands of parameter names.
  std::string name;
  // Called after the DSK image has been added and before the snapshot. It can therefore change or
  // link that file, and whatever it adds counts as the state before the run.
  std::function<void(FakeHost&)> setup;
  std::string command_line;
  int error;  // 0: the image converts
  // A view that owns nothing, so it must point at text that outlives the table, such as a literal
  // or a constant. It has no line end; expected_console() adds that. Rows with error 0 leave it
  // empty, and it is not read for them.
  std::string_view message;
  RawImage raw;
  // Read only when raw is RawImage::prefix; the other outcomes imply their own length, so they
  // pass 0 here just to reach the later fields.
  std::size_t prefix_length = 0;
  // The console bytes between the banner and the message.
  std::string shown = "";
  // The one path the run may create. It matters for absent rows too: MISSING.DSK has to be checked
  // against /work/MISSING.720, since looking for GAME.720 would prove nothing about that run.
  std::string raw_path = RAW;
  // For a refusal that has to skip earlier requests of the same size. Rows that can refuse a size
  // from its first request on set the fake host's refuse_size in their setup instead.
  std::optional<Refusal> refusal = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without
// it, a failing test would print the row as raw object bytes instead of its name.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The bytes of the disk appended by the end of piece n.
constexpr std::size_t appended_through(int piece) {
  // Piece 1 is one byte short because the first byte of the image is not part of the disk; the
  // later ones bring 25,000 bytes each. Piece 4 ends at 24,999 + 3 * 25,000 = 99,999 and piece 29
  // at 724,999. Piece 30 brings only the remaining 12,281, so the formula no longer holds and the
  // disk's size is returned. The progress follows from the same sums: 99,999 of 737,280 bytes is
  // 13.56 percent, shown as 13.
  return piece >= 30 ? 737280 : 24999 + static_cast<std::size_t>(piece - 1) * 25000;
}

// Redirected progress as a failure finds it, up to the message.
const std::string SHOWN_THROUGH_PIECE_4 = " 6 % 10 % 13 %";
// After piece 29 the second line holds 60 columns: the longest message does
// not fit behind them and starts a line of its own.
const std::string SHOWN_THROUGH_PIECE_29_THEN_LINE_END =
    " 6 % 10 % 13 % 16 % 20 % 23 % 27 % 30 % 33 % 37 % 40 % 44 % 47 % 50 % 54 % 57 %\r\n"
    " 61 % 64 % 67 % 71 % 74 % 77 % 81 % 84 % 88 % 91 % 94 % 98 %\r\n";

// The console text of a run that fails only after the last piece has been appended: at the last
// block's write or at the close of either file.
const std::string& ALL_SHOWN = PROGRESS_BYTES;

// Fault at the nth call of an operation.
std::function<void(FakeHost&)> at(Operation operation, int nth, Fault fault) {
  // Calls count from 1. In a plain run open 1 is the existence check, 2 the DSK image for its
  // records, 3 the raw image and 4 its reopening after it was created; closes 1, 2 and 3 are the
  // check's, the DSK image's and the raw image's. The numbers shift with the path taken: when open
  // 2 is refused with a fault that allows a fall-back, open 3 is the DSK image's next try.
  return [=](FakeHost& host) { host.files.fail(operation, nth, fault); };
}

// The same, with the host's condition behind the fault.
std::function<void(FakeHost&)> with_condition(Operation operation, int nth, Fault fault,
                                              HostCondition condition) {
  // The condition leaves the error number alone and adds its text to the line on standard error. A
  // device condition without one ends in "(error 57)", with io_error in "(error 57: input/output
  // error)".
  return [=](FakeHost& host) { host.files.fail(operation, nth, fault, condition); };
}

// Wraps another setup so that it meets a raw image already in place. Pass nullptr when the file
// itself is all the row needs.
std::function<void(FakeHost&)> existing_raw_image(std::function<void(FakeHost&)> then) {
  return [then](FakeHost& host) {
    // Comes before the wrapped setup, which may want to reach the file, as read_only_output does
    // to mark it. The 900,000 equal bytes are longer than the disk and unlike its pattern, so an
    // early cut or a stray write shows up against the snapshot.
    host.files.add_file(RAW, std::vector<std::byte>(900000, std::byte{0x42}));
    if (then) then(host);
  };
}

const auto NOTHING = [](FakeHost&) {};

// The line on standard error after each row's run, without its line end:
// the input's name for its own steps, the raw image's for the output's.
std::map<std::string, std::string>& error_lines() {
  // Every row needs an entry, also one that converts: its empty string means that standard error
  // stays empty, while a missing key fails the test. The clause about the bytes held appears once
  // the cut has gone through. A full disk at block 1 thus says "the first 0 bytes", while a
  // refused cut says nothing of them. It reads "it holds" after an output failure and "GAME.720
  // holds" after an input failure.
  static std::map<std::string, std::string> lines = {
      {"check_buffer_refused", "vortalix: GAME.DSK: out of memory (error 7)"},
      {"record_buffer_refused", "vortalix: GAME.DSK: out of memory (error 7)"},
      {"output_block_refused", "vortalix: GAME.720: out of memory (error 7)"},
      {"output_block_refused_existing_raw_image", "vortalix: GAME.720: out of memory (error 7)"},
      {"first_piece_copy_refused", "vortalix: GAME.DSK: out of string space (error 14)"},
      {"first_piece_copy_refused_existing_raw_image",
       "vortalix: GAME.DSK: out of string space (error 14)"},
      {"last_piece_copy_refused",
       "vortalix: GAME.DSK: out of string space (error 14); GAME.720 holds the first 724,999 "
       "bytes"},
      {"record_open_drive_not_ready", "vortalix: GAME.DSK: disk not ready (error 71)"},
      {"output_open_unknown_medium", "vortalix: GAME.720: disk-media error (error 72)"},
      {"create_device_not_ready", "vortalix: GAME.720: device timeout (error 24)"},
      {"missing_input", "vortalix: MISSING.DSK: file not found (error 53)"},
      {"input_gone_before_the_record_open", "vortalix: GAME.DSK: file not found (error 53)"},
      {"check_open_other_failure", "vortalix: GAME.DSK: file not found (error 53)"},
      {"keyboard_at_the_record_open", "vortalix: KYBD:: bad file mode (error 54)"},
      {"screen_at_the_check", "vortalix: SCRN:: bad file mode (error 54)"},
      {"console_at_the_check", "vortalix: cons:: bad file mode (error 54)"},
      {"printer_at_the_check", "vortalix: LPT3:: bad file mode (error 54)"},
      {"output_named_like_the_input",
       "vortalix: game.720: file already open (error 55: the DSK image is named as a raw image, so "
       "the raw image would be the image itself)"},
      {"input_shaped_into_the_output_name",
       "vortalix: ABCDEFGH.720: file already open (error 55: the DSK image is named as a raw "
       "image, so the raw image would be the image itself)"},
      {"output_linked_to_the_input",
       "vortalix: GAME.720: file already open (error 55: a link to the DSK image: the raw image "
       "would be the image itself)"},
      {"serial_port_present", "vortalix: COM1:.720: file already open (error 55)"},
      {"raw_mode_refused", "vortalix: GAME.DSK: device I/O error (error 57)"},
      {"disk_full_at_the_first_block",
       "vortalix: GAME.720: disk full (error 61); it holds the first 0 bytes"},
      {"disk_full_in_piece_1",
       "vortalix: GAME.720: disk full (error 61); it holds the first 10,000 bytes"},
      {"disk_full_at_the_last_block",
       "vortalix: GAME.720: disk full (error 61); it holds the first 737,279 bytes"},
      {"disk_full_reported_by_the_write",
       "vortalix: GAME.720: disk full (error 61); it holds the first 4,096 bytes"},
      {"record_1_seek_refused", "vortalix: GAME.DSK: bad record number (error 63)"},
      {"record_5_seek_refused",
       "vortalix: GAME.DSK: bad record number (error 63); GAME.720 holds the first 99,999 bytes"},
      {"two_dots_in_the_file_name",
       "vortalix: A.B.C: no such file or directory, and not a DOS name (error 64)"},
      {"name_starting_with_a_dot",
       "vortalix: .DSK: no such file or directory, and not a DOS name (error 64)"},
      {"wildcard", "vortalix: GAME*.DSK: bad file name (error 64)"},
      {"tab", "vortalix: ^I: bad file name (error 64)"},
      {"check_open_bad_name", "vortalix: GAME.DSK: bad file name (error 64)"},
      {"create_bad_name", "vortalix: GAME.720: bad file name (error 64)"},
      {"long_name_with_extension",
       "vortalix: VERYLONGNAME.DSK: no such file or directory, and not a DOS name (error 64)"},
      {"second_word_with_extension",
       "vortalix: GAME.DSK OTHER.X: no such file or directory, and not a DOS name (error 64)"},
      {"above_the_root", "vortalix: ../../GAME.DSK: bad file name (error 64)"},
      {"refused_character",
       "vortalix: GAME+.DSK: no such file or directory, and not a DOS name (error 64)"},
      {"create_no_room", "vortalix: GAME.720: too many files (error 67)"},
      {"create_other_failure", "vortalix: GAME.720: too many files (error 67)"},
      {"output_open_no_room", "vortalix: GAME.720: too many files (error 67)"},
      {"output_open_other_failure", "vortalix: GAME.720: too many files (error 67)"},
      {"output_open_other_failure_existing_raw_image",
       "vortalix: GAME.720: too many files (error 67)"},
      {"reopen_after_create_other_failure", "vortalix: GAME.720: too many files (error 67)"},
      {"pipe", "vortalix: PIPE:: device unavailable (error 68)"},
      {"drive_letter", "vortalix: C:GAME.DSK: device unavailable (error 68)"},
      {"serial_port_missing", "vortalix: COM1:: device unavailable (error 68)"},
      {"serial_port_whose_line_settings_cannot_be_set",
       "vortalix: COM1:: device I/O error (error 57)"},
      {"second_serial_port_missing", "vortalix: COM2:: device unavailable (error 68)"},
      {"no_working_directory", "vortalix: GAME.DSK: device unavailable (error 68)"},
      {"reopen_after_create_sharing_violation", "vortalix: GAME.720: permission denied (error 70)"},
      {"record_1_read_refused", "vortalix: GAME.DSK: path/file access error (error 75)"},
      {"block_9_write_refused",
       "vortalix: GAME.720: path/file access error (error 75); it holds the first 4,096 bytes"},
      {"last_block_write_refused",
       "vortalix: GAME.720: path/file access error (error 75); it holds the first 736,768 bytes"},
      {"directory_as_input",
       "vortalix: IMAGES.DSK: path/file access error (error 75: is a directory)"},
      {"read_only_output",
       "vortalix: GAME.720: path/file access error (error 75: the file is marked read-only)\n"
       "vortalix: vortalix-convert-all -o DIR writes the raw image into the folder DIR instead"},
      {"record_open_other_failure", "vortalix: GAME.DSK: path/file access error (error 75)"},
      {"create_access_denied", "vortalix: GAME.720: path/file access error (error 75)"},
      {"reopen_after_create_access_denied",
       "vortalix: GAME.720: path/file access error (error 75)"},
      {"reopen_after_create_not_found", "vortalix: GAME.720: file not found (error 53)"},
      {"check_close_refused", "vortalix: GAME.DSK: path/file access error (error 75)"},
      {"dsk_close_refused",
       "vortalix: GAME.DSK: path/file access error (error 75); GAME.720 holds the first 737,280 "
       "bytes"},
      {"missing_directory", "vortalix: NODIR\\GAME.DSK: path not found (error 76)"},
      {"record_open_path_not_found", "vortalix: GAME.DSK: path not found (error 76)"},
      {"output_open_path_not_found", "vortalix: GAME.720: path not found (error 76)"},
      {"raw_image_locked_by_another_run",
       "vortalix: GAME.720: permission denied (error 70: another program holds a lock on the "
       "file)"},
      {"raw_image_identity_unreadable",
       "vortalix: GAME.720: device I/O error (error 57: input/output error)"},
      {"raw_image_identity_unreadable_existing_raw_image",
       "vortalix: GAME.720: device I/O error (error 57: input/output error)"},
      {"dsk_image_identity_unreadable_at_the_output_open",
       "vortalix: GAME.720: device I/O error (error 57: input/output error)"},
      {"raw_image_a_copy_of_the_dsk_image",
       "vortalix: GAME.720: file already open (error 55: a file of the DSK image's size that "
       "begins with its first record: the raw image would be the image itself or a copy of it)"},
      {"raw_image_of_the_same_size_and_another_first_record", ""},
      {"raw_image_a_copy_that_cannot_be_opened_for_reading", ""},
      {"bytes_check_dsk_image_read_fails",
       "vortalix: GAME.DSK: device I/O error (error 57: input/output error)"},
      {"bytes_check_raw_image_read_fails",
       "vortalix: GAME.720: device I/O error (error 57: input/output error)"},
      {"cut_refused", "vortalix: GAME.720: path/file access error (error 75)"},
      {"cut_refused_existing_raw_image", "vortalix: GAME.720: path/file access error (error 75)"},
      {"cut_write_fault_existing_raw_image",
       "vortalix: GAME.720: device fault (error 25: input/output error)"},
      {"record_1_read_fails_existing_raw_image",
       "vortalix: GAME.DSK: device I/O error (error 57: input/output error)"},
      {"fall_back_to_reading", ""},
      {"fall_back_from_a_read_only_medium", ""},
      {"fall_backs_all_sharing_violations", "vortalix: GAME.DSK: permission denied (error 70)"},
      {"fall_backs_all_denied", "vortalix: GAME.DSK: path/file access error (error 75)"},
  };
  // Returned by reference and not const, because add_device_rows() puts its own entries in while
  // the table is being built.
  return lines;
}

// Disk and device conditions, each met at one of four steps.
void add_device_rows(std::vector<Row>& rows) {
  // Several faults may share a number: write_protected and sharing_violation both end as 70 with
  // the same reason, and differ only in the row names made from them.
  struct Condition {
    const char* name;
    Fault fault;
    int error;
    const char* reason;  // on standard error
  } const conditions[] = {
      {"device_not_ready", Fault::device_not_ready, 24, "device timeout"},
      {"write_fault", Fault::write_fault, 25, "device fault"},
      {"out_of_paper", Fault::out_of_paper, 27, "out of paper"},
      {"device_condition", Fault::device_condition, 57, "device I/O error"},
      {"no_such_unit", Fault::no_such_unit, 68, "device unavailable"},
      {"write_protected", Fault::write_protected, 70, "permission denied"},
      {"sharing_violation", Fault::sharing_violation, 70, "permission denied"},
      {"drive_not_ready", Fault::drive_not_ready, 71, "disk not ready"},
      {"unknown_medium", Fault::unknown_medium, 72, "disk-media error"},
  };
  for (const Condition& c : conditions) {
    const std::string name = c.name;
    // The part shared by the four lines. For drive_not_ready it is ": disk not ready (error 71)",
    // which follows the name of the file the step was working on.
    const std::string reason =
        std::string(": ") + c.reason + " (error " + std::to_string(c.error) + ")";
    // Assignment through the index replaces an entry already there, so a generated name must not
    // match one written out in error_lines() or in make_rows().
    error_lines()["check_open_" + name] = "vortalix: GAME.DSK" + reason;
    // 99,999 is appended_through(4) written with its comma, and 4,096 below is 8 * 512. The
    // numbers in these texts and in the rows have to be changed together.
    error_lines()["record_5_read_" + name] =
        "vortalix: GAME.DSK" + reason + "; GAME.720 holds the first 99,999 bytes";
    error_lines()["block_9_write_" + name] =
        "vortalix: GAME.720" + reason + "; it holds the first 4,096 bytes";
    // The close is refused after every block was written, so the run ends with an error although
    // the raw image is complete.
    error_lines()["raw_close_" + name] =
        "vortalix: GAME.720" + reason + "; it holds the first 737,280 bytes";
    // The existence check's open: nothing is created.
    rows.push_back({"check_open_" + name, at(Operation::open, 1, c.fault), "GAME.DSK", c.error,
                    UNDOCUMENTED, RawImage::absent});
    // Reading record 5: pieces 1 to 4 are appended, and all reach the file.
    rows.push_back({"record_5_read_" + name, at(Operation::read, 5, c.fault), "GAME.DSK", c.error,
                    UNDOCUMENTED, RawImage::prefix, appended_through(4), SHOWN_THROUGH_PIECE_4});
    // Writing block 9 (write 1 is the cut): the blocks before it stay.
    rows.push_back({"block_9_write_" + name, at(Operation::write, 10, c.fault), "GAME.DSK", c.error,
                    UNDOCUMENTED, RawImage::prefix, 8 * 512});
    // Closing the raw image after the last piece.
    rows.push_back({"raw_close_" + name, at(Operation::close, 3, c.fault), "GAME.DSK", c.error,
                    UNDOCUMENTED, RawImage::whole, 0, ALL_SHOWN});
  }
}

// Builds the whole table, grouped mostly by error number. The expected raw image tells how far a
// run got: absent means it stopped before the create, empty after the create but before the first
// block's bytes, prefix or whole later. With a raw image already in place, untouched stands for
// both of the first two stages.
std::vector<Row> make_rows() {
  std::vector<Row> rows = {
      // 7: no memory for a file's buffer.
      {"check_buffer_refused", [](FakeHost& h) { h.memory.refuse_size = 512; }, "GAME.DSK", 7,
       NO_MEMORY, RawImage::absent},
      {"record_buffer_refused", [](FakeHost& h) { h.memory.refuse_size = 25000; },
       "GAME.DSK", 7, NO_MEMORY, RawImage::absent},
      {"output_block_refused", NOTHING, "GAME.DSK", 7, NO_MEMORY, RawImage::empty, 0, "", RAW,
       Refusal{512, 2}},
      {"output_block_refused_existing_raw_image", existing_raw_image(nullptr), "GAME.DSK", 7,
       NO_MEMORY, RawImage::untouched, 0, "", RAW, Refusal{512, 2}},

      // 14: no memory for a piece's copy.
      {"first_piece_copy_refused", [](FakeHost& h) { h.memory.refuse_size = 24999; },
       "GAME.DSK", 14, NO_MEMORY, RawImage::empty},
      {"first_piece_copy_refused_existing_raw_image",
       existing_raw_image([](FakeHost& h) { h.memory.refuse_size = 24999; }), "GAME.DSK", 14,
       NO_MEMORY, RawImage::untouched},
      {"last_piece_copy_refused", [](FakeHost& h) { h.memory.refuse_size = 12281; },
       "GAME.DSK", 14, NO_MEMORY, RawImage::prefix, appended_through(29), SHOWN_THROUGH_PIECE_29_THEN_LINE_END},

      // Device conditions at the other steps that can meet them.
      {"record_open_drive_not_ready", at(Operation::open, 2, Fault::drive_not_ready),
       "GAME.DSK", 71, UNDOCUMENTED, RawImage::absent},
      {"output_open_unknown_medium",
       existing_raw_image(at(Operation::open, 3, Fault::unknown_medium)), "GAME.DSK", 72,
       UNDOCUMENTED, RawImage::untouched},
      {"create_device_not_ready", at(Operation::create, 1, Fault::device_not_ready),
       "GAME.DSK", 24, UNDOCUMENTED, RawImage::absent},

      // 53: the DSK image is missing.
      {"missing_input", NOTHING, "MISSING.DSK", 53, NOT_FOUND, RawImage::absent, 0, "",
       "/work/MISSING.720"},
      {"input_gone_before_the_record_open", at(Operation::open, 2, Fault::not_found),
       "GAME.DSK", 53, NOT_FOUND, RawImage::absent},
      {"check_open_other_failure", at(Operation::open, 1, Fault::other), "GAME.DSK", 53,
       NOT_FOUND, RawImage::absent},

      // 54: a device that refuses the access.
      {"keyboard_at_the_record_open", NOTHING, "KYBD:", 54, FILE_ERROR, RawImage::absent},
      {"screen_at_the_check", NOTHING, "SCRN:", 54, FILE_ERROR, RawImage::absent},
      {"console_at_the_check", NOTHING, "cons:", 54, FILE_ERROR, RawImage::absent},
      {"printer_at_the_check", NOTHING, "LPT3:", 54, FILE_ERROR, RawImage::absent},

      // 55: the output is the input.
      {"output_named_like_the_input",
       [](FakeHost& h) { h.files.add_file("/work/GAME.720", patterned_dsk_image()); },
       "game.720", 55, BAD_NAME, RawImage::untouched},
      {"input_shaped_into_the_output_name",
       [](FakeHost& h) { h.files.add_file("/work/ABCDEFGH.720", patterned_dsk_image()); },
       "ABCDEFGH7200", 55, BAD_NAME, RawImage::untouched, 0, "", "/work/ABCDEFGH.720"},
      {"output_linked_to_the_input", [](FakeHost& h) { h.files.add_link(RAW, DSK); },
       "GAME.DSK", 55, BAD_NAME, RawImage::untouched},
      {"serial_port_present", [](FakeHost& h) { h.files.serial_ports = {"/dev/ttyS0"}; },
       "COM1:", 55, BAD_NAME, RawImage::absent, 0, "", "/work/COM1:.720"},

      // 57: a character device that cannot be switched to raw mode.
      {"raw_mode_refused",
       [](FakeHost& h) {
         // The image keeps its bytes and only changes its kind, so the refused switch to raw mode
         // is what ends the run, not missing data.
         h.files.file(DSK).character_device = true;
         // Call 1 is the first switch to raw mode in the run. The failure comes before the raw
         // image is created, which is why the row expects it absent.
         h.files.fail(Operation::set_raw_mode, 1, Fault::other);
       },
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::absent},
      // COM1: whose line settings cannot be set: refused at the existence
      // check, before the port's second open could find it already open.
      {"serial_port_whose_line_settings_cannot_be_set",
       [](FakeHost& h) {
         // The same port as in serial_port_present, which gets past the check and ends with 55.
         // Only the fault on the next line makes this one end with 57.
         h.files.serial_ports = {"/dev/ttyS0"};
         h.files.fail(Operation::set_raw_mode, 1, Fault::other);
       },
       "COM1:", 57, UNDOCUMENTED, RawImage::absent, 0, "", "/work/COM1:.720"},

      // 61: the disk fills up; what fit stays.
      {"disk_full_at_the_first_block", [](FakeHost& h) { h.files.space_left = 0; },
       "GAME.DSK", 61, DISK_FULL, RawImage::empty},
      {"disk_full_in_piece_1", [](FakeHost& h) { h.files.space_left = 10000; }, "GAME.DSK",
       61, DISK_FULL, RawImage::prefix, 10000},
      {"disk_full_at_the_last_block", [](FakeHost& h) { h.files.space_left = 737279; },
       "GAME.DSK", 61, DISK_FULL, RawImage::prefix, 737279, ALL_SHOWN},
      {"disk_full_reported_by_the_write", at(Operation::write, 10, Fault::disk_full),
       "GAME.DSK", 61, DISK_FULL, RawImage::prefix, 8 * 512},

      // 63: the move to a record is refused.
      {"record_1_seek_refused", at(Operation::seek, 1, Fault::other), "GAME.DSK", 63,
       UNDOCUMENTED, RawImage::empty},
      {"record_5_seek_refused", at(Operation::seek, 5, Fault::other), "GAME.DSK", 63,
       UNDOCUMENTED, RawImage::prefix, appended_through(4), SHOWN_THROUGH_PIECE_4},

      // 64: names the rules refuse, at the existence check.
      {"two_dots_in_the_file_name", NOTHING, "A.B.C", 64, BAD_NAME, RawImage::absent},
      {"name_starting_with_a_dot", NOTHING, ".DSK", 64, BAD_NAME, RawImage::absent},
      {"wildcard", NOTHING, "GAME*.DSK", 64, BAD_NAME, RawImage::absent},
      {"tab", NOTHING, "\t", 64, BAD_NAME, RawImage::absent},
      // A name the file system cannot spell (on Windows: no UTF-16 form).
      {"check_open_bad_name", at(Operation::open, 1, Fault::bad_name), "GAME.DSK", 64,
       BAD_NAME, RawImage::absent},
      {"create_bad_name", at(Operation::create, 1, Fault::bad_name), "GAME.DSK", 64,
       BAD_NAME, RawImage::absent},
      {"long_name_with_extension", NOTHING, "VERYLONGNAME.DSK", 64, BAD_NAME,
       RawImage::absent},
      {"second_word_with_extension", NOTHING, "GAME.DSK OTHER.X", 64, BAD_NAME,
       RawImage::absent},
      {"above_the_root", NOTHING, "../../GAME.DSK", 64, BAD_NAME, RawImage::absent},
      {"refused_character", NOTHING, "GAME+.DSK", 64, BAD_NAME, RawImage::absent},

      // 67: the raw image cannot be had.
      {"create_no_room", at(Operation::create, 1, Fault::no_room), "GAME.DSK", 67,
       UNDOCUMENTED, RawImage::absent},
      {"create_other_failure", at(Operation::create, 1, Fault::other), "GAME.DSK", 67,
       UNDOCUMENTED, RawImage::absent},
      {"output_open_no_room", at(Operation::open, 3, Fault::no_room), "GAME.DSK", 67,
       UNDOCUMENTED, RawImage::absent},
      {"output_open_other_failure", at(Operation::open, 3, Fault::other), "GAME.DSK", 67,
       UNDOCUMENTED, RawImage::absent},
      {"output_open_other_failure_existing_raw_image",
       existing_raw_image(at(Operation::open, 3, Fault::other)), "GAME.DSK", 67,
       UNDOCUMENTED, RawImage::untouched},
      {"reopen_after_create_other_failure", at(Operation::open, 4, Fault::other), "GAME.DSK",
       67, UNDOCUMENTED, RawImage::empty},

      // 68: devices and drives this host does not have.
      {"pipe", NOTHING, "PIPE:", 68, UNDOCUMENTED, RawImage::absent},
      {"drive_letter", NOTHING, "C:GAME.DSK", 68, UNDOCUMENTED, RawImage::absent},
      {"serial_port_missing", NOTHING, "COM1:", 68, UNDOCUMENTED, RawImage::absent},
      {"second_serial_port_missing", [](FakeHost& h) { h.files.serial_ports = {"/dev/ttyS0"}; },
       "COM2:", 68, UNDOCUMENTED, RawImage::absent},
      {"no_working_directory", [](FakeHost& h) { h.files.working_directory = ""; },
       "GAME.DSK", 68, UNDOCUMENTED, RawImage::absent},

      // 70: a sharing violation where no fall-back applies.
      {"reopen_after_create_sharing_violation",
       at(Operation::open, 4, Fault::sharing_violation), "GAME.DSK", 70, UNDOCUMENTED,
       RawImage::empty},

      // 75: access refused.
      {"record_1_read_refused", at(Operation::read, 1, Fault::access_denied), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::empty},
      {"block_9_write_refused", at(Operation::write, 10, Fault::access_denied), "GAME.DSK",
       75, UNDOCUMENTED, RawImage::prefix, 8 * 512},
      {"last_block_write_refused", at(Operation::write, 1441, Fault::access_denied),
       "GAME.DSK", 75, UNDOCUMENTED, RawImage::prefix, 1439 * 512, ALL_SHOWN},
      {"directory_as_input", [](FakeHost& h) { h.files.add_directory("/work/IMAGES.DSK"); },
       "IMAGES.DSK", 75, UNDOCUMENTED, RawImage::absent, 0, "", "/work/IMAGES.720"},
      {"read_only_output",
       existing_raw_image([](FakeHost& h) { h.files.file(RAW).read_only = true; }),
       "GAME.DSK", 75, UNDOCUMENTED, RawImage::untouched},
      {"record_open_other_failure", at(Operation::open, 2, Fault::other), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::absent},
      {"create_access_denied", at(Operation::create, 1, Fault::access_denied), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::absent},
      {"reopen_after_create_access_denied", at(Operation::open, 4, Fault::access_denied),
       "GAME.DSK", 75, UNDOCUMENTED, RawImage::empty},
      {"reopen_after_create_not_found", at(Operation::open, 4, Fault::not_found), "GAME.DSK",
       53, NOT_FOUND, RawImage::empty},
      {"check_close_refused", at(Operation::close, 1, Fault::access_denied), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::absent},
      // The raw image's last block is still written out by the end of the run.
      {"dsk_close_refused", at(Operation::close, 2, Fault::access_denied), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::whole, 0, ALL_SHOWN},

      // 76: a directory that does not exist.
      {"missing_directory", NOTHING, "NODIR\\GAME.DSK", 76, UNDOCUMENTED,
       RawImage::absent, 0, "", "/work/NODIR/GAME.720"},
      {"record_open_path_not_found", at(Operation::open, 2, Fault::path_not_found),
       "GAME.DSK", 76, UNDOCUMENTED, RawImage::absent},
      {"output_open_path_not_found", at(Operation::open, 3, Fault::path_not_found),
       "GAME.DSK", 76, UNDOCUMENTED, RawImage::absent},

      // The raw image's refusals after its open: another run's lock, an
      // identity that cannot be read, the DSK image's bytes. Nothing is cut.
      {"raw_image_locked_by_another_run",
       existing_raw_image([](FakeHost& h) { h.files.locked_elsewhere.insert(RAW); }), "GAME.DSK",
       70, UNDOCUMENTED, RawImage::untouched},
      {"raw_image_identity_unreadable", with_condition(Operation::identity, 1, Fault::device_condition, HostCondition::io_error),
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::empty},
      {"raw_image_identity_unreadable_existing_raw_image",
       existing_raw_image(with_condition(Operation::identity, 1, Fault::device_condition, HostCondition::io_error)),
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::untouched},
      {"dsk_image_identity_unreadable_at_the_output_open",
       existing_raw_image(with_condition(Operation::identity, 2, Fault::device_condition, HostCondition::io_error)),
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::untouched},
      {"raw_image_a_copy_of_the_dsk_image",
       [](FakeHost& h) { h.files.add_file(RAW, patterned_dsk_image()); }, "GAME.DSK", 55,
       BAD_NAME, RawImage::untouched},
      // The control: one byte of the first record differs.
      {"raw_image_of_the_same_size_and_another_first_record",
       [](FakeHost& h) {
         // A full copy of the DSK image has the matching size that makes the tool compare first
         // records, so the byte changed below is what decides between refusing and converting.
         h.files.add_file(RAW, patterned_dsk_image());
         // Index 24,999 is the last byte of the 25,000-byte first record, so a comparison that
         // stopped one byte early would still take the file for a copy. The old file is also
         // longer than the disk, since the image has a byte in front of it; the result is whole
         // only if the old tail was cut off.
         h.files.file(RAW).data[24999] ^= std::byte{1};
       },
       "GAME.DSK", 0, "", RawImage::whole},
      // Open 4 is the raw image's own open for reading: a file that cannot
      // be read is not the DSK image, which was read.
      {"raw_image_a_copy_that_cannot_be_opened_for_reading",
       [](FakeHost& h) {
         h.files.add_file(RAW, patterned_dsk_image());
         // The same call and fault end reopen_after_create_access_denied with 75. There open 4 is
         // the raw image's only way to be written; here it serves the comparison alone, and the
         // run goes on without it.
         h.files.fail(Operation::open, 4, Fault::access_denied);
       },
       "GAME.DSK", 0, "", RawImage::whole},
      {"bytes_check_dsk_image_read_fails",
       [](FakeHost& h) {
         h.files.add_file(RAW, patterned_dsk_image());
         // Read 1 is usually record 1 of the conversion. With a raw image of the DSK image's size
         // in place it belongs to the comparison, which reads the DSK image first; hence GAME.DSK
         // in the error line.
         h.files.fail(Operation::read, 1, Fault::device_condition, HostCondition::io_error);
       },
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::untouched},
      {"bytes_check_raw_image_read_fails",
       [](FakeHost& h) {
         h.files.add_file(RAW, patterned_dsk_image());
         // The comparison's second read takes the raw image's first record, so this failure is
         // reported under GAME.720. Nothing has been cut yet, and the file keeps its bytes.
         h.files.fail(Operation::read, 2, Fault::device_condition, HostCondition::io_error);
       },
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::untouched},

      // The cut (write 1) comes with the first block; when it fails, an
      // existing raw image keeps its bytes, and so it does when the first
      // record cannot be read.
      {"cut_refused", at(Operation::write, 1, Fault::access_denied), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::empty},
      {"cut_refused_existing_raw_image",
       existing_raw_image(at(Operation::write, 1, Fault::access_denied)), "GAME.DSK", 75,
       UNDOCUMENTED, RawImage::untouched},
      {"cut_write_fault_existing_raw_image",
       existing_raw_image(with_condition(Operation::write, 1, Fault::write_fault, HostCondition::io_error)),
       "GAME.DSK", 25, UNDOCUMENTED, RawImage::untouched},
      {"record_1_read_fails_existing_raw_image",
       existing_raw_image(with_condition(Operation::read, 1, Fault::device_condition, HostCondition::io_error)),
       "GAME.DSK", 57, UNDOCUMENTED, RawImage::untouched},

      // The DSK image's open falls back from read-and-write to write to read.
      {"fall_back_to_reading",
       [](FakeHost& h) {
         // Opens 2 and 3 are the tries for read-and-write and for write. Open 4 then succeeds for
         // reading, and the raw image's own opens come after it, not at 3 and 4 as in a plain run.
         h.files.fail(Operation::open, 2, Fault::access_denied);
         h.files.fail(Operation::open, 3, Fault::access_denied);
       },
       "GAME.DSK", 0, "", RawImage::whole},
      {"fall_back_from_a_read_only_medium",
       [](FakeHost& h) {
         // A write-protected medium ends the run with 70 when the existence check meets it, as in
         // the check_open rows. At these two opens it only leads on to the next kind of access.
         h.files.fail(Operation::open, 2, Fault::write_protected);
         h.files.fail(Operation::open, 3, Fault::write_protected);
       },
       "GAME.DSK", 0, "", RawImage::whole},
      {"fall_backs_all_sharing_violations",
       [](FakeHost& h) {
         // Refuses all three tries, each armed separately because a fault belongs to one call.
         // With no kind of access left the run ends before the output is opened, so no raw image
         // appears.
         for (int nth : {2, 3, 4}) h.files.fail(Operation::open, nth, Fault::sharing_violation);
       },
       "GAME.DSK", 70, UNDOCUMENTED, RawImage::absent},
      {"fall_backs_all_denied",
       [](FakeHost& h) {
         // As above with another fault: the number follows the kind of refusal, 75 for denied
         // access against 70 for a sharing violation.
         for (int nth : {2, 3, 4}) h.files.fail(Operation::open, nth, Fault::access_denied);
       },
       "GAME.DSK", 75, UNDOCUMENTED, RawImage::absent},
  };
  // Has to run before any test looks up its line, since this call also completes error_lines().
  add_device_rows(rows);
  return rows;
}

// Built on first use and kept for the whole program. Building it a second time would only repeat
// the same entries in error_lines().
const std::vector<Row>& rows() {
  static const std::vector<Row> table = make_rows();
  return table;
}

// Memory that refuses one allocation, and otherwise asks the fake host's.
class RefusingMemory final : public Memory {
 public:
  // Keeps a reference to the base memory, which must outlive this object. With no refusal given,
  // it passes every request through.
  RefusingMemory(Memory& base, std::optional<Refusal> refusal) : base_(base), refusal_(refusal) {}
  Block allocate(std::size_t size) override {
    // The order of the conditions matters: seen_ goes up only for a request of the refused size.
    // With {512, 2} the first 512-byte request passes, the second gets an empty Block without
    // reaching the base, and a third would pass again.
    if (refusal_ && size == refusal_->size && ++seen_ == refusal_->nth) return {};
    return base_.allocate(size);
  }

 private:
  Memory& base_;
  std::optional<Refusal> refusal_;
  int seen_ = 0;
};

// Puts the console output together as banner, progress, message and line end. Nothing is added
// between progress and message, so shown has to carry any line end that the tool puts there
// itself. For a row that converts, shown and message are not read.
std::string expected_console(const Row& row) {
  if (row.error == 0) return CONVERSION_BYTES;
  return BANNER_BYTES + row.shown + std::string(row.message) + "\r\n";
}

// What the raw image should hold, computed from the DSK image.
std::vector<std::byte> disk_prefix(std::size_t length) {
  const auto image = patterned_dsk_image();
  // Skips the image's first byte, which is not disk data: a length of 99,999 takes the image's
  // bytes 1 to 99,999. The length may be at most the image's size less one, or the range would run
  // past its end.
  return {image.begin() + 1, image.begin() + 1 + static_cast<std::ptrdiff_t>(length)};
}

// Holds no state. Each test makes its own host, so rows share only the table and error_lines().
class FaultMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, EndsWithItsNumberAndLeavesTheFilesAsExpected) {
  const Row& row = GetParam();
  FakeHost host;
  // Added before the setup runs, because some setups change this file or link to it.
  host.files.add_file(DSK, patterned_dsk_image());
  row.setup(host);

  // A copy, taken after the setup and before the run, so it can be compared later even if the tool
  // writes to the file. In output_linked_to_the_input this is what would show damage done through
  // the link.
  const auto dsk_before = host.files.file(DSK).data;
  const bool raw_existed = host.files.exists(row.raw_path);
  const auto raw_before =
      raw_existed ? host.files.file(row.raw_path).data : std::vector<std::byte>{};
  // Also taken after the setup: files that a row adds for itself must not count as created by the
  // run.
  const auto paths = host.files.paths();
  const std::set<std::string> paths_before(paths.begin(), paths.end());

  // Stands between the tool and the fake host's memory, so a row may use the host's refuse_size or
  // its own nth refusal. Without a refusal it changes nothing.
  RefusingMemory memory(host.memory, row.refusal);
  // The whole command line is passed as a single argument, so "GAME.DSK OTHER.X" arrives with its
  // space inside. The pointer stays valid during the run because the row owns the string.
  const char* const argument = row.command_line.c_str();
  Platform platform{
      std::span(&argument, 1), host.console, host.files, host.tone, host.session, memory};
  const int exit_status = run_to_end(platform);

  // The exit status is the error number itself, and 0 after a conversion.
  EXPECT_EQ(exit_status, row.error);
  EXPECT_EQ(host.console.output, expected_console(row));
  const auto line = error_lines().find(row.name);
  // An assertion that stops the test, since the next check reads through the iterator.
  ASSERT_NE(line, error_lines().end()) << "no line on standard error for " << row.name;
  // The map leaves out the final line end, so it is added here, but not to an empty entry, which
  // stands for no output at all.
  EXPECT_EQ(host.console.errors, line->second.empty() ? "" : line->second + "\n");
  EXPECT_EQ(host.files.file(DSK).data, dsk_before) << "the DSK image changed";

  switch (row.raw) {
    case RawImage::absent: EXPECT_FALSE(host.files.exists(row.raw_path)); break;
    case RawImage::untouched:
      // Guards against a row that expects untouched but forgot to put a raw image there;
      // raw_before would be just an empty vector then.
      ASSERT_TRUE(raw_existed);
      ASSERT_TRUE(host.files.exists(row.raw_path));
      EXPECT_EQ(host.files.file(row.raw_path).data, raw_before);
      break;
    case RawImage::empty:
      ASSERT_TRUE(host.files.exists(row.raw_path));
      EXPECT_EQ(host.files.file(row.raw_path).data.size(), 0u);
      break;
    case RawImage::prefix:
      ASSERT_TRUE(host.files.exists(row.raw_path));
      // Compared first by size, which prints both numbers on a mismatch. The byte comparison after
      // it reports only true or false, without listing the contents.
      EXPECT_EQ(host.files.file(row.raw_path).data.size(), row.prefix_length);
      EXPECT_TRUE(host.files.file(row.raw_path).data == disk_prefix(row.prefix_length));
      break;
    case RawImage::whole:
      ASSERT_TRUE(host.files.exists(row.raw_path));
      // Compares the length as well as the bytes, so a tail left over from a longer old raw image
      // fails here.
      EXPECT_TRUE(host.files.file(row.raw_path).data == disk_prefix(737280));
      break;
  }
  // Nothing but the raw image is ever created (a serial port's node aside).
  for (const std::string& path : host.files.paths()) {
    if (!paths_before.contains(path) && !path.starts_with("/dev/")) {
      EXPECT_EQ(path, row.raw_path) << "created";
    }
  }

  // Holds for failures at a close too: a handle whose close is refused must not stay counted as
  // open.
  EXPECT_EQ(host.files.open_handles(), 0);
  EXPECT_FALSE(host.tone.sounding);
  const auto tones = std::count(host.log.begin(), host.log.end(), "tone play");
  // Each failure sounds the tone exactly once, and a conversion does not sound it.
  EXPECT_EQ(tones, row.error == 0 ? 0 : 1);
  if (tones > 0) {
    // Together with the check of sounding above, this shows that the tone was ended by a call to
    // silence it and is off when the run is over.
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "tone silence"), host.log.end());
  }
  EXPECT_FALSE(host.session.off);
  // Must stop the test on an empty log, because back() may not be called on an empty container.
  ASSERT_FALSE(host.log.empty());
  // Restoring the break key has to be the last thing logged, after the tone and the files,
  // whichever step failed.
  EXPECT_EQ(host.log.back(), "break restore");
  // No run in this table may wait for a key, with or without an error.
  EXPECT_EQ(host.console.keys_waited_for, 0);
}

// Calls rows(), which fills error_lines() as well, before the first test body runs. The lambda
// makes the row's name the end of the test's name, so a single row can be picked with a GoogleTest
// filter.
INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace vortalix::testing
