// Standard output and, for the key prompt, standard input of this process.
#pragma once

#include "platform/platform.h"
#include "platform/posix/terminal_charset.h"

namespace vortalix {

class PosixConsole final : public ConsoleDevice {
 public:
  // Reads the locale's character set once; every write then only looks
  // bytes up.
  PosixConsole();
  bool output_is_terminal() override { return output_terminal_; }
  int width() override;
  // Neither allocates nor drops text: a descriptor that cannot take more
  // for now is waited for, until a stop signal comes; after it, only what
  // the output takes at once is written.
  void write(std::string_view cp437) override;
  // The line as it is, then "\n"; a longer one than a pipe takes whole is
  // cut. Where standard error is standard output's file, and that output
  // ended mid-line, a line end comes first.
  void write_error_line(std::string_view line) override;
  [[nodiscard]] bool may_ask_for_key() override;
  [[nodiscard]] Fault wait_for_key() override;

 private:
  bool output_terminal_;
  bool error_shares_output_;
  TerminalCharset charset_;
};

// The character set of the locale the environment names, for a terminal.
TerminalCharset charset_of_environment_locale();

}  // namespace vortalix
