#include "failure/failure_dispatch.h"

#include <cstdio>
#include <string_view>

#include "driver/run.h"

namespace vortalix {

void install_failure_handler(Run& run, FailureHandler handler) {
  run.failure.handler = handler;
}

void raise_failure(Run& run, ErrorNumber number, const char* file, unsigned line) {
  FailureState& state = run.failure;
  state.current = number;
  if (state.first == error::none) state.first = number;
  state.place = failure_place(file, line);

  if (state.handler != nullptr && !state.active && is_step_failure(number)) {
    state.active = true;
    state.handler(run);
    end_the_run(run);  // a handler ends the run itself; this is only a guard
  }
  // Byte by byte to standard output, past the console's layout.
  run.platform.console.write(fallback_report_text(number, state.place));
  end_the_run(run, KeyPrompt::when_on_console);
}

ErrorNumber current_error_number(const Run& run) { return run.failure.current; }

ErrorNumber device_condition_number(Fault fault) {
  switch (fault) {
    case Fault::sharing_violation: return error::permission_denied;
    case Fault::write_protected: return error::permission_denied;
    case Fault::no_such_unit: return error::device_unavailable;
    case Fault::out_of_paper: return error::out_of_paper;
    case Fault::write_fault: return error::device_fault;
    case Fault::drive_not_ready: return error::disk_not_ready;
    case Fault::unknown_medium: return error::disk_media_error;
    case Fault::device_not_ready: return error::device_timeout;
    case Fault::device_condition: return error::device_io_error;
    default: return error::none;
  }
}

FailurePlace failure_place(std::string_view file, unsigned line) {
  // The source file's base name folded to 16 bits, and the line.
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return {static_cast<std::uint16_t>(hash ^ (hash >> 16)),
          static_cast<std::uint16_t>(line)};
}

std::string fallback_report_text(ErrorNumber number, FailurePlace place) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", unsigned{place.segment},
                unsigned{place.offset});
  std::string text = "\r\n";
  text += condition_text(number);
  text += " in line No line number in module VORTALIX at address ";
  text += address;
  text += "\r\n";
  return text;
}

}  // namespace vortalix
