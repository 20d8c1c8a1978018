// The run's dealings with the console session on this host: Ctrl-C and
// Ctrl-Break are ignored for the run, and closing the console window,
// logging off or shutting down end the run as a hang-up does on POSIX.
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace vortalix {

// The number a close, log-off or shutdown stands for: SIGHUP's, so that the
// run ends with 129 as a hang-up does on POSIX.
inline constexpr int HANG_UP_SIGNAL = stop_signals::hang_up;

// A stop asked by a console event, seen by every file operation and by the
// key wait of the run.
class StopRequest {
 public:
  void request(int signal) { signal_.store(signal); }
  [[nodiscard]] int signal() const { return signal_.load(); }

 private:
  std::atomic<int> signal_{0};
};

enum class ControlAction { ignore, stop, pass_on };

// What a console control event (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...) asks
// of the run.
[[nodiscard]] ControlAction control_action(unsigned long event);

// Where the handler of a stopping event waits for the run to end: the
// process dies when the handler returns.
class RunEnd {
 public:
  virtual ~RunEnd() = default;
  virtual void wait() = 0;
};

// The control handler's work: true when the event is the tool's to handle.
bool handle_control_event(unsigned long event, StopRequest& stop, RunEnd& end);

class WindowsSession final : public Session {
 public:
  explicit WindowsSession(StopRequest& stop);
  ~WindowsSession() override;
  WindowsSession(const WindowsSession&) = delete;
  WindowsSession& operator=(const WindowsSession&) = delete;

  void take_over() override;
  void put_back() override;
  int stop_signal() override { return stop_.signal(); }
  // Lets a handler that waits for the run's end return.
  [[noreturn]] void end(int exit_status) override;

 private:
  StopRequest& stop_;
  bool handler_installed_ = false;
};

}  // namespace vortalix
