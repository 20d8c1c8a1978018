/*
 * Carries a failure from the step that raises it to the end of the run and its report. Raising
 * records the failure in the run's shared state and concludes the run; the report then reads that
 * state, so recording has to come first. A failure raised while the run is ending skips the
 * handler and is written at once.
 */
#include "failure/failure_dispatch.h"

#include <cstdint>

#include "failure/condition_text.h"
#include "run/run.h"

namespace vortalix {

namespace {

// The latest failure overwrites current and place, while first and first_condition keep the one
// that came before any other.
void record(FailureState& state, StepFailure failure, CallerPlace caller) {
  state.current = failure.number;
  if (state.first == error::none) {
    state.first = failure.number;
    state.first_condition = failure.condition;
  }
  state.place = failure_place(caller);
}

}  // namespace

void install_failure_handler(Run& run, FailureHandler handler) { run.failure.handler = handler; }

void raise_failure(Run& run, ErrorNumber number, CallerPlace caller) {
  // The caller is passed on explicitly; the default argument would record this line instead of the
  // step's.
  raise_failure(run, StepFailure{number, HostCondition::none}, caller);
}

void raise_failure(Run& run, ErrorNumber number, HostCondition condition, CallerPlace caller) {
  raise_failure(run, StepFailure{number, condition}, caller);
}

void raise_failure(Run& run, StepFailure failure, CallerPlace caller) {
  if (run.failure.ending) {
    // The run is ending already, in the handler or after it: the failure is
    // reported at once, and only the rest of the end is left to do.
    report_late_failure(run, failure, caller);
  } else {
    record(run.failure, failure, caller);
  }
  run.conclude(run);
  // Keeps the noreturn promise, which the call through run.conclude cannot give the compiler.
  end_after_conclusion(run.platform.session);
}

void report_late_failure(Run& run, StepFailure failure, CallerPlace caller) {
  record(run.failure, failure, caller);
  write_fallback_report(run);
}

void report_failure(Run& run) {
  FailureState& state = run.failure;
  // A run without a failure, or one ended by a stop, reports nothing.
  if (state.current == error::none || state.current == error::stop_requested) return;
  if (handler_takes_failure(state)) {
    state.handler(run);
  } else {
    write_fallback_report(run);
  }
}

ErrorNumber current_error_number(const Run& run) { return run.failure.current; }

bool handler_takes_failure(const FailureState& state) {
  return state.handler != nullptr && is_step_failure(state.current);
}

FailurePlace failure_place(CallerPlace caller) {
  // The source file's base name folded to 16 bits, and the line.
  std::string_view file = caller.file;
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The line keeps its low 16 bits: 65537 becomes 1.
  return {static_cast<std::uint16_t>(hash ^ (hash >> 16)), static_cast<std::uint16_t>(caller.line)};
}

// Text beyond the 128 bytes is dropped. The longest condition text, 23 characters, makes a report
// of 90.
FallbackReport::FallbackReport(ErrorNumber number, FailurePlace place) {
  const auto append = [this](std::string_view part) {
    for (char c : part)
      if (length_ < text_.size()) text_[length_++] = c;
  };
  const auto append_hex = [this](std::uint16_t value) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    // Highest digit first, always four: 215 gives 00D7.
    for (int shift = 12; shift >= 0; shift -= 4)
      if (length_ < text_.size()) text_[length_++] = DIGITS[(value >> shift) & 0xF];
  };
  append("\r\n");
  append(condition_text(number));
  append(" in line No line number in module VORTALIX at address ");
  append_hex(place.segment);
  append(":");
  append_hex(place.offset);
  append("\r\n");
}

void write_fallback_report(Run& run) {
  const FallbackReport report(run.failure.current, run.failure.place);
  run.platform.console.write(report.text());
  run.failure.fallback_reported = true;
}

}  // namespace vortalix
