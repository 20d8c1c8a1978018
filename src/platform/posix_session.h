// What a run changes of this process and its terminal, and how it ends.
#pragma once

#include <csignal>

#include "platform/platform.h"

namespace vortalix {

class PosixSession final : public Session {
 public:
  void take_over() override;
  void put_back() override;
  int stop_signal() override { return 0; }
  [[noreturn]] void end(int exit_status) override;

 private:
  bool saved_ = false;
  struct sigaction previous_break_ {};
};

}  // namespace vortalix
