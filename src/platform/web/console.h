// The console of a run in the page: an 80-column screen that the page draws
// from the code page 437 bytes it is given, and the run's lines of standard
// error shown below it. Standard input is no console: nothing asks a key.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class WebConsole final : public ConsoleDevice {
 public:
  static constexpr int WIDTH = 80;

  bool output_is_terminal() override { return true; }
  int width() override { return WIDTH; }
  void write(std::string_view cp437) override;
  void write_error_line(std::string_view line) override;
  [[nodiscard]] bool may_ask_for_key() override { return false; }
  [[nodiscard]] Fault wait_for_key() override { return Fault::none; }
};

}  // namespace vortalix
