// The run's hold on the process and its terminal: the break key, the
// signals that end, crash or stop the run, and the settings of the
// controlling terminal (its echo during the run, the key prompt's own
// settings). A process has one session; its state is the process's.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class PosixSession final : public Session {
 public:
  void take_over() override;
  void put_back() override;
  [[nodiscard]] int stop_signal() override;
  [[noreturn]] void end(int exit_status) override;
};

// For the waits of this layer: the stop signal that came (0 while none has),
// and a descriptor that becomes readable when one comes (-1 outside a run),
// whichever thread the signal reached.
[[nodiscard]] int received_stop_signal();
[[nodiscard]] int stop_signal_descriptor();

// For the console's writes. A run that was started behind, or went behind
// and came to the front again without a signal (fg after bg), takes the
// terminal as a run started in front does: called before each write to
// standard output, so that the keys are hidden from the next redraw on.
void take_terminal_if_in_front();
// Whether standard output's last byte written is not a line end, so that a
// stop (SIGTSTP) first moves to a fresh line on the terminal, and a line on
// standard error shared with standard output starts on one of its own.
void note_output_line_open(bool open);
[[nodiscard]] bool output_line_open();

// For the key prompt: the controlling terminal in the prompt's own settings
// (no echo, no canonical lines, the signal and flow-control keys taken as
// keys), the keys typed ahead thrown away. A stop and continue of the run
// keeps them. False, with nothing changed, when the tool is not in front or
// the terminal cannot be set.
[[nodiscard]] bool hold_terminal_for_key();
// Back to the run's own settings once the key has come.
void release_terminal_from_key();

}  // namespace vortalix
