// Standard output and standard input of this process: the console, or
// whatever they were redirected to.
#pragma once

#include "platform/platform.h"

namespace vortalix {

class StopRequest;

// A key press that ends the key wait: a key going down that is not a
// modifier (Shift, Ctrl, Alt, Windows, the lock keys) alone.
[[nodiscard]] bool counts_as_key(bool key_down, unsigned short virtual_key);

class WindowsConsole final : public ConsoleDevice {
 public:
  explicit WindowsConsole(const StopRequest& stop);
  bool output_is_terminal() override { return console_output_; }
  int width() override;
  // UTF-16 on the console, so that the characters show whatever its code
  // page; the bytes as they are when redirected.
  void write(std::string_view cp437) override;
  // UTF-16 on the console, the UTF-8 bytes when redirected; then CR LF.
  void write_error_line(std::string_view line) override;
  bool may_ask_for_key() override;
  // Ends early when the run is asked to stop.
  Fault wait_for_key() override;
  // No other process shares the console: it was made for the tool alone.
  [[nodiscard]] bool closes_with_the_tool() override;

 private:
  const StopRequest& stop_;
  void* output_;
  void* input_;
  void* error_;
  bool console_output_;
};

}  // namespace vortalix
