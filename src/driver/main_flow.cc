#include "driver/main_flow.h"

#include <new>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/file_name.h"
#include "convert/long_name_walk.h"
#include "convert/output_name.h"
#include "driver/command_tail.h"
#include "driver/console_texts.h"
#include "driver/dropped_text.h"
#include "driver/run_end.h"
#include "driver/stderr_lines.h"
#include "failure/failure_dispatch.h"
#include "failure/failure_handler.h"
#include "run/run.h"

namespace vortalix {

namespace {

// The heap is asked for memory by the tool's own strings as well. When it
// refuses, the run fails with 14 instead of an exception, which would need
// memory of its own.
Run* run_of_strings = nullptr;
std::new_handler previous_new_handler = nullptr;

void strings_out_of_memory() { raise_failure(*run_of_strings, error::out_of_string_space); }

// Every path of the run ends here, once: after the completion lines, after
// the usage line, and from raise_failure. A failure is told first; then the
// end of the run, and the process ends with the run's exit status. A failure
// that strikes while the run is already ending comes back here for what is
// left of the end.
[[noreturn]] void conclude(Run& run) {
  if (!run.failure.ending) {
    run.failure.ending = true;
    report_failure(run);
  }
  end_the_run(run);
  // What it gives back is the run's own handler, which goes with the run.
  static_cast<void>(std::set_new_handler(previous_new_handler));
  run_of_strings = nullptr;
  Session& session = run.platform.session;
  end_process(session, exit_status_for(run.failure, run.summary, session.stop_signal()));
}

// The names of the run's two files. Long names reach the rules by their
// aliases, once, before the rules read the tail; the raw image's name is
// made from what they read, or from the image's own entry where its file
// name is an alias.
struct FileNames {
  // The tail as the rules read it: the DSK image's name.
  std::string input;
  // Looked up and created in the spelling typed; the rules upper-case it.
  std::string raw_image_name;
  std::string raw_file_name_of_entry;
  // Takes what the rules dropped back to the tail as typed.
  TailWithAliases tail_with_aliases;
  NamesInTheLine in_the_line;

  OutputName raw_image() const { return {raw_image_name, raw_file_name_of_entry}; }
};

FileNames name_the_files(Run& run, const std::string& typed) {
  FileNames names;
  names.tail_with_aliases = walk_long_names(run, typed);
  names.input = read_command_tail(names.tail_with_aliases.text + '\r').typed;
  names.raw_image_name = output_name(names.input);
  const std::string& image_entry = names.tail_with_aliases.image_entry;
  if (!image_entry.empty()) names.raw_file_name_of_entry = output_name_of_entry(image_entry);

  const bool drives = run.platform.files.naming().drives;
  NamesInTheLine& line = names.in_the_line;
  line.typed_directory = typed.substr(0, file_part_start(typed, drives));
  line.raw_file_name = names.raw_file_name_of_entry.empty()
                           ? names.raw_image_name.substr(file_part_start(names.input, drives))
                           : names.raw_file_name_of_entry;
  line.missing_long_name = names.tail_with_aliases.missing_long_name;
  return names;
}

// What of the typed tail the name rules dropped, shaping it as the DSK
// image's opens did (which took it: else the run had ended).
std::vector<std::string> text_the_rules_dropped(Run& run, const std::string& typed,
                                                const FileNames& names) {
  FileSystem& files = run.platform.files;
  const NameHost host{files.naming(), files.current_drive(),
                      [&files](char drive) { return files.current_directory(drive); }};
  const std::vector<std::size_t> dropped = normalise_name(names.input, host).dropped;
  return dropped_text(typed, typed_positions(names.tail_with_aliases, dropped));
}

[[noreturn]] void main_flow(Run& run) {
  const CommandTail tail = read_command_tail(command_line_of(run.platform.arguments));
  install_failure_handler(run, failure_handler);

  for (std::string_view line : BANNER) run.console.write_line(line);
  if (tail.text.empty()) {
    run.console.write_line(USAGE_LINE);
    run.summary.note_usage_shown();
    conclude(run);
  }

  run.summary.note_typed_tail(tail.typed);
  const FileNames names = name_the_files(run, tail.typed);
  run.summary.note_names(names.in_the_line);

  convert_image(run, names.input, names.raw_image());
  run.summary.note_conversion_completed();
  run.summary.note_dropped_text(text_the_rules_dropped(run, tail.typed, names));

  run.console.write_line("");
  run.console.write_line(DONE_LINE);
  conclude(run);
}

}  // namespace

void run_vortalix(Platform& platform) {
  Run run(platform, conclude);
  platform.session.take_over();
  run_of_strings = &run;
  previous_new_handler = std::set_new_handler(strings_out_of_memory);
  main_flow(run);
}

}  // namespace vortalix
