#include "driver/vortalix.h"

#include <new>
#include <span>
#include <string>

#include "convert/conversion.h"
#include "driver/command_tail.h"
#include "driver/console_texts.h"
#include "driver/output_name.h"
#include "driver/run.h"
#include "failure/failure_dispatch.h"
#include "failure/failure_handler.h"

namespace vortalix {

namespace {

// The arguments joined by one blank stand for the command line.
std::string command_line_of(std::span<const char* const> arguments) {
  std::string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    line += arguments[i];
  }
  line += '\r';
  return line;
}

[[noreturn]] void main_flow(Run& run) {
  const std::string command_line = command_line_of(run.platform.arguments);
  CommandTail tail = read_command_tail(command_line);
  run.sizes = make_size_constants();
  install_failure_handler(run, failure_handler);

  for (std::string_view line : BANNER) run.console.write_line(line);
  if (tail.text.empty()) {
    run.console.write_line(USAGE_LINE);
    end_the_run(run);
  }

  // Looked up and created in the spelling typed; the rules upper-case it.
  const std::string raw_image_name = output_name(tail.typed);
  const std::string dsk_image_name = read_command_tail(command_line).typed;
  convert_image(run, dsk_image_name, raw_image_name);

  run.console.write_line("");
  run.console.write_line(DONE_LINE);
  end_the_run(run);
}

}  // namespace

void run_vortalix(Platform& platform) {
  Run run(platform);
  platform.session.take_over();
  try {
    try {
      main_flow(run);
    } catch (const std::bad_alloc&) {
      // The tool's own strings ran out of memory.
      raise_failure(run, error::out_of_string_space);
    }
  } catch (const RunEnded& ended) {
    end_process(platform.session, ended.exit_status);
  }
}

}  // namespace vortalix
