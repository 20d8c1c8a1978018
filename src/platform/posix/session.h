// The run's hold on the process and its terminal: the break key, the
// signals that end, crash or stop the run, and the echo of the controlling
// terminal. A process has one session; its state is the process's.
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

}  // namespace vortalix
