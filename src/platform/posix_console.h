// Standard output and standard input of this process.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class PosixConsole final : public ConsoleDevice {
 public:
  PosixConsole();
  bool output_is_terminal() override { return output_terminal_; }
  int width() override;
  void write(std::string_view cp437) override;
  bool may_ask_for_key() override;
  void wait_for_key() override;

 private:
  bool output_terminal_;
  bool utf8_terminal_;
};

}  // namespace vortalix
