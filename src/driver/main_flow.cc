#include "driver/main_flow.h"

#include <new>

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

// Where the name rules dropped characters of the tail they read, shaping it
// as the DSK image's opens did (which took it: else the run had ended).
std::vector<std::size_t> dropped_by_rules(Run& run, std::string_view tail_read) {
  FileSystem& files = run.platform.files;
  const NameHost host{files.naming(), files.current_drive(),
                      [&files](char drive) { return files.current_directory(drive); }};
  return normalise_name(tail_read, host).dropped;
}

[[noreturn]] void main_flow(Run& run) {
  const CommandTail tail = read_command_tail(command_line_of(run.platform.arguments));
  install_failure_handler(run, failure_handler);

  for (std::string_view line : BANNER) run.console.write_line(line);
  if (tail.text.empty()) {
    run.console.write_line(USAGE_LINE);
    run.summary.usage_shown = true;
    conclude(run);
  }

  // Long names reach the rules by their aliases, once, before the rules
  // read the tail; the raw image's name is made from what they read, or
  // from the image's own entry where its file name is an alias.
  RunSummary& summary = run.summary;
  summary.typed_tail = tail.typed;
  TailWithAliases walked = walk_long_names(run, tail.typed);
  const CommandTail read = read_command_tail(walked.text + '\r');
  // Looked up and created in the spelling typed; the rules upper-case it.
  const std::string raw_image_name = output_name(read.typed);
  const std::string raw_file_name_of_entry =
      walked.image_entry.empty() ? std::string() : output_name_of_entry(walked.image_entry);
  const bool drives = run.platform.files.naming().drives;
  summary.typed_directory = tail.typed.substr(0, file_part_start(tail.typed, drives));
  summary.host_directory = walked.host_name.substr(0, file_part_start(walked.host_name, drives));
  summary.raw_file_name = raw_file_name_of_entry.empty()
                              ? raw_image_name.substr(file_part_start(read.typed, drives))
                              : raw_file_name_of_entry;
  summary.host_name = std::move(walked.host_name);
  summary.read_as = std::move(walked.text);
  summary.missing_long_name = walked.missing_long_name;
  convert_image(run, read.typed, {raw_image_name, raw_file_name_of_entry});
  summary.conversion_completed = true;
  summary.dropped_text =
      dropped_text(tail.typed, typed_positions(walked, dropped_by_rules(run, read.typed)));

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
