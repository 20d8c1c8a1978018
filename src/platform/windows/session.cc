#include "platform/windows/session.h"

#include <cstdlib>

#include "platform/windows/api.h"

namespace vortalix {

namespace {

// Windows ends the process 5 seconds after a close event, whatever the
// handler does; the run's end takes a fraction of that.
constexpr DWORD RUN_END_WAIT_MS = 4000;

// Set once the run has ended, for a handler that waits for it.
class RunEndEvent final : public RunEnd {
 public:
  RunEndEvent() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  void wait() override {
    // However the wait ends, set, timed out or failed, the handler returns
    // and Windows ends the process.
    if (event_ != nullptr) static_cast<void>(::WaitForSingleObject(event_, RUN_END_WAIT_MS));
  }
  void set() {
    // A handler that is not told waits out its time, then the process ends
    // as it would have.
    if (event_ != nullptr) static_cast<void>(::SetEvent(event_));
  }

 private:
  HANDLE event_;
};

// The handler has no argument of its own; one session per process.
StopRequest* active_stop = nullptr;
RunEndEvent* run_end = nullptr;

BOOL WINAPI control_handler(DWORD event) {
  if (active_stop == nullptr || run_end == nullptr) return FALSE;
  return handle_control_event(event, *active_stop, *run_end) ? TRUE : FALSE;
}

}  // namespace

ControlAction control_action(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return ControlAction::ignore;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return ControlAction::stop;
    default: return ControlAction::pass_on;
  }
}

bool handle_control_event(unsigned long event, StopRequest& stop, RunEnd& end) {
  switch (control_action(event)) {
    case ControlAction::ignore: return true;
    case ControlAction::stop:
      stop.request(HANG_UP_SIGNAL);
      end.wait();
      return true;
    case ControlAction::pass_on: return false;
  }
  return false;
}

WindowsSession::WindowsSession(StopRequest& stop) : stop_(stop) {
  static RunEndEvent event;
  run_end = &event;
  active_stop = &stop_;
}

WindowsSession::~WindowsSession() {
  put_back();
  active_stop = nullptr;
}

void WindowsSession::take_over() {
  if (!handler_installed_) handler_installed_ = ::SetConsoleCtrlHandler(control_handler, TRUE) != 0;
}

void WindowsSession::put_back() {
  // A handler that cannot be removed stays for the little that is left of
  // the process: the end of the run comes next.
  if (handler_installed_) static_cast<void>(::SetConsoleCtrlHandler(control_handler, FALSE));
  handler_installed_ = false;
}

void WindowsSession::end(int exit_status) {
  if (run_end != nullptr) run_end->set();
  std::exit(exit_status);
}

}  // namespace vortalix
